#include "core/platform/user_folders.h"

#include <QDir>

namespace quillory {

PathStyle nativePathStyle()
{
#ifdef Q_OS_WIN
    return PathStyle::windows;
#else
    return PathStyle::posix;
#endif
}

QString joinPath(const QString& base, const QString& child, PathStyle style)
{
    return base + (style == PathStyle::windows ? QLatin1Char('\\') : QLatin1Char('/')) + child;
}

std::optional<QString> userHome(const QProcessEnvironment& env)
{
    for (const auto* name : {"USERPROFILE", "HOME"}) {
        const QString key = QString::fromLatin1(name);
        if (env.contains(key))
            return env.value(key);
    }
    return std::nullopt;
}

QString appDataDirFor(const QProcessEnvironment& env, PathStyle style)
{
    const QString appName = QStringLiteral("Quillory");
    if (env.contains(QStringLiteral("APPDATA")))
        return joinPath(env.value(QStringLiteral("APPDATA")), appName, style);
    const QString home = userHome(env).value_or(QStringLiteral("."));
    if (style == PathStyle::windows)
        return joinPath(joinPath(joinPath(home, QStringLiteral("AppData"), style), QStringLiteral("Roaming"), style),
                        appName, style);
    // The XDG rule: a relative or empty XDG_CONFIG_HOME is ignored.
    const QString xdg = env.value(QStringLiteral("XDG_CONFIG_HOME"));
    const QString configHome = !xdg.isEmpty() && QDir::isAbsolutePath(xdg) ? xdg : joinPath(home, QStringLiteral(".config"), style);
    return joinPath(configHome, appName, style);
}

QString appDataDir(const QProcessEnvironment& env)
{
    return appDataDirFor(env, nativePathStyle());
}

QString dataDirFor(const QProcessEnvironment& env, PathStyle style)
{
    const QString moved = env.value(QStringLiteral("QUILLORY_DATA"));
    if (!moved.isEmpty())
        return moved;
    return joinPath(appDataDirFor(env, style), QStringLiteral("data"), style);
}

QString dataDir(const QProcessEnvironment& env)
{
    return dataDirFor(env, nativePathStyle());
}

} // namespace quillory
