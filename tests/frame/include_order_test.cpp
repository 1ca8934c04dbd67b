// The compiler takes any include under app/; only the atlas says which folder
// may include which. These cases read its rules (the order of ui/'s folders
// and the "must not include" / "includes only" lines of its tree) and every
// include of app/, and name each include that goes against them.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace quillory {
namespace {

const QString kAppDir = QStringLiteral(QUILLORY_SOURCE_DIR "/app");
const QString kAtlasPath = QStringLiteral(QUILLORY_SOURCE_DIR "/docs/architecture.md");

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

// One include of app/: the file and line it stands on, the folder of the
// file and the folder of the header (both relative to app/, "" for app/ itself).
struct Include {
    QString file;
    int line = 0;
    QString from;
    QString target;
    QString text;
};

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

bool isWithin(const QString& folder, const QString& root)
{
    return root.isEmpty() || folder == root || folder.startsWith(root + u'/');
}

std::vector<Include> appIncludes()
{
    static const QRegularExpression quoted(QStringLiteral(R"re(^\s*#\s*include\s+"([^"]+)")re"));
    const QDir app(kAppDir);
    std::vector<Include> all;
    QDirIterator it(kAppDir, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = app.relativeFilePath(path);
        const QStringList lines = readLines(path);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch match = quoted.match(lines[i]);
            if (!match.hasMatch())
                continue;
            const QString header = match.captured(1);
            // Only headers named from app/ (not the engine's, tivex's or a
            // generated file beside the source).
            if (header.startsWith(QLatin1String("..")) || !QFile::exists(kAppDir + u'/' + header))
                continue;
            all.push_back({relative, int(i + 1), folderOf(relative), folderOf(header), lines[i].trimmed()});
        }
    }
    return all;
}

// A rule of the atlas's tree: the folder its line describes, and either the
// folders it must not include or the only ones it may include (besides its
// own); `ofUi` limits an "includes only" rule to the includes of ui/.
struct Rule {
    QString folder;
    QStringList folders;
    bool only = false;
    bool ofUi = false;
    // "Includes nothing of ours": only its own folder.
    bool nothing = false;
    QString sentence;
    int line = 0;
};

// The folders a rule names, up to the first words that name none ("or open
// a connection"). A name is a folder of app/ (of app/ui/ for a rule of ui/),
// a sibling of the rule's folder ("model/" beside features/document/data)
// or a folder beside app/ (tivex), whose headers are not app/'s.
QStringList namedFolders(const QString& list, const QString& folder, bool ofUi, QStringList& unknown)
{
    static const QRegularExpression separator(QStringLiteral(R"re(\s*(?:,|\band\b|\bor\b|\bnor\b)\s*)re"));
    static const QRegularExpression pathLike(QStringLiteral(R"re(^`?[a-z0-9_]+(?:/[a-z0-9_]+)*/?`?$)re"));
    QStringList folders;
    for (QString name : list.split(separator, Qt::SkipEmptyParts)) {
        name = name.trimmed();
        if (!pathLike.match(name).hasMatch())
            break;
        name.remove(u'`');
        if (name.endsWith(u'/'))
            name.chop(1);
        const QString candidates[] = {ofUi ? QStringLiteral("ui/") + name : name, folderOf(folder) + u'/' + name};
        std::optional<QString> found;
        for (const QString& candidate : candidates)
            if (!found && QDir(kAppDir + u'/' + candidate).exists())
                found = candidate;
        if (found)
            folders << *found;
        else if (!QDir(QStringLiteral(QUILLORY_SOURCE_DIR "/") + name).exists())
            unknown << name;
    }
    return folders;
}

struct Atlas {
    std::vector<Rule> rules;
    QStringList uiOrder; // from the top
    QStringList problems;
};

Atlas readAtlas()
{
    static const QRegularExpression bullet(QStringLiteral(R"re(^- `([a-z0-9_/]+?)/?`: (.*)$)re"));
    static const QRegularExpression orderItem(QStringLiteral(R"re(^\d+\. `ui/([a-z0-9_]+)`)re"));
    static const QRegularExpression sentenceRule(
        QStringLiteral(R"re((must not include|of ui/ it includes only|includes only|includes nothing outside|)re"
                       R"re(nothing in [a-z0-9_/]+ includes|includes nothing of ours)\s*([^.;:()]*))re"),
        QRegularExpression::CaseInsensitiveOption);
    Atlas atlas;
    const QStringList lines = readLines(kAtlasPath);
    QString section;
    QString subsection;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.startsWith(QLatin1String("## "))) {
            section = line;
            subsection.clear();
            continue;
        }
        if (line.startsWith(QLatin1String("### "))) {
            subsection = line;
            continue;
        }
        if (section == QLatin1String("## The order inside ui/")) {
            if (const QRegularExpressionMatch item = orderItem.match(line); item.hasMatch())
                atlas.uiOrder << QStringLiteral("ui/") + item.captured(1);
            continue;
        }
        const QRegularExpressionMatch match = bullet.match(line);
        if (section != QLatin1String("## The tree") || subsection != QLatin1String("### app/") || !match.hasMatch())
            continue;
        const QString folder = match.captured(1);
        QRegularExpressionMatchIterator rules = sentenceRule.globalMatch(match.captured(2));
        while (rules.hasNext()) {
            const QRegularExpressionMatch found = rules.next();
            const QString kind = found.captured(1).toLower();
            Rule rule;
            rule.folder = folder;
            rule.nothing = kind == QLatin1String("includes nothing of ours");
            rule.only = kind != QLatin1String("must not include") && !kind.startsWith(QLatin1String("nothing in"));
            rule.ofUi = kind.startsWith(QLatin1String("of ui/"));
            rule.sentence = found.captured(0).trimmed();
            rule.line = int(i + 1);
            QStringList unknown;
            if (!rule.nothing)
                rule.folders = namedFolders(found.captured(2), folder, rule.ofUi, unknown);
            for (const QString& name : unknown)
                atlas.problems << QStringLiteral("docs/architecture.md:%1: \"%2\" names %3, which is no folder")
                                      .arg(rule.line)
                                      .arg(rule.sentence, name);
            atlas.rules.push_back(std::move(rule));
        }
    }
    return atlas;
}

// The ui/ folder a path of app/ lies in ("ui/chat" for ui/chat/composer), or "".
QString uiFolderOf(const QString& folder)
{
    if (!folder.startsWith(QLatin1String("ui/")))
        return {};
    const qsizetype slash = folder.indexOf(u'/', 3);
    return slash < 0 ? folder : folder.left(slash);
}

QString describe(const Include& include)
{
    return QStringLiteral("app/%1:%2: %3").arg(include.file).arg(include.line).arg(include.text);
}

TEST(IncludeOrder, TheAtlasGivesRulesAndAnOrderOfEveryUiFolder)
{
    const Atlas atlas = readAtlas();
    for (const QString& problem : atlas.problems)
        ADD_FAILURE() << problem.toStdString();
    EXPECT_GE(atlas.rules.size(), 10u) << "the atlas's tree lost its include rules";
    const QStringList onDisk = QDir(kAppDir + QStringLiteral("/ui")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : onDisk)
        EXPECT_EQ(atlas.uiOrder.count(QStringLiteral("ui/") + name), 1)
            << "ui/" << name.toStdString() << " must stand once in the atlas's order of ui/";
    for (const QString& folder : atlas.uiOrder)
        EXPECT_TRUE(QDir(kAppDir + u'/' + folder).exists()) << folder.toStdString() << " is in the order but not in app/";
}

TEST(IncludeOrder, EveryIncludeInUiRunsDownTheAtlasOrder)
{
    const Atlas atlas = readAtlas();
    ASSERT_FALSE(atlas.uiOrder.isEmpty()) << "the atlas has no order of ui/";
    const std::vector<Include> includes = appIncludes();
    ASSERT_GT(includes.size(), 1000u) << "the source tree was not found at " << kAppDir.toStdString();
    for (const Include& include : includes) {
        const QString from = uiFolderOf(include.from);
        const QString to = uiFolderOf(include.target);
        if (from.isEmpty() || to.isEmpty() || from == to)
            continue;
        const qsizetype fromRank = atlas.uiOrder.indexOf(from);
        const qsizetype toRank = atlas.uiOrder.indexOf(to);
        if (fromRank < 0 || toRank < 0)
            continue; // named by the case above
        EXPECT_GT(toRank, fromRank) << describe(include).toStdString() << ": " << from.toStdString()
                                    << " stands below " << to.toStdString() << " in the atlas's order of ui/";
    }
}

TEST(IncludeOrder, EveryIncludeKeepsTheAtlasRulesOfItsFolder)
{
    const Atlas atlas = readAtlas();
    const std::vector<Include> includes = appIncludes();
    ASSERT_GT(includes.size(), 1000u) << "the source tree was not found at " << kAppDir.toStdString();
    for (const Rule& rule : atlas.rules) {
        if (rule.folders.isEmpty() && !rule.nothing)
            continue;
        for (const Include& include : includes) {
            if (!isWithin(include.from, rule.folder) || isWithin(include.target, rule.folder))
                continue;
            bool named = false;
            for (const QString& folder : rule.folders)
                named = named || isWithin(include.target, folder);
            bool broken = false;
            if (!rule.only)
                broken = named;
            else if (rule.ofUi)
                broken = include.target.startsWith(QLatin1String("ui/")) && !named;
            else
                broken = !named;
            EXPECT_FALSE(broken) << describe(include).toStdString() << ": against \"" << rule.folder.toStdString()
                                 << ": " << rule.sentence.toStdString() << "\" (docs/architecture.md:" << rule.line
                                 << ")";
        }
    }
}

} // namespace
} // namespace quillory
