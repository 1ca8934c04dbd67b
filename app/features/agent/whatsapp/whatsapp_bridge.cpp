/*
 * Runs a companion script under Node as a child process and exchanges one JSON object per line
 * with it. A tool call that needs the link passes from execute() through connect() and start() to
 * request(), which waits in pending_ under its id until readLine() finds the reply. Status lines
 * take another path: they change the link state and settle the pairing wait. Settling a wait can
 * resume its coroutine at once, so members are copied and cleared around it with care for order.
 * The setters mark a change and notify() announces it.
 */
#include "features/agent/whatsapp/whatsapp_bridge.h"

#include "core/platform/debug_output.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace quillory {

namespace {

const QString kReady = QStringLiteral("ready");
const QString kError = QStringLiteral("error");
const QString kAuthFailure = QStringLiteral("auth_failure");
const QString kDisconnected = QStringLiteral("disconnected");

const QString kNotInstalled = QStringLiteral("Collegamento WhatsApp non installato.");
const QString kCannotStart = QStringLiteral("Il componente per WhatsApp non può essere avviato.");
const QString kRetry = QStringLiteral("Collegamento WhatsApp non riuscito. Riprova.");
const QString kFailed = QStringLiteral("Collegamento WhatsApp non riuscito.");
const QString kUnavailable = QStringLiteral("Collegamento WhatsApp non disponibile.");
const QString kGenericError = QStringLiteral("Errore WhatsApp");
const QString kCancelled = QStringLiteral("Collegamento WhatsApp annullato.");
const QString kClosed = QStringLiteral("Collegamento WhatsApp chiuso.");
const QString kNoReply = QStringLiteral("WhatsApp non ha risposto in tempo. Riprova.");
const QString kPairingTimedOut = QStringLiteral("Il collegamento di WhatsApp non è stato completato in tempo. Riprova.");
const QString kContactUnknown = QStringLiteral(
    "Contatto non trovato in questa sessione: cerca prima il destinatario con whatsapp_find_contact e usa "
    "l'ID esatto che restituisce. Nessun messaggio è stato inviato.");

// In these states readLine() fails the open waits and connect() gives up instead of waiting for a
// pairing.
bool isFailing(const QString& state)
{
    return state == kError || state == kAuthFailure || state == kDisconnected;
}

QString exitedText(int code)
{
    return QStringLiteral("Collegamento WhatsApp terminato (codice %1).").arg(code);
}

QString malformedReply(const QString& detail)
{
    return QStringLiteral("Risposta di WhatsApp non valida: %1.").arg(detail);
}

// The recipient as the summary names it: a text as it is, an object by its
// name, anything else in its JSON form.
QString recipientText(const Json& recipient)
{
    if (recipient.is_object()) {
        if (auto it = recipient.find("name"); it != recipient.end() && it->is_string())
            return json::toQString(it->get<std::string>());
        return json::toQString(json::dump(recipient));
    }
    return json::scalarText(recipient);
}

} // namespace

WhatsappBridge::WhatsappBridge(WhatsappBridgeOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options))
{
}

// The members are still alive while dispose() runs, so a waiter that resumes inside it can use
// them. QPointers to the bridge are cleared only later, in the QObject destructor.
WhatsappBridge::~WhatsappBridge()
{
    dispose();
}

QString WhatsappBridge::defaultCompanionFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("whatsapp_bridge"));
}

QString WhatsappBridge::runtimeFor(const QString& companionFolder)
{
    const QFileInfo bundled(QDir(companionFolder).filePath(QStringLiteral("node.exe")));
    if (bundled.isFile())
        return bundled.absoluteFilePath();
    // Looked up on the search path only: starting a bare "node" could also
    // pick one from the current folder on Windows.
    return QStandardPaths::findExecutable(QStringLiteral("node"));
}

Scheduler& WhatsappBridge::scheduler() const
{
    return options_.scheduler ? *options_.scheduler : Scheduler::system();
}

// ---- notification -----------------------------------------------------------

