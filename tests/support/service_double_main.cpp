// quillory-service-double: the service double as a program, for trying the
// application by hand on one machine. It serves every endpoint the
// application uses (agent_service_routes.h) and accepts exactly one access
// key, given with --key or in QUILLORY_DOUBLE_KEY; it has none of its own.
#include "support/agent_service_routes.h"
#include "support/service_double.h"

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
        "Requests without the headers the service requires are refused as the service refuses them."));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free one)."),
                                  QStringLiteral("port"), QStringLiteral("8765"));
    QCommandLineOption keyOption(QStringLiteral("key"),
                                 QStringLiteral("The access key to accept (else QUILLORY_DOUBLE_KEY)."),
                                 QStringLiteral("key"));
    parser.addOption(portOption);
    parser.addOption(keyOption);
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
    quillory::testing::installAllRoutes(service, key);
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
