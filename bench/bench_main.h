#pragma once
// The end of every benchmark program's main(), once its Qt application
// exists: the benchmarks asked for on the command line, run. The programs
// without widgets take the whole main() from QUILLORY_CORE_BENCHMARK_MAIN.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

inline int runAskedBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#define QUILLORY_CORE_BENCHMARK_MAIN()                                                                                 \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        QCoreApplication app(argc, argv);                                                                              \
        return runAskedBenchmarks(argc, argv);                                                                         \
    }
