// links: q_agent runner_core
// The program's start, as a user meets it: time from starting `quillory`
// (offscreen) until the workspace is on screen (the sidebar, the open chat's
// transcript and the preview's pages painted, not the empty frame shown while
// the workspace is read); the longest stall of the interface thread in the
// 10 s after the first frame; the CPU time spent from the workspace on screen
// until the program is at rest; its resident memory 3 s after the start, and
// at rest, 10 s after the start at the earliest. A private session bus with an unlocked keyring (as
// scripts/run provides when the session has none) holds a validated key, and
// the service double answers on 127.0.0.1, so the access gate shows the
// shell; on an empty workspace (a fresh home each run), on 1,000 documents
// of 20 pages and on 10,000, each with 200 threads of 500 messages.
// QUILLORY_BENCH_PROGRAM names another build's program to start instead (a
// copy of the build before a change, for runs taken in turn with this one).
// Each benchmark run starts on a fresh copy of its data folder and one home
// kept over its iterations: the first iteration is the first start on that
// data (first_start_on_screen_ms), the others a second start
// (later_start_on_screen_ms). QUILLORY_BENCH_COLD=1 drops the page cache
// before every start (as root), as a machine just booted has it.

#include "bench_transcript.h"

#include "features/access/credential_vault.h"
#include "features/access/desktop_credentials.h"
#include "features/agent/chat/chat_archive.h"
#include "features/workspace/workspace_repository.h"
#include "storage/workspace_builders.h"
#include "support/await_task.h"

#include "credential_vault.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>

#include <unistd.h>

using namespace quillory;

namespace {

const QString accessKey = QStringLiteral("jlv_") + QString(43, QLatin1Char('k'));

// The application's vault entries written straight into the keyring, as
// the runner stores them.
class KeyringVault final : public CredentialVault {
public:
    QCoro::Task<std::optional<QString>> read(QString name) override
    {
        std::string value, detail;
        const auto status = vault_->read("Jelvor/" + name.toStdString(), value, detail);
        if (status == runner::CredentialVault::Status::Failed)
            throw std::runtime_error("keyring read failed: " + detail);
        if (status == runner::CredentialVault::Status::NotFound)
            co_return std::nullopt;
        co_return QString::fromStdString(value);
    }
    QCoro::Task<void> write(QString name, QString text) override
    {
        std::string detail;
        if (vault_->write("Jelvor/" + name.toStdString(), text.toStdString(), detail) != runner::CredentialVault::Status::Ok)
            throw std::runtime_error("keyring write failed: " + detail);
        co_return;
    }

private:
    std::shared_ptr<runner::CredentialVault> vault_ = runner::makeSystemCredentialVault();
};

// What every run shares: the bus, the keyring holding the key, the service.
struct Session {
    QTemporaryDir root;
    QProcess bus;
    QProcess keyring;
    QProcess service;
    QString serviceUrl;
    QString busAddress;
    QString failure;
    QString thousandData;
    QString tenThousandData;

