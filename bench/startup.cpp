// links: q_agent runner_core
// The program's start, as a user meets it: time from starting `quillory`
// (offscreen) until it reports its first frame, and its resident memory when
// idle 3 s after the start. A private session bus with an unlocked keyring
// (as scripts/run provides when the session has none) holds a validated key,
// and the service double answers on 127.0.0.1, so the access gate shows the
// shell; on an empty workspace (a fresh home each run) and on 1,000
// documents of 20 pages with 200 threads.

#include "features/access/credential_vault.h"
#include "features/access/desktop_credentials.h"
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

#include <csignal>
#include <memory>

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
    QString largeData;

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

        // The large workspace, written once; runs only read it (and write back what they save).
        largeData = root.filePath(QStringLiteral("large"));
        StoredWorkspace w = testing::largeWorkspace();
        WorkspaceRepository(std::make_shared<LocalStore>(largeData)).save(w);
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

// state.range(0): 0 for the empty workspace, 1 for the large one.
void ProgramStartToFirstFrame(benchmark::State& state)
{
    Session& s = session();
    if (!s.failure.isEmpty()) {
        state.SkipWithError(s.failure.toStdString().c_str());
        return;
    }
    const bool large = state.range(0) == 1;
    double idleTotal = 0;
    double firstFrameRssTotal = 0;
    double reportedTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        for (const char* moved : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "APPDATA", "QUILLORY_DATA"})
            env.remove(QString::fromLatin1(moved));
        if (large)
            env.insert(QStringLiteral("QUILLORY_DATA"), s.largeData);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), s.busAddress);
        env.insert(QStringLiteral("QUILLORY_URL"), s.serviceUrl);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QUILLORY_DIAG_FIRST_FRAME"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        clock.start();
        p.start(QStringLiteral(QUILLORY_BINARY_DIR "/quillory"), {});
        QByteArray err;
        static const QRegularExpression line(QStringLiteral("first frame after (\\d+) ms, resident (\\d+) kB"));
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
        firstFrameRssTotal += m.captured(2).toDouble();
        // Idle: whatever the start set going has settled by 3 s.
        while (clock.elapsed() < 3000) {
            p.waitForReadyRead(int(3000 - clock.elapsed()));
            err += p.readAll();
        }
        const long idle = residentKilobytes(p.processId());
        p.terminate(); // saves and ends, as a close does
        if (!p.waitForFinished(15000))
            p.kill();
        if (idle < 0) {
            state.SkipWithError("could not read the program's memory");
            return;
        }
        idleTotal += double(idle);
        ++runs;
    }
    if (runs > 0) {
        state.counters["own_first_frame_ms"] = reportedTotal / runs;
        state.counters["first_frame_resident_MB"] = firstFrameRssTotal / runs / 1024;
        state.counters["idle_resident_MB"] = idleTotal / runs / 1024;
    }
}

} // namespace

BENCHMARK(ProgramStartToFirstFrame)
    ->ArgName("documents1000")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
