// quillory-gallery: pictures of controls, cards and screens from JSON fixtures.
//
//   quillory-gallery [--out DIR] [--only NAME] [--theme light|dark] [--markup] FIXTURE.json|FOLDER...
//
// For every fixture and theme it writes DIR/<name>-<theme>.png and
// DIR/<name>-<theme>.jsonl (one line per visible named or texted widget).
// With --markup, the names of the sample workspace and the outside texts of
// every fixture (card props, messages, file and link names) look like markup,
// and a picture that renders any of them as markup fails.
// The exit code is 1 when any fixture failed to build or, with --markup,
// showed outside text as markup.

#include "gallery_fixtures.h"

#include "core/time/date_time.h"
#include "l10n/qt_translations.h"
#include "ui/common/focus_ring.h"
#include "support/markup_check.h"
#include "support/test_messages.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <iostream>
#include <set>

namespace quillory::gallery {
namespace {

// Depth-first, in child order: what the picture shows.
void describe(QWidget* root, QWidget* widget, const QString& fixture, const char* theme, QTextStream& out)
{
    for (QObject* child : widget->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow() || !w->isVisibleTo(root))
            continue;
        QString text;
        const QVariant property = w->property("text");
        if (property.isValid())
            text = property.toString();
        if (text.isEmpty()) {
            const QVariant placeholder = w->property("placeholderText");
            if (placeholder.isValid())
                text = placeholder.toString();
        }
        if (!w->objectName().isEmpty() || !text.isEmpty()) {
            const QRect g(w->mapTo(root, QPoint(0, 0)), w->size());
            Json line{{"fixture", fixture.toStdString()},
                      {"theme", theme},
                      {"objectName", w->objectName().toStdString()},
                      {"class", w->metaObject()->className()},
                      {"text", text.toStdString()},
                      {"toolTip", w->toolTip().toStdString()},
                      {"enabled", w->isEnabled()},
                      {"geometry", {g.x(), g.y(), g.width(), g.height()}}};
            out << QString::fromStdString(line.dump()) << '\n';
        }
        describe(root, w, fixture, theme, out);
    }
}

// The keys whose texts come from outside: card props, messages, file and
// link names, notes. In markup mode each of them is given markup-like text.
bool outsideText(const std::string& key)
{
    static const std::set<std::string> keys{
        "act",     "activity", "body",     "caption",  "claim",       "client",  "counter", "description",
        "detail",  "draft",    "dropped",  "initial",  "items",       "label",   "link",    "message",
        "move",    "name",     "notes",    "opponent", "parties",     "quote",   "reason",  "reasoning",
        "ref",     "rubrica",  "subtitle", "summary",  "title",       "unit",    "warning", "why"};
    return keys.count(key) > 0;
}

// Every outside text of the fixture with a markup sample in it; markdown texts
// also get a link whose text is markup. The top level's "name" is the
// picture's own.
void markUp(Json& spec, int& next, bool top = true)
{
    auto sample = [&next] { return testing::markupSample(next++).toStdString(); };
    if (spec.is_array()) {
        for (Json& item : spec)
            markUp(item, next, false);
        return;
    }
    if (!spec.is_object())
        return;
    // A Qt button of the style sheet's pictures carries the program's own label.
    const bool ownLabel = spec.value("builder", std::string()) == "PushButton";
    for (auto it = spec.begin(); it != spec.end(); ++it) {
        const std::string& key = it.key();
        Json& value = it.value();
        if (value.is_string() && !(top && key == "name") && !(ownLabel && key == "text")) {
            const std::string text = value.get<std::string>();
            if (key == "text") {
                value = text + "\n\n" + sample() + " [" + sample() + "](https://www.gazzettaufficiale.it/atto)";
            } else if (key == "path" && !text.empty()) {
                const auto slash = text.find_last_of("/\\");
                const std::size_t at = slash == std::string::npos ? 0 : slash + 1;
                value = text.substr(0, at) + sample() + " " + text.substr(at);
            } else if (outsideText(key)) {
                value = sample() + " " + text;
            }
        } else if (key == "items" && value.is_array()) {
            for (Json& item : value)
                if (item.is_string())
                    item = sample() + " " + item.get<std::string>();
                else
                    markUp(item, next, false);
        } else {
            markUp(value, next, false);
        }
    }
}

// Returns what the picture renders as markup (markup mode; otherwise nothing).
QString render(const Fixture& original, Brightness brightness, const QDir& out, bool markup)
{
    Fixture fixture = original;
    if (markup) {
        int next = 0;
        markUp(fixture.spec, next);
    }
    const char* theme = brightness == Brightness::dark ? "dark" : "light";
    ThemeController::instance().apply(AppTheme::build(brightness));
    const QString locale = str(fixture.spec, "locale", QStringLiteral("it"));
    auto l10n = lookupAppLocalizations(locale);
    // Qt's own texts (a file dialog's, a field's menu) in the picture's language.
    useQtTranslations(locale);
    GalleryContext context(brightness, l10n, markup);
    std::unique_ptr<QWidget> frame = frameFor(fixture, context);
    frame->show();
    settle();
    context.runAfterShow();
    settle();
    // "focusOn": the child of that name as Tab gives it the focus, to see its ring.
    if (const QString focus = str(fixture.spec, "focusOn", QString()); !focus.isEmpty()) {
        QApplication::setActiveWindow(frame.get());
        if (auto* target = frame->findChild<QWidget*>(focus))
            target->setFocus(Qt::TabFocusReason);
        else
            throw std::runtime_error("no widget to focus named " + focus.toStdString());
        settle();
    }
    const QString stem = fixture.name + QLatin1Char('-') + QLatin1String(theme);
    const QImage picture = frame->grab().toImage();
    if (!picture.save(out.filePath(stem + QStringLiteral(".png"))))
        throw std::runtime_error("cannot write " + out.filePath(stem + QStringLiteral(".png")).toStdString());
    QFile lines(out.filePath(stem + QStringLiteral(".jsonl")));
    if (!lines.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + lines.fileName().toStdString());
    QTextStream stream(&lines);
    describe(frame.get(), frame.get(), fixture.name, theme, stream);
    QString faults;
    if (markup) {
        // The picture and whatever it opened over it (menus, dialogs).
        faults = testing::describe(testing::markupRenderingsEverywhere());
    }
    // The views go before the state they watch.
    frame.reset();
    settle();
    return faults;
}

} // namespace
} // namespace quillory::gallery

