// The program: starts the engine on the application library in data/ beside
// itself and runs the event loop until its window is closed.

#include "engine_window.h"
#ifndef _WIN32
#include "linux/heap_tuning.h"
#include "linux/stop_signals.h"
#include "linux/time_zone_lookup.h"
#endif

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
#ifndef _WIN32
    quillory::runner::tuneHeapForLongRuns();
    quillory::runner::readTimeZoneOnce();
#endif
    QElapsedTimer sinceStart;
    sinceStart.start();

    // The arguments after the program name, as UTF-8, taken before Qt removes
    // the ones it understands.
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(QString::fromLocal8Bit(argv[i]).toStdString());

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillory"));

    const QString data = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
    quillory::runner::EngineWindow window(quillory::engine::EngineProject::fromDataFolder(data, arguments), sinceStart);
#ifndef _WIN32
    quillory::runner::StopSignals stopSignals([&window] { window.stop(); });
#endif
    QString error;
    if (!window.start(&error)) {
        std::fprintf(stderr, "Failed to create view controller.\n%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return app.exec();
}
