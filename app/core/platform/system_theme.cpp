#include "core/platform/system_theme.h"

#include "core/platform/user_folders.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace quillory {

bool gtkPrefersDark(const QProcessEnvironment& env, const QString& settingsIni)
{
    const QString gtkTheme = env.value(QStringLiteral("GTK_THEME"));
    if (!gtkTheme.isEmpty())
        return gtkTheme.endsWith(QStringLiteral(":dark"), Qt::CaseInsensitive);

    bool inSettings = false;
    bool dark = false;
    for (const QString& raw : settingsIni.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inSettings = line.compare(QStringLiteral("[Settings]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inSettings || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QStringLiteral("gtk-application-prefer-dark-theme")) {
            if (value == QStringLiteral("1") || value.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
                return true;
        } else if (key == QStringLiteral("gtk-theme-name")) {
            static const QRegularExpression darkName(QStringLiteral("[-_:]dark$"),
                                                     QRegularExpression::CaseInsensitiveOption);
            dark = darkName.match(value).hasMatch();
        }
    }
    return dark;
}

#ifndef Q_OS_WIN
bool systemPrefersDark()
{
    const auto env = QProcessEnvironment::systemEnvironment();
    const QString xdg = env.value(QStringLiteral("XDG_CONFIG_HOME"));
    const QString configHome = !xdg.isEmpty() && QDir::isAbsolutePath(xdg)
                                   ? xdg
                                   : QDir(userHome(env).value_or(QStringLiteral("."))).filePath(QStringLiteral(".config"));
    QFile settings(QDir(configHome).filePath(QStringLiteral("gtk-3.0/settings.ini")));
    QString text;
    if (settings.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(settings.readAll());
    return gtkPrefersDark(env, text);
}
#endif

} // namespace quillory
