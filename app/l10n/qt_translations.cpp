#include "l10n/qt_translations.h"

#include "core/platform/debug_output.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace quillory {

namespace {

struct Installed {
    QString language;
    std::unique_ptr<QTranslator> translator;
};

Installed& installed()
{
    static Installed current;
    return current;
}

QStringList translationFolders()
{
    QStringList folders;
    if (QCoreApplication::instance())
        folders << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"));
    folders << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    return folders;
}

} // namespace

bool useQtTranslations(const QString& localeTag)
{
    Installed& current = installed();
    const QString language = QLocale(localeTag).name().section(u'_', 0, 0);
    const bool english = language == u"en" || language == u"C";
    if (current.translator && current.language == language)
        return true;
    if (current.translator) {
        QCoreApplication::removeTranslator(current.translator.get());
        current.translator.reset();
        current.language.clear();
    }
    if (english)
        return true;
    auto translator = std::make_unique<QTranslator>();
    for (const QString& folder : translationFolders()) {
        if (translator->load(QStringLiteral("qtbase_") + language, folder)) {
            QCoreApplication::installTranslator(translator.get());
            current.translator = std::move(translator);
            current.language = language;
            return true;
        }
    }
    debugLine(QStringLiteral("No translation of Qt's texts for \"") + language + QStringLiteral("\" in ")
              + translationFolders().join(QStringLiteral(", ")));
    return false;
}

QString installedQtTranslation()
{
    return installed().language;
}

} // namespace quillory
