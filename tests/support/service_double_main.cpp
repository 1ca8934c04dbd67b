// quillory-service-double: the service double as a program, for trying the
// application by hand on one machine. It serves every endpoint the
// application uses (agent_service_routes.h), or with --demo the runs and
// sources of a scenario file (demo_service.h), and accepts exactly one access
// key, given with --key or in QUILLORY_DOUBLE_KEY; it has none of its own.
#include "support/agent_service_routes.h"
#include "support/demo_service.h"
#include "support/service_double.h"

#include <memory>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillory-service-double"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays the hosted service on 127.0.0.1 for local trials: the key check (GET /v1/tools), service\n"
        "status and presence, runs (a short reply echoing the prompt) and their tool results, case-file\n"
        "uploads and deletions, source reads (none found) and document reviews (complete, no findings).\n"
        "With --demo, runs and source reads play the scenario file instead.\n"
        "Requests without the headers the service requires are refused as the service refuses them."));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free one)."),
                                  QStringLiteral("port"), QStringLiteral("8765"));
    QCommandLineOption keyOption(QStringLiteral("key"),
                                 QStringLiteral("The access key to accept (else QUILLORY_DOUBLE_KEY)."),
                                 QStringLiteral("key"));
    QCommandLineOption demoOption(QStringLiteral("demo"),
                                  QStringLiteral("Plays the runs and sources of this scenario file (tests/support/demo)."),
                                  QStringLiteral("scenario"));
    parser.addOption(portOption);
    parser.addOption(keyOption);
    parser.addOption(demoOption);
    parser.process(app);

    QTextStream err(stderr);
    QString key = parser.value(keyOption);
    if (key.isEmpty())
        key = qEnvironmentVariable("QUILLORY_DOUBLE_KEY");
    if (key.isEmpty()) {
        err << "quillory-service-double: give the key to accept with --key or QUILLORY_DOUBLE_KEY\n";
        return 2;
    }
    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        err << "quillory-service-double: --port needs a number from 0 to 65535\n";
        return 2;
    }

    quillory::testing::ServiceDouble service;
    std::unique_ptr<quillory::testing::DemoService> demo;
    if (parser.isSet(demoOption)) {
        try {
            demo = std::make_unique<quillory::testing::DemoService>(
                service, quillory::testing::DemoService::loadScenario(parser.value(demoOption)), key);
        } catch (const quillory::testing::DemoScenarioError& e) {
            err << "quillory-service-double: " << e.what() << "\n";
            return 2;
        }
    } else {
        quillory::testing::installAllRoutes(service, key);
    }
    if (!service.listen(quint16(port))) {
        err << "quillory-service-double: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    QTextStream out(stdout);
    out << "listening on " << service.baseUrl().toString() << "\n"
        << "point the application at it with QUILLORY_URL=" << service.baseUrl().toString() << "\n";
    out.flush();
    return app.exec();
}
