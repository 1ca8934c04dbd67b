#include "core/platform/diagnostic_log.h"

#include "core/platform/debug_output.h"
#include "core/platform/user_folders.h"
#include "core/time/date_time.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quillory {

namespace {

// Makes the bytes durable before the file is closed; a failure here is a
// failed write like any other.
bool syncToDisk(QFile& file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return ::_commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

// The failure text of steps that failed, or none when the line was written.
std::optional<QString> appendLine(const QString& path, const QByteArray& line)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("cannot create the folder ") + info.absolutePath();

    if (info.exists() && info.size() > DiagnosticLog::rotateAbove) {
        const QString older = path + QStringLiteral(".1");
        QFile previous(older);
        if (previous.exists() && !previous.remove())
            return previous.errorString();
        QFile current(path);
        if (!current.rename(older))
            return current.errorString();
    }

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return file.errorString();
    if (file.write(line) != line.size() || !syncToDisk(file))
        return file.errorString();
    file.close();
    return std::nullopt;
}

} // namespace

DiagnosticLog DiagnosticLog::open(const QString& name, const QProcessEnvironment& env)
{
    return DiagnosticLog(joinPath(joinPath(appDataDir(env), QStringLiteral("logs")), name));
}

DiagnosticLog& DiagnosticLog::window()
{
    static DiagnosticLog log = open(QStringLiteral("window.log"));
    return log;
}

void DiagnosticLog::add(const QString& message) const
{
    // The echo comes first and whatever happens next.
    debugLine(message);
    const QByteArray line = (DateTime::now().toIso8601() + QLatin1Char(' ') + message + QLatin1Char('\n')).toUtf8();
    if (const auto failure = appendLine(file_, line))
        debugLine(QStringLiteral("could not write ") + file_ + QStringLiteral(": ") + *failure);
}

} // namespace quillory