    Session()
    {
        busAddress = QStringLiteral("unix:path=") + root.filePath(QStringLiteral("bus"));
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                   QStringLiteral("--address=") + busAddress});
        if (!bus.waitForStarted()) {
            failure = QStringLiteral("dbus-daemon did not start");
            return;
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress.toUtf8());
        if (!waitFor([] {
                return QProcess::execute(QStringLiteral("gdbus"),
                                         {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--timeout"),
                                          QStringLiteral("1"), QStringLiteral("--dest"), QStringLiteral("org.freedesktop.DBus"),
                                          QStringLiteral("--object-path"), QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("--method"), QStringLiteral("org.freedesktop.DBus.GetId")})
                       == 0;
            })) {
            failure = QStringLiteral("the session bus does not answer");
            return;
        }
        QProcessEnvironment keyringEnv = QProcessEnvironment::systemEnvironment();
        keyringEnv.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("keyring")));
        keyring.setProcessEnvironment(keyringEnv);
        keyring.start(QStringLiteral("gnome-keyring-daemon"),
                      {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        if (!keyring.waitForStarted()) {
            failure = QStringLiteral("gnome-keyring-daemon did not start");
            return;
        }
        // Written out now: the waits below block without an event loop, and
        // the daemon reads its password to the end before it registers.
        keyring.write("bench-keyring-password");
        keyring.waitForBytesWritten();
        keyring.closeWriteChannel();
        if (QProcess::execute(QStringLiteral("gdbus"), {QStringLiteral("wait"), QStringLiteral("--session"),
                                                       QStringLiteral("--timeout"), QStringLiteral("10"),
                                                       QStringLiteral("org.freedesktop.secrets")})
            != 0) {
            failure = QStringLiteral("the keyring does not answer");
            return;
        }
        try {
            DesktopCredentials credentials(std::make_shared<KeyringVault>());
            testing::awaitTask(credentials.initialize());
            testing::awaitTask(credentials.save(accessKey, true, true));
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
            return;
        }

        service.start(QStringLiteral(QUILLORY_BINARY_DIR "/quillory-service-double"),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--key"), accessKey});
        static const QRegularExpression listening(QStringLiteral("listening on (\\S+)"));
        QByteArray out;
        QRegularExpressionMatch m;
        while (!(m = listening.match(QString::fromLatin1(out))).hasMatch()) {
            if (!service.waitForReadyRead(10000)) {
                failure = QStringLiteral("the service double did not start (build it with the tests)");
                return;
            }
            out += service.readAllStandardOutput();
        }
        serviceUrl = m.captured(1);

        // The large workspaces, written once; runs only read them (and write back what they save).
        thousandData = root.filePath(QStringLiteral("thousand"));
        writeWorkspace(thousandData, 1000);
        tenThousandData = root.filePath(QStringLiteral("ten_thousand"));
        writeWorkspace(tenThousandData, 10000);
    }

    // Documents of 20 pages of 4 paragraphs and 200 threads of 500 messages,
    // each thread on one of the first 200 documents; the first one is open.
    static void writeWorkspace(const QString& folder, int documents)
    {
        StoredWorkspace w;
        w.projects = {std::make_shared<const Project>(QStringLiteral("p"), QStringLiteral("Studio"))};
        for (int i = 0; i < documents; ++i) {
            const QString id = newId();
            w.documents.append({id, testing::makeDocument(id, QStringLiteral("p"), 20, 4)});
        }
        auto store = std::make_shared<LocalStore>(folder);
        ChatArchive archive(store);
        const std::vector<ChatMessage> transcript = benchTranscript(500);
        for (int i = 0; i < 200; ++i) {
            const QString id = newId();
            w.threads.append({id, testing::makeThread(id, QStringLiteral("p"), QStringLiteral("Conversazione %1").arg(i),
                                                      w.documents[i].first)});
            archive.write(id, transcript, {});
        }
        w.activeThreadId = w.threads.front().first;
        WorkspaceRepository(store).save(w);
    }

    ~Session()
    {
        for (QProcess* p : {&service, &keyring, &bus}) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished(2000);
        }
    }

    template<typename Condition>
    static bool waitFor(Condition condition)
    {
        QDeadlineTimer deadline(10000);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(100);
        }
        return true;
    }
};

Session& session()
{
    static Session s;
    return s;
}

long residentKilobytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// User and system CPU time of the process, in seconds; -1 when unreadable.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command's closing parenthesis, from the state (3rd).
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The program's standard error, read as it comes.
class ProgramOutput {
public:
    explicit ProgramOutput(QProcess& process) : process_(process) {}

    // Waits until the pattern is seen; its match, or none after the time.
    std::optional<QRegularExpressionMatch> waitFor(const QRegularExpression& pattern, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            QRegularExpressionMatch m = pattern.match(QString::fromLatin1(text_));
            if (m.hasMatch())
                return m;
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
                return std::nullopt;
            process_.waitForReadyRead(int(std::max<qint64>(1, std::min<qint64>(deadline.remainingTime(), 50))));
            text_ += process_.readAll();
        }
    }
    void drain() { text_ += process_.readAll(); }
    const QByteArray& text() const { return text_; }