void WhatsappBridge::setState(const QString& state)
{
    // Only a real difference sets dirty_, so a status that repeats the present values emits
    // nothing.
    if (state_ != state) {
        state_ = state;
        dirty_ = true;
    }
}

void WhatsappBridge::setQr(const std::optional<QString>& qr)
{
    if (qr_ != qr) {
        qr_ = qr;
        dirty_ = true;
    }
}

void WhatsappBridge::setMessage(const std::optional<QString>& message)
{
    if (message_ != message) {
        message_ = message;
        dirty_ = true;
    }
}

void WhatsappBridge::setShowPairing(bool show)
{
    if (showPairing_ != show) {
        showPairing_ = show;
        dirty_ = true;
    }
}

void WhatsappBridge::notify()
{
    // Several setters may run before one notify(), which then emits changed() once for all of
    // them.
    if (!dirty_)
        return;
    // Cleared before the emit, so a slot that changes the bridge again can mark and announce its
    // own change.
    dirty_ = false;
    if (!disposed_)
        emit changed();
}

// ---- starting ---------------------------------------------------------------

Task<> WhatsappBridge::start()
{
    if (disposed_)
        throw WhatsappError(kClosed);
    // A copy keeps the shared start alive while this caller waits.
    Completer<> shared;
    // starting_ stays set after a successful launch, so later callers await a start that is
    // already complete and no second process is launched. A failed start or the end of the process
    // clears it.
    if (starting_) {
        shared = *starting_;
    } else {
        // Set before launch(), which can fail before it returns: failStart() then needs this
        // completer to reach the caller.
        starting_ = shared;
        // Keeps running() false while the process object exists but has not reported that it
        // started.
        startPending_ = true;
        launch(); // may settle (and forget) the start at once
    }
    co_await shared.future();
}

void WhatsappBridge::failStart(const QString& message)
{
    // State and message are in place before the waiters resume, so they read this failure and not
    // the previous state.
    setState(kError);
    setMessage(message);
    notify();
    startPending_ = false;
    if (starting_) {
        // The copy is failed after the reset, so a waiter that resumes and calls start() gets a
        // new launch and not this failed one.
        const Completer<> failed = *starting_;
        starting_.reset(); // forgotten: the next start tries again
        failed.fail(std::make_exception_ptr(WhatsappError(message)));
    }
}

void WhatsappBridge::launch()
{
    const QString folder = options_.companionFolder.isEmpty() ? defaultCompanionFolder() : options_.companionFolder;
    const QFileInfo script(QDir(folder).filePath(QStringLiteral("bridge.js")));
    if (!script.isFile()) {
        failStart(kNotInstalled);
        return;
    }
    const QString runtime = runtimeFor(folder);
    if (runtime.isEmpty()) {
        debugLine(QStringLiteral("WhatsApp process: no \"node\" on the search path"));
        failStart(kCannotStart);
        return;
    }

    auto* process = new QProcess(this);
    process->setProgram(runtime);
    process->setArguments({script.absoluteFilePath()});
    process->setWorkingDirectory(QFileInfo(folder).absoluteFilePath());
    // Diagnostics must stay out of standard output, where every line is parsed as JSON.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // The started, error and finished handlers receive their own process and compare it with
    // process_, so a late signal from an earlier run changes nothing.
    QObject::connect(process, &QProcess::started, this, [this, process] { onStarted(process); });
    QObject::connect(process, &QProcess::errorOccurred, this, [this, process] { onProcessError(process); });
    QObject::connect(process, &QProcess::finished, this,
        [this, process](int exitCode, QProcess::ExitStatus) { onFinished(process, exitCode); });
    QObject::connect(process, &QProcess::readyReadStandardOutput, this, [this, process] { onStandardOutput(process); });
    QObject::connect(process, &QProcess::readyReadStandardError, this, [this, process] { onStandardError(process); });
    // Assigned before start(), because QProcess may report a failed start from inside that call,
    // and onProcessError() ignores a process that is not process_.
    process_ = process;
    process->start();
}

