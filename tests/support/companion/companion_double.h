#pragma once

#include "core/json/json.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

namespace quillory::testing {

// A companion folder of one test: "whatsapp_bridge" in a temporary folder,
// holding the double bridge.js (run by the real node) and its script, and
// the traces the double leaves there.
class CompanionDouble {
public:
    CompanionDouble();

    bool isValid() const { return valid_; }
    // The companion folder to hand to the bridge.
    QString folder() const;
    QString file(const QString& name) const;

    // The plan the double plays (see bridge.js).
    void script(const Json& plan) const;

    // Every line the double received, parsed (a line that is not JSON is a
    // JSON string holding it).
    QList<Json> requests() const;
    // How many times the double was started.
    int runs() const;
    // The process id of the last start; 0 before.
    qint64 pid() const;
    bool stdinClosed() const;
    // Each start's arguments and working folder ({"argv": [...], "cwd": text}).
    QList<Json> starts() const;

    // Whether a process with that id exists (ended but not yet reaped counts).
    static bool processAlive(qint64 pid);

private:
    QTemporaryDir root_;
    bool valid_ = false;
};

} // namespace quillory::testing