private:
    QProcess& process_;
    QByteArray text_;
};

struct Workload {
    const char* name;
    QString Session::*data; // none: a fresh, empty home
};

const Workload workloads[] = {
    {"empty", nullptr},
    {"documents1000_threads200x500", &Session::thousandData},
    {"documents10000_threads200x500", &Session::tenThousandData},
};

// At rest: less than 20 ms of CPU over a second. Sampled from 10 s after
// the start, for at most two minutes.
constexpr int restFromMs = 10000;
// The memory a user sees once the window has settled after the start.
constexpr int earlyRssAtMs = 3000;
constexpr int restGiveUpMs = 130000;
constexpr double restCpuPerSecond = 0.02;

void ProgramStartToWorkspaceOnScreen(benchmark::State& state)
{
    Session& s = session();
    if (!s.failure.isEmpty()) {
        state.SkipWithError(s.failure.toStdString().c_str());
        return;
    }
    const Workload& workload = workloads[state.range(0)];
    state.SetLabel(workload.name);
    double firstFrameTotal = 0, paintedTotal = 0, stallMax = 0, stallTotal = 0, cpuTotal = 0, cpuMax = 0;
    double restTotal = 0, restRssTotal = 0, paintedRssTotal = 0, restAtTotal = 0, earlyRssTotal = 0;
    int runs = 0, notAtRest = 0;
    static const QRegularExpression firstFrame(QStringLiteral("first frame after (\\d+) ms"));
    static const QRegularExpression painted(QStringLiteral("workspace painted, resident (\\d+) kB"));
    static const QRegularExpression stall(QStringLiteral("longest stall (\\d+) ms"));
    const bool cold = qEnvironmentVariableIntValue("QUILLORY_BENCH_COLD") == 1;
    QTemporaryDir home;
    QTemporaryDir data;
    if (workload.data
        && QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), s.*workload.data + QStringLiteral("/."), data.path()}) != 0) {
        state.SkipWithError("could not copy the data folder");
        return;
    }
    double firstStart = 0, laterStarts = 0, firstStall = 0, laterStall = 0;
    for (auto _ : state) {
        if (cold) {
            ::sync();
            QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
            if (!drop.open(QIODevice::WriteOnly) || drop.write("3\n") != 2) {
                state.SkipWithError("dropping the page cache needs root");
                return;
            }
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        for (const char* moved : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "APPDATA", "QUILLORY_DATA"})
            env.remove(QString::fromLatin1(moved));
        if (workload.data)
            env.insert(QStringLiteral("QUILLORY_DATA"), data.path());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), s.busAddress);
        env.insert(QStringLiteral("QUILLORY_URL"), s.serviceUrl);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const char* diag : {"QUILLORY_DIAG_FIRST_FRAME", "QUILLORY_DIAG_WORKSPACE_PAINTED", "QUILLORY_DIAG_STALLS"})
            env.insert(QString::fromLatin1(diag), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        clock.start();
        const QString program = qEnvironmentVariableIsSet("QUILLORY_BENCH_PROGRAM")
                                    ? qEnvironmentVariable("QUILLORY_BENCH_PROGRAM")
                                    : QStringLiteral(QUILLORY_BINARY_DIR "/quillory");
        p.start(program, {});
        ProgramOutput out(p);
        const auto end = [&p] {
            p.terminate(); // saves and ends, as a close does
            if (!p.waitForFinished(15000))
                p.kill();
            p.waitForFinished(2000);
        };

        const std::optional<QRegularExpressionMatch> shown = out.waitFor(painted, 120000);
        const qint64 shownAt = clock.nsecsElapsed();
        const double cpuShown = cpuSeconds(p.processId());
        if (!shown) {
            end();
            state.SkipWithError(("quillory reported no workspace painted: " + out.text().right(400)).toStdString().c_str());
            return;
        }
        state.SetIterationTime(double(shownAt) / 1e9);
        const std::optional<QRegularExpressionMatch> first = out.waitFor(firstFrame, 1000);
        if (clock.elapsed() < earlyRssAtMs)
            QThread::msleep(std::max<qint64>(0, earlyRssAtMs - clock.elapsed()));
        const long earlyRss = residentKilobytes(p.processId());
        const std::optional<QRegularExpressionMatch> stalled = out.waitFor(stall, 30000);
        if (!first || !stalled) {
            end();
            state.SkipWithError("quillory reported no first frame or no stall line");
            return;
        }
        // At rest: the work the start set going has ended.
        double cpuBefore = cpuSeconds(p.processId());
        bool rested = false;
        while (clock.elapsed() < restGiveUpMs) {
            QThread::msleep(clock.elapsed() < restFromMs ? 100 : 1000);
            out.drain();
            const double cpuNow = cpuSeconds(p.processId());
            if (clock.elapsed() >= restFromMs + 1000 && cpuNow - cpuBefore < restCpuPerSecond) {
                rested = true;
                break;
            }
            if (clock.elapsed() >= restFromMs)
                cpuBefore = cpuNow;
        }
        const double restAt = double(clock.elapsed()) / 1000;
        const double cpuRest = cpuSeconds(p.processId());
        const long rss = residentKilobytes(p.processId());
        end();
        if (rss < 0 || earlyRss < 0 || cpuRest < 0 || cpuShown < 0) {
            state.SkipWithError("could not read the program's memory or CPU time");
            return;
        }
        ++runs;
        notAtRest += rested ? 0 : 1;
        firstFrameTotal += first->captured(1).toDouble();
        paintedTotal += double(shownAt) / 1e6;
        (runs == 1 ? firstStart : laterStarts) += double(shownAt) / 1e6;
        (runs == 1 ? firstStall : laterStall) += stalled->captured(1).toDouble();
        paintedRssTotal += shown->captured(1).toDouble();
        const double longest = stalled->captured(1).toDouble();
        stallTotal += longest;
        stallMax = std::max(stallMax, longest);
        cpuTotal += cpuRest - cpuShown;
        cpuMax = std::max(cpuMax, cpuRest - cpuShown);
        restRssTotal += double(rss);
        earlyRssTotal += double(earlyRss);
        restAtTotal += restAt;
        restTotal += cpuRest;
    }
    if (runs > 0) {
        state.counters["own_first_frame_ms"] = firstFrameTotal / runs;
        state.counters["workspace_on_screen_ms"] = paintedTotal / runs;
        state.counters["on_screen_resident_MB"] = paintedRssTotal / runs / 1024;
        state.counters["longest_stall_ms"] = stallTotal / runs;
        state.counters["longest_stall_max_ms"] = stallMax;
        state.counters["cpu_after_on_screen_s"] = cpuTotal / runs;
        state.counters["cpu_after_on_screen_max_s"] = cpuMax;
        state.counters["cpu_total_s"] = restTotal / runs;
        state.counters["at_rest_after_s"] = restAtTotal / runs;
        state.counters["at_rest_resident_MB"] = restRssTotal / runs / 1024;
        state.counters["resident_3s_MB"] = earlyRssTotal / runs / 1024;
        state.counters["runs_not_at_rest"] = notAtRest;
        state.counters["first_start_on_screen_ms"] = firstStart;
        state.counters["first_start_stall_ms"] = firstStall;
        if (runs > 1) {
            state.counters["later_start_on_screen_ms"] = laterStarts / (runs - 1);
            state.counters["later_start_stall_ms"] = laterStall / (runs - 1);
        }
    }
}

} // namespace

BENCHMARK(ProgramStartToWorkspaceOnScreen)
    ->ArgName("workload")
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