void WhatsappBridge::onStarted(QProcess* process)
{
    if (process != process_)
        return;
    // From here running() is true and request() may write.
    startPending_ = false;
    setState(QStringLiteral("starting"));
    setMessage(std::nullopt);
    notify();
    // Linking happens later, through the companion's status events.
    if (starting_) {
        const Completer<> done = *starting_; // the resumed callers may drop the member
        done.complete();
    }
}

void WhatsappBridge::onProcessError(QProcess* process)
{
    if (process != process_)
        return;
    debugLine(QStringLiteral("WhatsApp process: ") + process->errorString());
    // A crash is followed by finished(); a failed write shows as a missing reply.
    if (process->error() != QProcess::FailedToStart)
        return;
    // Cleared before failStart(), whose waiters may launch a new process at once; clearing it
    // afterwards would lose that one. The deletion is deferred because this runs inside a signal
    // of the same object.
    process_ = nullptr;
    process->deleteLater();
    failStart(kCannotStart);
}

void WhatsappBridge::onFinished(QProcess* process, int exitCode)
{
    if (process != process_)
        return;
    // Whatever it still wrote belongs to the run that ended.
    onStandardOutput(process);
    process_ = nullptr;
    // A last line without its newline is dropped, or it would be joined to the first line of the
    // next run.
    outBuffer_.clear();
    process->deleteLater();
    // With the settled start gone, the next start() launches a new process.
    starting_.reset();
    startPending_ = false;
    // Handling the last lines may have led to dispose(), which has then already failed the waits.
    if (disposed_)
        return;
    // Every exit counts as an error, even a regular one: code 0 gives "Collegamento WhatsApp
    // terminato (codice 0)."
    const QString message = exitedText(exitCode);
    setState(kError);
    setMessage(message);
    notify();
    failWaits(message);
}

// ---- reading ----------------------------------------------------------------

