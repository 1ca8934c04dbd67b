#pragma once
// The main() of the benchmarks that build real widgets: offscreen unless a
// platform is asked for, the shipped faces and icon font loaded so text is
// measured as the application measures it, and the light theme.
#include "bench_main.h"
#include "core/theme/app_theme.h"

#include <QApplication>
#include <QString>

#include <benchmark/benchmark.h>

inline int runOffscreenWidgetBenchmarks(int argc, char** argv)
{
    using namespace quillory;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString assets = QStringLiteral(QUILLORY_TEST_DATA_DIR "/assets");
    loadInterFonts(assets);
    loadIconFont(assets);
    ThemeController::instance().apply(AppTheme::light());
    return runAskedBenchmarks(argc, argv);
}

#define QUILLORY_OFFSCREEN_WIDGET_BENCHMARK_MAIN()                                                                     \
    int main(int argc, char** argv) { return runOffscreenWidgetBenchmarks(argc, argv); }
