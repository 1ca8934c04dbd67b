#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <cstdint>

namespace quillory {

// An append-only text log in the folder "logs" of the application-data folder,
// with one step of rotation. It keeps no open handle: every line opens,
// appends, flushes and closes the file, so a crash loses nothing written.
class DiagnosticLog {
public:
    // Past this length the file is moved to "<file>.1" before the next line.
    static constexpr std::int64_t rotateAbove = 262144;

    // A log named `name` in <appDataDir>/logs; creates nothing on disk.
    static DiagnosticLog open(const QString& name,
                              const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

    // The frame recovery log "window.log", made on first use and then shared.
    static DiagnosticLog& window();

    explicit DiagnosticLog(QString file) : file_(std::move(file)) {}

    const QString& file() const { return file_; }

    // Echoes "Quillory: <message>" to the debug output, then appends
    // "<local ISO 8601 time> <message>\n". Never throws for file-system
    // reasons: a failed write is echoed as "could not write <file>: <why>".
    void add(const QString& message) const;

private:
    QString file_;
};

} // namespace quillory
