/*
 * Plays a checked scenario as the agent service. Starting a run picks the first scenario entry
 * that fits the prompt and creates a Run, which works through a queue of steps and writes into the
 * feed that the HTTP reply follows. At a wait step the Run enters itself in waiting_ under its
 * session and call ids and stops. The tool-result route finds it there and hands over the result,
 * which decides the branch played next. The scenario is checked in the constructor, before a route
 * is installed, and the playing code relies on that for the fields each step must have.
 */
#include "demo_service.h"

#include "agent_service_routes.h"

#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <deque>

namespace quillory::testing {

namespace {

// Applies when a wait step gives no "keepAliveMs".
constexpr int kDefaultKeepAliveMs = 10'000;
// Longer than an approval may wait (870 s), so that a user who takes their
// time still gets the rest of the reply.
constexpr int kDefaultToolLimitMs = 900'000;
constexpr int kDefaultWordMs = 30;

// The service's answers to a malformed request and to a missing thing.
ScriptedReply unprocessable(const Json& loc, const char* message)
{
    // Here "detail" is a list with one entry that locates the field, while notFound() gives it as
    // plain text.
    return ScriptedReply::json(422, Json{{"detail", Json::array({Json{{"loc", loc}, {"msg", message}, {"type", "value_error"}}})}});
}

ScriptedReply notFound(const char* message)
{
    return ScriptedReply::json(404, Json{{"detail", message}});
}

// An empty list passes, so a caller that needs at least one entry tests for that itself, as the
// check of "pages" does.
bool isStringList(const Json& value)
{
    if (!value.is_array())
        return false;
    for (const Json& item : value)
        if (!item.is_string())
            return false;
    return true;
}

// Every text in the value with "{summary}" replaced.
Json withSummary(Json value, const std::string& summary)
{
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        const std::string mark = "{summary}";
        // The search goes on behind the inserted text, so a summary that itself contains the mark
        // is not expanded again and the loop ends. With the summary "ok", "{summary}!" becomes
        // "ok!" and the search resumes at index 2.
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + summary.size()))
            text.replace(at, mark.size(), summary);
        return text;
    }
    // Descends into nested lists and objects; the value is a copy, so the caller's steps keep
    // their marks.
    if (value.is_array() || value.is_object())
        for (auto& item : value)
            item = withSummary(item, summary);
    return value;
}

// Calls itself for nested branches and lengthens `where` on the way, so that a message points at
// the exact step, such as runs[0].reply[2].ok[0]. It throws at the first problem.
void checkSteps(const Json& steps, const QString& where)
{
    if (!steps.is_array())
        throw DemoScenarioError((where + QStringLiteral(": expected a list of steps")).toStdString());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Json& step = steps[i];
        const QString at = where + QStringLiteral("[%1]").arg(i);
        if (!step.is_object())
            throw DemoScenarioError((at + QStringLiteral(": a step is an object")).toStdString());
        // The kinds are tested in the same order as in Run::next(), so a step with both "type" and
        // "pause" counts as a "type" step in both. A new kind has to be added in both places,
        // because next() passes over a step it does not know without a word.
        if (step.contains("type")) {
            if (!step["type"].is_string())
                throw DemoScenarioError((at + QStringLiteral(": \"type\" must be a text")).toStdString());
            // Run::next() reads the id as a text to append the run's number to it.
            if (step["type"] == "tool_call" && !(step.contains("id") && step["id"].is_string()))
                throw DemoScenarioError((at + QStringLiteral(": a tool call needs an \"id\"")).toStdString());
        } else if (step.contains("pause")) {
            if (!step["pause"].is_number_integer())
                throw DemoScenarioError((at + QStringLiteral(": \"pause\" is a number of milliseconds")).toStdString());
        } else if (step.contains("streamText")) {
            if (!step["streamText"].is_string())
                throw DemoScenarioError((at + QStringLiteral(": \"streamText\" must be a text")).toStdString());
        } else if (step.contains("ifDocument")) {
            checkSteps(step["ifDocument"], at + QStringLiteral(".ifDocument"));
            // "otherwise" may be left out; the empty list that stands in for it passes and plays
            // nothing.
            checkSteps(step.value("otherwise", Json::array()), at + QStringLiteral(".otherwise"));
        } else if (step.contains("awaitToolResult")) {
            const Json& wait = step["awaitToolResult"];
            if (!wait.is_object())
                throw DemoScenarioError((at + QStringLiteral(": \"awaitToolResult\" is an object")).toStdString());
            checkSteps(wait.value("ok", Json::array()), at + QStringLiteral(".ok"));
            checkSteps(wait.value("failed", Json::array()), at + QStringLiteral(".failed"));
        } else {
            throw DemoScenarioError((at + QStringLiteral(": unknown step")).toStdString());
        }
    }
}

} // namespace