int main(int argc, char** argv)
{
    using namespace quillory;
    using namespace quillory::gallery;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Clock texts read the same on every machine.
    qputenv("TZ", "Europe/Rome");
    tzset();
    QTemporaryDir home;
    if (!home.isValid()) {
        std::cerr << "gallery: no temporary folder\n";
        return 2;
    }
    useTemporaryHome(home.path());
    // Without the offscreen platform's notes, which every window prints.
    quillory::testing::TestMessages messages;
    QApplication app(argc, argv);
    FocusRing::install();

    QString outDir = QStringLiteral("gallery-out");
    QString only;
    std::vector<Brightness> themes = {Brightness::light, Brightness::dark};
    bool markup = false;
    QStringList paths;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == u"--out" && i + 1 < args.size())
            outDir = args[++i];
        else if (args[i] == u"--only" && i + 1 < args.size())
            only = args[++i];
        else if (args[i] == u"--markup")
            markup = true;
        else if (args[i] == u"--theme" && i + 1 < args.size())
            themes = {args[++i] == u"dark" ? Brightness::dark : Brightness::light};
        else
            paths << args[i];
    }
    if (paths.isEmpty()) {
        std::cerr << "usage: quillory-gallery [--out DIR] [--only NAME] [--theme light|dark] [--markup] "
                     "FIXTURE.json|FOLDER...\n";
        return 2;
    }
    const QString assets = QStringLiteral(QUILLORY_TEST_DATA_DIR "/assets");
    if (!loadInterFonts(assets) || !loadIconFont(assets)) {
        std::cerr << "gallery: the fonts are missing from " << assets.toStdString() << " (build quillory_assets)\n";
        return 2;
    }
    // A fixed moment, so that times read the same in every picture.
    ManualClock clock(DateTime::fromQDateTime(QDateTime(QDate(2025, 3, 12), QTime(10, 30))).microsSinceEpoch());
    ScopedClock scoped(clock);

    QDir out(outDir);
    out.mkpath(QStringLiteral("."));
    int failures = 0;
    int pictures = 0;
    std::set<QString> names;
    for (const QString& file : fixtureFiles(paths)) {
        std::vector<Fixture> fixtures;
        try {
            fixtures = readFixtures(file);
        } catch (const std::exception& e) {
            std::cerr << "gallery: " << file.toStdString() << ": " << e.what() << '\n';
            ++failures;
            continue;
        }
        for (const Fixture& fixture : fixtures) {
            if (!names.insert(fixture.name).second) {
                std::cerr << "gallery: two fixtures are named " << fixture.name.toStdString() << '\n';
                ++failures;
                continue;
            }
            if (!only.isEmpty() && fixture.name != only)
                continue;
            for (Brightness theme : themes) {
                try {
                    const QString faults = render(fixture, theme, out, markup);
                    ++pictures;
                    if (!faults.isEmpty()) {
                        std::cerr << "gallery: " << fixture.name.toStdString() << " ("
                                  << (theme == Brightness::dark ? "dark" : "light")
                                  << ") shows outside text as markup:\n" << faults.toStdString();
                        ++failures;
                    }
                } catch (const std::exception& e) {
                    std::cerr << "gallery: " << fixture.name.toStdString() << " ("
                              << (theme == Brightness::dark ? "dark" : "light") << "): " << e.what() << '\n';
                    ++failures;
                }
            }
        }
    }
    std::cout << "gallery: " << pictures << " pictures in " << QDir(outDir).absolutePath().toStdString() << '\n';
    return failures ? 1 : 0;
}
