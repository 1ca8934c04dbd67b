/*
 * Builds a temporary companion folder around a copy of bridge.js, writes the plan it plays, and
 * turns the files left beside it into values a test can compare. Nothing is cached: each query
 * looks at the disk again, so two calls may differ while the process runs. A trace that does not
 * exist yet reads as an empty list, zero or false.
 */
#include "support/companion/companion_double.h"

#include <QDir>
#include <QFile>

namespace quillory::testing {

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<Json> readLines(const QString& path)
{
    QList<Json> out;
    // A final newline leaves an empty last piece, skipped below, so "a\nb\n" gives two entries.
    for (const QByteArray& line : readAll(path).split('\n')) {
        if (line.isEmpty())
            continue;
        try {
            out << json::parse(line);
        } catch (const std::exception&) {
            out << Json(line.toStdString());
        }
    }
    return out;
}

} // namespace

CompanionDouble::CompanionDouble()
{
    // valid_ stays false when either step fails, and a failed copy leaves it false too.
    if (!root_.isValid() || !QDir(root_.path()).mkdir(QStringLiteral("whatsapp_bridge")))
        return;
    valid_ = QFile::copy(QStringLiteral(QUILLORY_SOURCE_DIR "/tests/support/companion/bridge.js"), file(QStringLiteral("bridge.js")));
}

QString CompanionDouble::folder() const
{
    return QDir(root_.path()).filePath(QStringLiteral("whatsapp_bridge"));
}

QString CompanionDouble::file(const QString& name) const
{
    return QDir(folder()).filePath(name);
}

void CompanionDouble::script(const Json& plan) const
{
    QFile out(file(QStringLiteral("script.json")));
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(json::dumpBytes(plan));
}

QList<Json> CompanionDouble::requests() const
{
    return readLines(file(QStringLiteral("requests.jsonl")));
}

int CompanionDouble::runs() const
{
    return readAll(file(QStringLiteral("runs.txt"))).trimmed().toInt();
}

qint64 CompanionDouble::pid() const
{
    return readAll(file(QStringLiteral("pid.txt"))).trimmed().toLongLong();
}

bool CompanionDouble::stdinClosed() const
{
    return QFile::exists(file(QStringLiteral("stdin-closed")));
}

QList<Json> CompanionDouble::starts() const
{
    return readLines(file(QStringLiteral("argv.jsonl")));
}

bool CompanionDouble::processAlive(qint64 pid)
{
    // Until its parent has reaped it: a QProcess that has not yet seen the
    // end still counts it as running.
    return pid > 0 && QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

} // namespace quillory::testing