// One run's reply, played step by step into its feed.
class DemoService::Run : public QObject {
public:
    Run(DemoService& owner, QString session, bool hasDocument, int number, const Json& steps,
        std::shared_ptr<ReplyFeed> feed)
        : QObject(&owner), owner_(owner), session_(std::move(session)), hasDocument_(hasDocument), number_(number),
          feed_(std::move(feed))
    {
        for (const Json& step : steps)
            queue_.push_back(step);
        // When the client goes away the run is deleted from the event loop, not at once, since the
        // signal may come while next() is still writing to the feed.
        connect(feed_.get(), &ReplyFeed::abandonedByClient, this, &QObject::deleteLater);
        keepAlive_.setParent(this);
        limit_.setParent(this);
        limit_.setSingleShot(true);
        // A blank line keeps the reply from falling silent during a long wait; it is written raw
        // because it is not a step.
        connect(&keepAlive_, &QTimer::timeout, this, [this] { feed_->write(" \n"); });
        // On a timeout neither branch is played. The error goes to the front of the queue, and the
        // steps that stood after the wait still follow it. The run is no longer in waiting_ by
        // then, so a late result is answered with 404.
        connect(&limit_, &QTimer::timeout, this, [this] {
            stopWaiting();
            queue_.push_front(Json{{"type", "error"}, {"message", "Lo strumento non ha risposto in tempo."}});
            next();
        });
    }

    ~Run() override { stopWaiting(); }

    void start() { next(); }

    // The tool result the run waits for.
    void deliver(const Json& result)
    {
        if (awaited_.is_null())
            return;
        // Emptied before anything is played: a second result for the same wait then returns above,
        // and a wait inside the chosen branch can set awaited_ anew.
        const Json branches = std::exchange(awaited_, Json());
        // Has to come before next(), which may replace callId_ and with it the key under which
        // this wait is registered.
        stopWaiting();
        // A result without "ok" counts as failed.
        const bool ok = result.is_object() && result.value("ok", false) == true;
        const std::string summary = result.is_object() && result.contains("summary") && result["summary"].is_string()
                                        ? result["summary"].get<std::string>()
                                        : std::string();
        splice(withSummary(branches.value(ok ? "ok" : "failed", Json::array()), summary));
        next();
    }

private:
    // takeToolResult() builds the same text from the request, so the two must change together.
    QString waitKey() const { return session_ + QLatin1Char('\n') + callId_; }

    // May be called when nothing is waiting. The entry is removed only if it is this run's own, so
    // another run registered under the same key keeps its place.
    void stopWaiting()
    {
        keepAlive_.stop();
        limit_.stop();
        if (!callId_.isEmpty() && owner_.waiting_.value(waitKey()) == this)
            owner_.waiting_.remove(waitKey());
    }

    void splice(const Json& steps)
    {
        // Pushed from last to first so that the steps keep their order: with C queued, splicing A
        // and B gives A, B, C.
        for (auto it = steps.rbegin(); it != steps.rend(); ++it)
            queue_.push_front(*it);
    }

