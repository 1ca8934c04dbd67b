// links: Qt6::Core
// The program's start: time from starting `quillory` (offscreen, an empty
// data folder in a fresh home each run) until it reports its first frame,
// and its resident memory then.
// Each iteration is one whole run; the program closes itself after the frame.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void ProgramStartToFirstFrame(benchmark::State& state)
{
    double rssTotal = 0;
    double reportedTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        for (const char* moved : {"XDG_CONFIG_HOME", "QUILLORY_DATA", "APPDATA"})
            env.remove(QString::fromLatin1(moved));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUILLORY_DIAG_FIRST_FRAME", "1");
        env.insert("QUILLORY_DIAG_CLOSE_AFTER_FIRST_FRAME", "1");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        clock.start();
        p.start(QStringLiteral(QUILLORY_BINARY_DIR "/quillory"), {});
        QByteArray err;
        static const QRegularExpression line("first frame after (\\d+) ms, resident (\\d+) kB");
        QRegularExpressionMatch m;
        while (!(m = line.match(QString::fromLatin1(err))).hasMatch()) {
            if (!p.waitForReadyRead(30000)) {
                state.SkipWithError("quillory reported no first frame");
                return;
            }
            err += p.readAll();
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        reportedTotal += m.captured(1).toDouble();
        rssTotal += m.captured(2).toDouble();
        ++runs;
        p.waitForFinished(30000);
    }
    if (runs > 0) {
        state.counters["resident_kB"] = rssTotal / runs;
        state.counters["own_first_frame_ms"] = reportedTotal / runs;
    }
}

} // namespace

BENCHMARK(ProgramStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
