#pragma once

#include "core/async/async.h"
#include "core/json/json.h"
#include "core/state/app_exception.h"
#include "features/agent/domain/agent_event.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

class QProcess;

namespace quillory {

// A failure of the WhatsApp link; the message is the Italian text that the
// agent (and the pairing overlay) gets.
class WhatsappError : public AppException {
public:
    using AppException::AppException;
};

// Where the companion lives and how long the bridge waits for it. Tests pass
// the folder and shorten the limits.
struct WhatsappBridgeOptions {
    // The folder holding bridge.js; empty: "whatsapp_bridge" beside the
    // running program, and nowhere else.
    QString companionFolder;
    std::int64_t requestTimeoutMs = 45000;
    std::int64_t pairingTimeoutMs = 180000;
    // After shutdown closed the companion's input.
    std::int64_t killDelayMs = 3000;
    // Time-outs of requests and pairing; null: the system scheduler.
    Scheduler* scheduler = nullptr;
};

// The outcome of one WhatsApp tool call, for the tool runner's ToolResult:
// summary is Italian, data the companion's result object.
struct WhatsappToolOutcome {
    bool ok = false;
    QString summary;
    std::optional<Json> data;
};

// The local companion process that links WhatsApp on this computer: starts
// it, speaks its JSON lines, follows its link state and pairing code, and
// runs the three WhatsApp tools through it. Lives on the interface thread;
// changed() fires on every change of state, qr, message or showPairing.
class WhatsappBridge : public QObject {
    Q_OBJECT
public:
    explicit WhatsappBridge(WhatsappBridgeOptions options = {}, QObject* parent = nullptr);
    ~WhatsappBridge() override;

    // "off", "starting", "error" or whatever the companion last reported
    // ("ready", "auth_failure", "disconnected"; anything else is pairing).
    const QString& state() const { return state_; }
    // The pairing code the companion last reported.
    const std::optional<QString>& qr() const { return qr_; }
    // A sentence about the state for the user; none while all is well.
    const std::optional<QString>& message() const { return message_; }
    // Whether the pairing overlay should be up.
    bool showPairing() const { return showPairing_; }
    bool ready() const { return state_ == QLatin1String("ready"); }
    bool disposed() const { return disposed_; }
    // A companion process is running.
    bool running() const { return process_ != nullptr && !startPending_; }

    // Contact ids returned by whatsapp_find_contact during this application
    // session; a message may be sent only to one of them.
    const QSet<QString>& foundContacts() const { return foundContacts_; }
    bool isFoundContact(const QString& contactId) const { return foundContacts_.contains(contactId); }

    // Starts the companion once; callers during a start share it. A failed
    // start is forgotten, so the next call tries again. Throws WhatsappError.
    Task<> start();
    // Makes sure the companion runs and is linked, raising the pairing
    // overlay and waiting for the user to pair when needed. Throws
    // WhatsappError (also for a pairing that does not finish in time).
    Task<> connect();
    // Runs a tool whose name begins with "whatsapp_"; never throws.
    Task<WhatsappToolOutcome> execute(AgentToolCall call);
    // The pairing overlay's Close: hides it and ends the pairing wait.
    void dismissPairing();
    // Closes the companion's input (killing it later) and ends every wait;
    // nobody is notified any more. Also run by the destructor.
    void dispose();

    // One request to the companion; its "result" object. Throws WhatsappError.
    Task<Json> request(QString method, Json args);

    // "whatsapp_bridge" in the running program's folder.
    static QString defaultCompanionFolder();
    // "node.exe" in the folder when it exists, else "node" from the search
    // path (never the current folder); empty when there is none.
    static QString runtimeFor(const QString& companionFolder);

signals:
    void changed();

private:
    void launch();
    void onStarted(QProcess* process);
    void onProcessError(QProcess* process);
    void onFinished(QProcess* process, int exitCode);
    void onStandardOutput(QProcess* process);
    void onStandardError(QProcess* process);
    void readLine(const QByteArray& line);
    void failStart(const QString& message);
    void failWaits(const QString& message);
    void setState(const QString& state);
    void setQr(const std::optional<QString>& qr);
    void setMessage(const std::optional<QString>& message);
    void setShowPairing(bool show);
    void notify();
    Scheduler& scheduler() const;

    WhatsappBridgeOptions options_;
    QString state_ = QStringLiteral("off");
    std::optional<QString> qr_;
    std::optional<QString> message_;
    bool showPairing_ = false;
    QProcess* process_ = nullptr;
    QByteArray outBuffer_;
    std::optional<Completer<>> starting_;
    bool startPending_ = false;
    QHash<std::int64_t, Completer<Json>> pending_;
    std::optional<Completer<>> pairing_;
    int pairingWaiters_ = 0;
    std::int64_t nextId_ = 0;
    bool disposed_ = false;
    bool dirty_ = false;
    QSet<QString> foundContacts_;
};

} // namespace quillory