    // Plays steps until the queue is empty, the client has left, or a step has to wait. A pause is
    // resumed by its timer, a wait by deliver() or by the limit, and both come back here.
    void next()
    {
        while (!queue_.empty() && !feed_->abandoned()) {
            // Taken off the queue before it is handled, because splice() puts new steps at that
            // same front.
            Json step = std::move(queue_.front());
            queue_.pop_front();
            if (step.contains("type")) {
                if (step["type"] == "tool_call") {
                    // Call ids are the service's: unique in every run.
                    step["id"] = step["id"].get<std::string>() + "-" + std::to_string(number_);
                    // The client must answer with the numbered id: "read" in run 3 goes out as
                    // "read-3". Only the latest call is remembered, so a wait after two calls is
                    // for the second.
                    callId_ = json::toQString(step["id"].get<std::string>());
                }
                feed_->line(step);
            } else if (step.contains("pause")) {
                // With `this` as context, the timer does nothing if the run is deleted during the
                // pause.
                QTimer::singleShot(step["pause"].get<int>(), this, [this] { next(); });
                return;
            } else if (step.contains("streamText")) {
                // Replaced by single text and pause steps, which this same loop then plays.
                splice(words(json::toQString(step["streamText"].get<std::string>()), step.value("every", kDefaultWordMs)));
            } else if (step.contains("ifDocument")) {
                splice(hasDocument_ ? step["ifDocument"] : step.value("otherwise", Json::array()));
            } else if (step.contains("awaitToolResult")) {
                // With no tool call before it there is no id to wait for, so the wait is skipped
                // and neither branch is played.
                if (callId_.isEmpty())
                    continue;
                awaited_ = step["awaitToolResult"];
                owner_.waiting_.insert(waitKey(), this);
                keepAlive_.start(awaited_.value("keepAliveMs", kDefaultKeepAliveMs));
                limit_.start(awaited_.value("limitMs", kDefaultToolLimitMs));
                return;
            }
        }
        // If the loop stopped because the client left with steps still queued, the feed is not
        // ended here. deleteLater() is used because start() or deliver() may still be on the call
        // stack.
        if (queue_.empty()) {
            feed_->end();
            deleteLater();
        }
    }

    // The text as the service streams it: a delta per word, with its blanks.
    static Json words(const QString& text, int every)
    {
        // Each match takes the blanks around its word, so the pieces joined again give the text
        // unchanged. "Ciao a tutti" becomes "Ciao ", "a " and "tutti", with two pauses between
        // them. A text of blanks alone gives no step.
        static const QRegularExpression word(QStringLiteral("\\s*\\S+\\s*"));
        Json steps = Json::array();
        auto it = word.globalMatch(text);
        while (it.hasNext()) {
            // No pause comes before the first word, and none at all when `every` is zero or less.
            if (!steps.empty() && every > 0)
                steps.push_back(Json{{"pause", every}});
            steps.push_back(Json{{"type", "text"}, {"text", json::toStd(it.next().captured())}});
        }
        return steps;
    }

    DemoService& owner_;
    QString session_;
    bool hasDocument_;
    int number_;
    std::shared_ptr<ReplyFeed> feed_;
    std::deque<Json> queue_;
    QString callId_;
    Json awaited_;
    QTimer keepAlive_;
    QTimer limit_;
};

// An unreadable file, text that is not JSON and a scenario of the wrong form all end in a
// DemoScenarioError that begins with the path.
Json DemoService::loadScenario(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DemoScenarioError((path + QStringLiteral(": ") + file.errorString()).toStdString());
    Json scenario;
    try {
        scenario = json::parse(file.readAll());
    } catch (const JsonError& e) {
        throw DemoScenarioError((path + QStringLiteral(": not JSON: ") + QString::fromUtf8(e.what())).toStdString());
    }
    checkScenario(scenario, path);
    return scenario;
}

