#pragma once

// The demo of the hosted service, for trying the application on one machine
// with nothing outside it: every endpoint as installAllRoutes answers it
// (key check, status, presence, uploads, reviews complete without findings),
// with the runs and the sources of a scenario file. The form of the file is
// described in tests/support/demo/README.md.

#include "service_double.h"

#include "core/json/json.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <stdexcept>

namespace quillory::testing {

// A scenario file that cannot be used; the message says where and why.
class DemoScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DemoService : public QObject {
    Q_OBJECT
public:
    // Reads and checks a scenario file. Throws DemoScenarioError.
    static Json loadScenario(const QString& path);
    // Checks a scenario; `origin` names it in the message. Throws DemoScenarioError.
    static void checkScenario(const Json& scenario, const QString& origin);

    // Installs every route on the double, accepting one key.
    DemoService(ServiceDouble& service, Json scenario, const QString& acceptedKey, QObject* parent = nullptr);
    ~DemoService() override;

private:
    class Run;

    ScriptedReply startRun(const RecordedRequest& request);
    ScriptedReply takeToolResult(const RecordedRequest& request);
    ScriptedReply readSource(const RecordedRequest& request) const;
    const Json* findSource(const QString& name) const;

    Json scenario_;
    int runs_ = 0;
    // Runs waiting for a tool result, by session id and call id.
    QHash<QString, QPointer<Run>> waiting_;
};

} // namespace quillory::testing