void WhatsappBridge::onStandardOutput(QProcess* process)
{
    // A read can end in the middle of a line, so the tail kept from the last read goes in front of
    // the new bytes. With {"id":7 kept and ,"ok":true} plus a newline arriving, one whole reply is
    // handled.
    QByteArray data = std::exchange(outBuffer_, {}) + process->readAllStandardOutput();
    qsizetype start = 0;
    // The split works on bytes: a newline byte cannot occur inside a multi-byte UTF-8 character,
    // so a character cut between two reads is whole again before it is decoded. For {}\r\n{ the
    // newline is at 3, the line is cut to {} and start becomes 4, which leaves { for the next
    // read.
    for (qsizetype end = data.indexOf('\n'); end >= 0; end = data.indexOf('\n', start)) {
        QByteArray line = data.mid(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        readLine(line);
        if (process != process_)
            return; // the handling ended this process: the rest was its own
    }
    outBuffer_ = data.mid(start);
}

void WhatsappBridge::onStandardError(QProcess* process)
{
    QString text = QString::fromUtf8(process->readAllStandardError());
    // Trailing line breaks are cut, so output made of nothing else is not logged.
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    if (!text.isEmpty())
        debugLine(QStringLiteral("WhatsApp bridge: ") + text);
}

void WhatsappBridge::readLine(const QByteArray& line)
{
    Json object;
    std::optional<QString> qr;
    QString state;
    bool hasError = false;
    bool isStatus = false;
    std::optional<std::int64_t> id;
    // All fields are read before any member changes, so a line that fails here is logged and
    // leaves state, code and waits as they were.
    try {
        // Strict: a line that is not UTF-8 is not JSON either.
        object = json::parse(line);
        if (!object.is_object())
            throw JsonError(std::string("a line must be a JSON object, not ") + json::typeName(object));
        isStatus = json::optString(object, "event") == QStringLiteral("status");
        if (isStatus) {
            qr = json::optString(object, "qr");
            // A status without a state counts as an error, which ends the waits instead of leaving
            // them to time out.
            state = json::optString(object, "state").value_or(kError);
            hasError = !json::isMissing(object, "error");
        } else {
            id = json::optInteger(object, "id");
        }
    } catch (const std::exception& error) {
        debugLine(QStringLiteral("WhatsApp bridge protocol error: ") + QString::fromUtf8(error.what()));
        return;
    }

    if (!isStatus) {
        if (!id)
            return;
        auto it = pending_.find(*id);
        if (it == pending_.end())
            return; // an answer nobody waits for any more
        const Completer<Json> waiting = it.value();
        // Erased before complete(), because the resumed request may lead to a new one that inserts
        // into pending_ and makes the iterator invalid.
        pending_.erase(it);
        waiting.complete(std::move(object));
        return;
    }

    // A status replaces code, state and message together, so one without "qr" removes the code
    // shown before.
    setQr(qr);
    setState(state);
    // The companion's own error text is not shown; its presence alone selects the general
    // sentence.
    setMessage(hasError ? std::optional<QString>(kRetry) : std::nullopt);
    notify();
    if (isFailing(state_)) {
        // A failing status without "error" has left message_ empty, so the waiters get the general
        // failure text.
        failWaits(message_.value_or(kFailed));
    } else if (state_ == kReady) {
        // Done even when nobody waits for the pairing, since whatsapp_status raises the overlay
        // without waiting.
        setShowPairing(false);
        if (pairing_) {
            const Completer<> linked = *pairing_;
            pairing_.reset();
            linked.complete();
        }
        // The first notify() announced the status, this one the hidden overlay; it emits nothing
        // if the overlay was already down.
        notify();
    }
}

void WhatsappBridge::failWaits(const QString& message)
{
    // Taken out first: the failed waiters resume inside fail() and may start
    // new requests or a new pairing wait.
    const auto waiting = std::exchange(pending_, {});
    const auto error = std::make_exception_ptr(WhatsappError(message));
    for (const Completer<Json>& request : waiting)
        request.fail(error);
    if (pairing_) {
        const Completer<> pairing = *pairing_;
        pairing_.reset();
        pairing.fail(error);
    }
}

// ---- requests ---------------------------------------------------------------

Task<Json> WhatsappBridge::request(QString method, Json args)
{
    // A process that is still starting does not count as running, so nothing is written to it yet.
    if (!running())
        throw WhatsappError(message_.value_or(kUnavailable));
    const std::int64_t id = ++nextId_;
    const Completer<Json> reply;
    // Replies are matched by id and may come in any order. Ids start at 1 and the counter is not
    // reset when the companion restarts, so a new run does not repeat the ids of an earlier one.
    pending_.insert(id, reply);
    Json line = Json::object();
    line["id"] = id;
    line["method"] = json::toStd(method);
    line["args"] = std::move(args);
    process_->write(json::dumpBytes(line) + '\n');

    // The bridge can be destroyed while this coroutine waits, so after the await its members are
    // reached only through self.
    QPointer<WhatsappBridge> self(this);
    std::optional<Json> answer;
    std::exception_ptr failure;
    try {
        answer = co_await withTimeout(reply.future(), options_.requestTimeoutMs, {}, scheduler());
    } catch (const TimeoutError&) {
        failure = std::make_exception_ptr(WhatsappError(kNoReply));
    } catch (const Cancelled&) {
        failure = std::make_exception_ptr(WhatsappError(kClosed));
    } catch (...) {
        // Errors from failWaits(), such as the exit text, pass through unchanged.
        failure = std::current_exception();
    }
    // After a time-out the entry is still there and must go, so that a late reply finds no waiter
    // and is dropped. After a reply readLine() has already erased it and this does nothing.
    if (self)
        self->pending_.remove(id);
    if (failure)
        std::rethrow_exception(failure);

    const Json& object = *answer;
    const auto ok = object.find("ok");
    // Only a boolean true is success. A reply such as {"id":3,"ok":1} counts as failed and, having
    // no "error", ends with the generic text.
    if (ok != object.end() && ok->is_boolean() && ok->get<bool>()) {
        const auto result = object.find("result");
        if (result == object.end() || !result->is_object())
            throw WhatsappError(malformedReply(QStringLiteral("manca l'oggetto \"result\"")));
        co_return *result;
    }
    const auto error = object.find("error");
    if (error == object.end() || error->is_null())
        throw WhatsappError(kGenericError);
    throw WhatsappError(json::scalarText(*error));
}

// ---- linking ----------------------------------------------------------------

Task<> WhatsappBridge::connect()
{
    QPointer<WhatsappBridge> self(this);
    if (!ready()) {
        // The overlay goes up before the companion is started and is taken down again below when
        // linking fails.
        setShowPairing(true);
        notify();
    }
    std::exception_ptr failure;
    bool waited = false;
    try {
        co_await start();
        if (!self)
            throw WhatsappError(kClosed);
        // A finished start() means only that the process runs; the link is reported later by a
        // status line.
        if (!ready()) {
            // A companion that already reported a failure is not waited for, as nothing here makes
            // it try again.
            if (isFailing(state_))
                throw WhatsappError(message_.value_or(kFailed));
            if (!pairing_)
                pairing_ = Completer<>();
            const Completer<> pairing = *pairing_;
            // Callers share one wait but each has its own time limit. With two of them the count
            // is 2; when the first times out it falls to 1 and the wait stays, and the second
            // brings it to 0 and drops it.
            ++pairingWaiters_;
            waited = true;
            co_await withTimeout(pairing.future(), options_.pairingTimeoutMs, {}, scheduler());
        }
    } catch (const TimeoutError&) {
        failure = std::make_exception_ptr(WhatsappError(kPairingTimedOut));
    } catch (const Cancelled&) {
        failure = std::make_exception_ptr(WhatsappError(kClosed));
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before any use of a member, since the bridge may have gone during either await.
    if (!self)
        throw WhatsappError(kClosed);
    // A failed start or a failing state ends the try block before the count was raised, so it must
    // not be lowered then.
    if (waited)
        --pairingWaiters_;
    // For a ready link readLine() has already hidden the overlay and dropped the wait.
    if (!ready()) {
        setShowPairing(false);
        // Another caller may still share this wait.
        if (pairingWaiters_ == 0)
            pairing_.reset();
        notify();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void WhatsappBridge::dismissPairing()
{
    // Only the wait ends. The companion keeps running, so if it links later the next tool call
    // finds it ready.
    setShowPairing(false);
    if (pairing_) {
        const Completer<> pairing = *pairing_;
        pairing_.reset();
        pairing.fail(std::make_exception_ptr(WhatsappError(kCancelled)));
    }
    notify();
}

// ---- tools ------------------------------------------------------------------

Task<WhatsappToolOutcome> WhatsappBridge::execute(AgentToolCall call)
{
    QPointer<WhatsappBridge> self(this);
    QString failure;
    try {
        if (call.name == QLatin1String("whatsapp_status")) {
            // A status query starts the companion but does not go through connect(), so the agent
            // gets an answer without waiting for the user to pair.
            co_await start();
            if (!self)
                throw WhatsappError(kClosed);
            // Unlike isFailing(), this test lets "disconnected" through, so the overlay goes up
            // for it.
            if (!ready() && state_ != kError && state_ != kAuthFailure) {
                setShowPairing(true);
                notify();
            }
            const bool linked = ready();
            co_return WhatsappToolOutcome{true,
                linked ? QStringLiteral("WhatsApp collegato.")
                       : QStringLiteral("WhatsApp non collegato. QR disponibile nell’app."),
                Json{{"state", json::toStd(state_)}, {"connected", linked}}};
        }
        if (call.name == QLatin1String("whatsapp_send_message")) {
            // Only to a contact the agent found in this session: an id it made
            // up never reaches the companion.
            QString contactId;
            if (call.arguments.is_object()) {
                if (auto it = call.arguments.find("contactId"); it != call.arguments.end() && it->is_string())
                    contactId = json::toQString(it->get<std::string>());
            }
            // Refused before connect(), so an unknown recipient neither starts the companion nor
            // raises the overlay.
            if (contactId.isEmpty() || !isFoundContact(contactId))
                co_return WhatsappToolOutcome{false, kContactUnknown, std::nullopt};
        }
        co_await connect();
        if (!self)
            throw WhatsappError(kClosed);
        if (call.name == QLatin1String("whatsapp_find_contact")) {
            Json result = co_await request(QStringLiteral("find_contact"), call.arguments);
            const auto contacts = result.find("contacts");
            if (contacts == result.end() || !contacts->is_array())
                throw WhatsappError(malformedReply(QStringLiteral("\"contacts\" non è un elenco")));
            // The result belongs to this coroutine and is returned even if the bridge is gone;
            // only keeping the ids needs the bridge.
            if (self) {
                for (const Json& entry : *contacts) {
                    if (entry.is_object()) {
                        if (auto id = entry.find("id"); id != entry.end() && id->is_string())
                            self->foundContacts_.insert(json::toQString(id->get<std::string>()));
                    }
                }
            }
            // Taken before result is moved into the outcome, because contacts points into it. It
            // counts every entry of the list, also one without a usable id.
            const auto count = qsizetype(contacts->size());
            co_return WhatsappToolOutcome{true, QStringLiteral("%1 contatti trovati.").arg(count), std::move(result)};
        }
        if (call.name == QLatin1String("whatsapp_send_message")) {
            Json result = co_await request(QStringLiteral("send_message"), call.arguments);
            const auto recipient = result.find("recipient");
            // Without a recipient in the reply the summary names the id, which was checked above
            // to be a text. The name is built before result is moved away.
            const QString name = recipient != result.end()
                ? recipientText(*recipient)
                : json::toQString(call.arguments.value("contactId", std::string()));
            co_return WhatsappToolOutcome{true, QStringLiteral("Messaggio inviato a %1.").arg(name), std::move(result)};
        }
        // Reached only by a name that matches none of the three tools.
        failure = QStringLiteral("Strumento WhatsApp sconosciuto: %1.").arg(call.name);
    } catch (...) {
        // Whatever was thrown above, including by start() and connect(), becomes the summary of a
        // failed outcome.
        failure = errorText(std::current_exception());
    }
    co_return WhatsappToolOutcome{false, failure, std::nullopt};
}

// ---- shutdown ---------------------------------------------------------------

void WhatsappBridge::dispose()
{
    if (disposed_)
        return;
    // Set before any wait is failed, so a waiter that resumes and calls start() is refused and
    // notify() stays silent.
    disposed_ = true;
    if (QProcess* process = std::exchange(process_, nullptr)) {
        // The process outlives the bridge until it ends or is killed; owned by
        // the application so that it cannot outlive the program either.
        QObject::disconnect(process, nullptr, this, nullptr);
        process->setParent(QCoreApplication::instance());
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        // A process that failed to start never emits finished(), so it needs its own deletion.
        QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                process->deleteLater();
        });
        // A process that is not running has no finished() still to come, so it is deleted here.
        if (process->state() == QProcess::NotRunning) {
            process->deleteLater();
        } else {
            process->closeWriteChannel();
        }
        // The process is the timer's context object, so the call is dropped if the process has
        // been deleted by then. With the default delay a companion still running after 3000 ms is
        // killed.
        QTimer::singleShot(std::chrono::milliseconds(options_.killDelayMs), process, [process] {
            if (process->state() != QProcess::NotRunning)
                process->kill();
        });
    }
    startPending_ = false;
    if (starting_) {
        const Completer<> start = *starting_;
        starting_.reset();
        start.fail(std::make_exception_ptr(WhatsappError(kClosed)));
    }
    // Requests and the pairing wait end here, so no coroutine is left waiting for a reply that can
    // no longer be read.
    failWaits(kClosed);
    QObject::disconnect(this, &WhatsappBridge::changed, nullptr, nullptr);
}

} // namespace quillory