void DemoService::checkScenario(const Json& scenario, const QString& origin)
{
    const auto fail = [&origin](const QString& why) { throw DemoScenarioError((origin + QStringLiteral(": ") + why).toStdString()); };
    if (!scenario.is_object() || !scenario.contains("runs") || !scenario["runs"].is_array() || scenario["runs"].empty())
        fail(QStringLiteral("expected an object with a non-empty list \"runs\""));
    for (std::size_t i = 0; i < scenario["runs"].size(); ++i) {
        const Json& run = scenario["runs"][i];
        const QString at = QStringLiteral("runs[%1]").arg(i);
        if (!run.is_object())
            fail(at + QStringLiteral(": a run is an object"));
        if (run.contains("when")) {
            if (!isStringList(run["when"]))
                fail(at + QStringLiteral(": \"when\" is a list of patterns"));
            // Patterns are compiled here so that a mistake shows up at once; in startRun() an
            // invalid one would merely never match.
            for (const Json& pattern : run["when"])
                if (!QRegularExpression(json::toQString(pattern.get<std::string>())).isValid())
                    fail(at + QStringLiteral(": not a valid pattern: ") + json::toQString(pattern.get<std::string>()));
        }
        if (!run.contains("reply"))
            fail(at + QStringLiteral(": a run needs its \"reply\""));
        checkSteps(run["reply"], origin + QStringLiteral(": ") + at + QStringLiteral(".reply"));
    }
    // findSource() compares the hash letter by letter, so only the lower-case form is let in.
    static const QRegularExpression hash(QStringLiteral("^[a-f0-9]{64}$"));
    const Json sources = scenario.value("sources", Json::array());
    if (!sources.is_array())
        fail(QStringLiteral("\"sources\" is a list"));
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const Json& source = sources[i];
        const QString at = QStringLiteral("sources[%1]").arg(i);
        if (!source.is_object() || !source.contains("name") || !source["name"].is_string()
            || source["name"].get<std::string>().empty())
            fail(at + QStringLiteral(": a source needs a \"name\""));
        if (!source.contains("sha256") || !source["sha256"].is_string()
            || !hash.match(json::toQString(source["sha256"].get<std::string>())).hasMatch())
            fail(at + QStringLiteral(": \"sha256\" is 64 lower-case hexadecimal digits"));
        if (!source.contains("pages") || !isStringList(source["pages"]) || source["pages"].empty())
            fail(at + QStringLiteral(": \"pages\" is a non-empty list of texts"));
    }
}

DemoService::DemoService(ServiceDouble& service, Json scenario, const QString& acceptedKey, QObject* parent)
    : QObject(parent), scenario_(std::move(scenario))
{
    // Repeated for a scenario that did not come through loadScenario(); it throws before a route
    // is installed.
    checkScenario(scenario_, QStringLiteral("scenario"));
    installAllRoutes(service, acceptedKey);
    service.on("POST", QStringLiteral("/v1/agent/runs"), [this](const RecordedRequest& r) { return startRun(r); });
    service.on("POST", QStringLiteral("/v1/agent/runs/{id}/tool-results"),
               [this](const RecordedRequest& r) { return takeToolResult(r); });
    service.on("GET", QStringLiteral("/v1/sessions/{id}/source"), [this](const RecordedRequest& r) { return readSource(r); });
}

DemoService::~DemoService() = default;

ScriptedReply DemoService::startRun(const RecordedRequest& request)
{
    Json body;
    try {
        body = request.json();
    } catch (const JsonError&) {
        return unprocessable(Json::array({"body"}), "a JSON body is required");
    }
    if (!body.is_object() || !body.contains("sessionId") || !body["sessionId"].is_string())
        return unprocessable(Json::array({"body", "sessionId"}), "field required");
    if (!body.contains("prompt") || !body["prompt"].is_string())
        return unprocessable(Json::array({"body", "prompt"}), "field required");
    const QString session = json::toQString(body["sessionId"].get<std::string>());
    // Trimmed so that patterns anchored with ^ or $ are not defeated by blanks around the prompt.
    const QString prompt = json::toQString(body["prompt"].get<std::string>()).trimmed();
    // A "document" that is null or not an object counts as none.
    const bool hasDocument = body.contains("document") && body["document"].is_object();

    const Json* chosen = nullptr;
    // The first fit in file order wins. A run without "when" fits every prompt, so entries after
    // it are never reached, while one with an empty "when" list is never chosen.
    for (const Json& run : scenario_["runs"]) {
        if (!run.contains("when")) {
            chosen = &run;
            break;
        }
        for (const Json& pattern : run["when"]) {
            const QRegularExpression expression(json::toQString(pattern.get<std::string>()),
                                                QRegularExpression::CaseInsensitiveOption);
            if (expression.match(prompt).hasMatch()) {
                chosen = &run;
                break;
            }
        }
        if (chosen)
            break;
    }
    auto feed = std::make_shared<ReplyFeed>();
    // A prompt that fits no entry gets a reply of a single "done" step. Numbers start at 1 and go
    // up with each run, which keeps call ids apart between runs.
    auto* run = new Run(*this, session, hasDocument, ++runs_, chosen ? (*chosen)["reply"] : Json::array({Json{{"type", "done"}}}),
                        feed);
    // Plays everything up to the first pause or wait before the reply is returned, so the feed has
    // to hold those lines until the reply follows it.
    run->start();
    return ScriptedReply::stream().follow(feed);
}

ScriptedReply DemoService::takeToolResult(const RecordedRequest& request)
{
    Json body;
    try {
        body = request.json();
    } catch (const JsonError&) {
        return unprocessable(Json::array({"body"}), "a JSON body is required");
    }
    if (!body.is_object() || !body.contains("callId") || !body["callId"].is_string())
        return unprocessable(Json::array({"body", "callId"}), "field required");
    if (!body.contains("result") || !body["result"].is_object())
        return unprocessable(Json::array({"body", "result"}), "field required");
    const QString key = request.params.value(QStringLiteral("id")) + QLatin1Char('\n')
                        + json::toQString(body["callId"].get<std::string>());
    // Null both for an unknown key and for a run deleted meanwhile. The pointer is a copy, since
    // deliver() removes the entry from waiting_. A second result for the same call therefore finds
    // nothing and gets 404.
    const QPointer<Run> run = waiting_.value(key);
    if (!run)
        return notFound("Nessuna esecuzione attende questo risultato.");
    run->deliver(body["result"]);
    return ScriptedReply::json(200, Json::object());
}

// The pointer leads into scenario_ and is valid only as long as that stays unchanged. A source is
// found by its name or by "sha256:" and its hash; the first match wins.
const Json* DemoService::findSource(const QString& name) const
{
    if (!scenario_.contains("sources"))
        return nullptr;
    for (const Json& source : scenario_["sources"]) {
        const QString hash = json::toQString(source["sha256"].get<std::string>());
        if (name == json::toQString(source["name"].get<std::string>()) || name == QStringLiteral("sha256:") + hash)
            return &source;
    }
    return nullptr;
}

ScriptedReply DemoService::readSource(const RecordedRequest& request) const
{
    bool ok = false;
    const int page = request.queryValue(QStringLiteral("page")).toInt(&ok);
    // Tested before the page, so a request that lacks both is told about the name.
    if (!request.hasQuery(QStringLiteral("name")))
        return unprocessable(Json::array({"query", "name"}), "field required");
    if (!ok)
        return unprocessable(Json::array({"query", "page"}), "value is not a valid integer");
    const Json* source = findSource(request.queryValue(QStringLiteral("name")));
    // Zero pages for an unknown source. Pages count from 1: of three pages, 3 reads index 2, while
    // 0 and 4 give 404.
    const int pages = source ? int((*source)["pages"].size()) : 0;
    if (!source || page < 1 || page > pages)
        return notFound("Fonte non trovata.");
    return ScriptedReply::json(200, Json{{"name", (*source)["name"]}, {"page", page}, {"pages", pages},
                                         {"text", (*source)["pages"][std::size_t(page - 1)]},
                                         {"unit", source->value("unit", std::string("page"))}, {"hasOriginal", false}});
}

} // namespace quillory::testing
