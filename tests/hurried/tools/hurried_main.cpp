// quillory-hurried: a hurried user at the real program's window. It starts
// the program on the X display it is given, signs in with the demo service's
// key, then sends clicks, keys, typing, pastes (empty clipboards among them),
// resizes, theme switches and restarts drawn from a seed; after every round
// it checks that the program is still running and that its window answers.
// Every action is written to the log before it is sent, so a failed run is
// replayed from its log with --replay. scripts/hurried gives it a display, a
// keyring and the demo service.
//
//   quillory-hurried --program <quillory> --logs <folder> --seconds <n> [--seed <n>]... [--keep-going]
//                    [--avoid-empty-pastes] [--no-restarts]
//   quillory-hurried --program <quillory> --logs <folder> --replay <log>
//
// Needs DISPLAY, QUILLORY_URL, QUILLORY_KEY (the key the service takes) and
// a Secret Service on the session bus. Exit code 0 when every run held.

#include "hurried_plan.h"
#include "x_link.h"

#include <QClipboard>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QMimeData>
#include <QProcess>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <functional>
#include <memory>

#include <sys/resource.h>

namespace hurried {
namespace {

// Generous: the machine may be loaded, and a slow answer is not a fault;
// a window that does not answer for this long is frozen.
constexpr int kAnswerMs = 20000;
// An answer that takes between this and kAnswerMs is written to stderr and does not fail the run.
constexpr int kSlowAnswerMs = 2000;
constexpr int kStartMs = 120000;
constexpr int kCloseMs = 30000;

void say(const QString& line)
{
    std::fprintf(stderr, "hurried: %s\n", qPrintable(line));
    std::fflush(stderr);
}

// Runs the event loop (the clipboard's owner must answer the program).
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs a command to its end and is true only for a normal exit with code 0. The output is filled
// in for a failing exit code too, but stays untouched when the tool does not start or runs out of
// time, so callers begin with an empty string.
bool runTool(const QString& program, const QStringList& arguments, int timeoutMs = 60000, QString* output = nullptr)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    if (!tool.waitForStarted(10000))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (tool.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs) {
        // The driver may own the clipboard while a tool runs. Blocking here would leave the
        // program's requests for it unanswered, so events and the tool get turns of about 5 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        tool.waitForFinished(5);
    }
    if (tool.state() != QProcess::NotRunning) {
        tool.kill();
        tool.waitForFinished(5000);
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(tool.readAll());
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

bool xdotool(const QStringList& arguments)
{
    return runTool(QStringLiteral("xdotool"), arguments, 60000);
}

// The log of one run: a header, then one line per action as it is sent,
// then the result. Every line is flushed at once.
class RunLog {
public:
    explicit RunLog(const QString& path) : file_(path)
    {
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
            say(QStringLiteral("cannot write %1").arg(path));
    }
    void write(const QJsonObject& line)
    {
        file_.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
        file_.flush();
    }
    QString path() const { return file_.fileName(); }

private:
    QFile file_;
};

// Steps return this in an optional, where empty means the step went well and a value ends the run.
// Besides the words listed below, what can be noStart, signIn or closeFailed.
struct Failure {
    QString what;   // crash, freeze, gone, slowClose, noWindow, exit
    QString detail; // what was seen
    QString stack;  // the threads' stacks, when they could be read
};

// Attaches gdb to the running program, which stands still meanwhile and goes on when gdb detaches
// at its end. check relies on that when it pings the window again afterwards. Pagination is off so
// that gdb does not wait for a key, and -nx keeps personal gdb settings out.
QString stacksOfProcess(qint64 pid)
{
    QString out;
    runTool(QStringLiteral("gdb"),
            {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"), QStringLiteral("-nx"),
             QStringLiteral("-ex"), QStringLiteral("set pagination off"), QStringLiteral("-ex"),
             QStringLiteral("thread apply all bt 40")},
            180000, &out);
    return out;
}

QString stacksOfCore(const QString& program, const QString& core)
{
    QString out;
    runTool(QStringLiteral("gdb"),
            {QStringLiteral("-batch"), QStringLiteral("-nx"), QStringLiteral("-ex"), QStringLiteral("set pagination off"),
             QStringLiteral("-ex"), QStringLiteral("thread apply all bt 40"), program, core},
            180000, &out);
    return out;
}

QString tail(const QString& path, int lines)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList all = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // A final newline leaves an empty last element that counts as a line: for "a\nb\n" and 2 lines
    // the result is "b\n". A file shorter than asked comes back whole.
    return all.mid(std::max<qsizetype>(0, all.size() - lines)).join(QLatin1Char('\n'));
}

// One session: the program over one data folder, started again after each
// restart, driven by actions.
class Session {
public:
    // The folders outlive the single process, so a restarted program finds the data of the one
    // before. The run folder is its working directory, where endedUnexpectedly looks for core
    // dumps.
    Session(QString program, QString folder, bool keepClipboardFull)
        : program_(std::move(program)), folder_(std::move(folder)), keepClipboardFull_(keepClipboardFull)
    {
        for (const char* sub : {"data", "home", "config", "run"})
            QDir().mkpath(folder_ + QLatin1Char('/') + QLatin1String(sub));
    }
    // A run that failed may leave the program running, so it is killed here rather than left on
    // the display for the next seed.
    ~Session()
    {
        if (process_ && process_->state() != QProcess::NotRunning) {
            process_->kill();
            process_->waitForFinished(10000);
        }
    }

    // Starts the program and brings it to a signed-in window that answers. It waits for a window,
    // pings it, fills the clipboard if asked to, and signs in when the keyring holds no credential
    // yet. The other steps dereference window_ and process_, so they may follow only a start that
    // returned no failure.
    std::optional<Failure> start()
    {
        // Counted before the attempt, so a failed start is in the total as well. The number also
        // seeds the clipboard text below.
        ++starts_;
        process_ = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLORY_DATA"), folder_ + QStringLiteral("/data"));
        env.insert(QStringLiteral("HOME"), folder_ + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_ + QStringLiteral("/config"));
        // The driver finds and steers the window over X, so the program must not pick another
        // platform.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
        process_->setProcessEnvironment(env);
        process_->setWorkingDirectory(folder_ + QStringLiteral("/run"));
        process_->setProcessChannelMode(QProcess::MergedChannels);
        // Appending keeps the output from before a restart in the same log.
        process_->setStandardOutputFile(programLog(), QIODevice::Append);
        // A crash leaves a core dump to read the stacks from.
        process_->setChildProcessModifier([] {
            const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
            setrlimit(RLIMIT_CORE, &unlimited);
        });
        process_->start(program_, {});
        if (!process_->waitForStarted(30000))
            return Failure{QStringLiteral("noStart"), process_->errorString(), {}};
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kStartMs) {
            // Asked before the window is looked for, so that a crash during startup is reported at
            // once instead of as a missing window two minutes later.
            if (auto ended = endedUnexpectedly())
                return ended;
            if ((window_ = x_.mainWindowOf(process_->processId())))
                break;
            pause(100);
        }
        if (!window_)
            return Failure{QStringLiteral("noWindow"), QStringLiteral("no window within %1 s").arg(kStartMs / 1000),
                           stacksOfProcess(process_->processId())};
        // A window can be on the display before its event loop runs. The ping shows that it takes
        // events before any input is sent.
        if (auto frozen = check())
            return frozen;
        if (keepClipboardFull_) {
            // What the program copied went with it: a Ctrl+V finds text all the same.
            for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection})
                QGuiApplication::clipboard()->setText(clipText(Clip::text, 200, quint64(starts_)), mode);
        }
        // The keyring decides, not the window: after a restart the credential is normally still
        // there and the form is skipped.
        if (!signedIn())
            return signIn();
        return std::nullopt;
    }

    // Sends one action and reports whether the program outlived it. Places are given in
    // thousandths of the window, so that an action fits whatever size earlier resizes left.
    std::optional<Failure> perform(const Action& a)
    {
        if (auto ended = endedUnexpectedly())
            return ended;
        // Read afresh for each action, since a resize or the program itself may have changed it.
        const std::optional<QRect> area = x_.geometry(*window_);
        if (!area)
            return Failure{QStringLiteral("gone"), QStringLiteral("the window went away"), {}};
        const auto at = [&](int x, int y) {
            // For a window 1200 wide at x 100, an x of 500 gives 100 + 1200 * 500 / 1000 = 700.
            // Multiplying first keeps the division from rounding to 0.
            return QStringList{QString::number(area->x() + area->width() * x / 1000),
                               QString::number(area->y() + area->height() * y / 1000)};
        };
        switch (a.kind) {
        case Kind::click:
        case Kind::doubleClick:
        case Kind::rightClick:
            // With --sync the click waits for the pointer to arrive, or it could land at the old
            // place. X numbers the buttons 1 for left, 2 for middle and 3 for right.
            xdotool(QStringList{QStringLiteral("mousemove"), QStringLiteral("--sync")} + at(a.x, a.y) +
                    QStringList{QStringLiteral("click"), QStringLiteral("--repeat"),
                                a.kind == Kind::doubleClick ? QStringLiteral("2") : QStringLiteral("1"),
                                a.kind == Kind::rightClick ? QStringLiteral("3") : QStringLiteral("1")});
            break;
        case Kind::key:
            xdotool({QStringLiteral("key"), a.keys});
            break;
        case Kind::type:
            // The double dash ends the options, so text that begins with a dash is typed and not
            // read as one.
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("4"), QStringLiteral("--"), a.text});
            break;
        case Kind::paste:
            // The contents must be in place before the paste is sent, because the program asks for
            // them as soon as it sees the key or click.
            holdClipboard(a);
            if (a.middle)
                xdotool(QStringList{QStringLiteral("mousemove"), QStringLiteral("--sync")} + at(a.x, a.y) +
                        QStringList{QStringLiteral("click"), QStringLiteral("2")});
            else
                xdotool({QStringLiteral("key"), QStringLiteral("ctrl+v")});
            break;
        case Kind::resize:
            x_.resize(*window_, a.width, a.height);
            break;
        case Kind::wait:
            pause(a.ms);
            break;
        // Restart and check return straight away because they look at the process and window
        // themselves.
        case Kind::restart:
            return restart(a);
        case Kind::check:
            return check();
        }
        // Gives the program a moment to react and the driver's event loop a turn to serve the
        // clipboard. A crash that shows within it is reported with the action that was just sent.
        pause(40);
        return endedUnexpectedly();
    }

    // The end of a run: the program is closed as a user closes it.
    std::optional<Failure> finish()
    {
        // A program that died after the last action is reported as that, not as a close that
        // failed.
        if (auto ended = endedUnexpectedly())
            return ended;
        return close();
    }

    QString programLog() const { return folder_ + QStringLiteral("/program.log"); }
    int starts() const { return starts_; }

private:
    // Returns nothing while the program runs, and also when there is no process, as after a
    // regular close. Otherwise it gathers the core's stacks and the last output. An exit with code
    // 0 counts as a failure too, since nobody asked the program to end.
    std::optional<Failure> endedUnexpectedly()
    {
        if (!process_ || process_->state() != QProcess::NotRunning)
            return std::nullopt;
        const bool crashed = process_->exitStatus() == QProcess::CrashExit;
        Failure f{crashed ? QStringLiteral("crash") : QStringLiteral("exit"),
                  QStringLiteral("the program ended by itself (%1 %2)")
                      .arg(crashed ? QStringLiteral("signal/crash") : QStringLiteral("exit code"))
                      .arg(process_->exitCode()),
                  {}};
        const QDir run(folder_ + QStringLiteral("/run"));
        // Sorted newest first, so the stacks come from the latest dump. With no dump in the folder
        // the stack stays empty.
        const QStringList cores = run.entryList({QStringLiteral("core*")}, QDir::Files, QDir::Time);
        if (!cores.isEmpty()) {
            f.stack = stacksOfCore(program_, run.filePath(cores.first()));
            for (const QString& core : cores)
                QFile::remove(run.filePath(core)); // hundreds of MB each
        }
        // The cause stays on the first line, because drive shows just that line on stderr and
        // leaves the rest to the log.
        f.detail += QStringLiteral("\nlast lines of its output:\n") + tail(programLog(), 40);
        return f;
    }

    // Tells a program that is alive from one that merely runs: it must still have its main window,
    // and that window must answer a ping.
    std::optional<Failure> check()
    {
        if (auto ended = endedUnexpectedly())
            return ended;
        const std::optional<xcb_window_t> now = x_.mainWindowOf(process_->processId());
        if (!now)
            return Failure{QStringLiteral("gone"), QStringLiteral("the program runs but shows no window"),
                           stacksOfProcess(process_->processId())};
        // The program may have made its window anew, and later actions must go to the present one.
        window_ = now;
        QElapsedTimer clock;
        clock.start();
        // The callback keeps the driver's events going during the wait. Without it, a program that
        // is waiting for clipboard contents held by the driver would be taken for a frozen one.
        if (x_.ping(*window_, kAnswerMs, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 2); })) {
            // Slow, not frozen: noted, as a user would notice it.
            if (clock.elapsed() >= kSlowAnswerMs)
                say(QStringLiteral("the window answered after %1 ms").arg(clock.elapsed()));
            return std::nullopt;
        }
        // Frozen: read the stacks while it is stuck, then see whether it comes back.
        Failure f{QStringLiteral("freeze"), {}, stacksOfProcess(process_->processId())};
        // The outcome is a freeze either way, and the second wait only settles the wording. The
        // clock still runs from the first ping, so 20 s of waiting, 15 s of gdb and 5 s more are
        // reported as 40 s.
        const bool back = x_.ping(*window_, 120000, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 2); });
        f.detail = back ? QStringLiteral("the window did not answer for %1 s").arg(clock.elapsed() / 1000)
                        : QStringLiteral("the window has not answered for %1 s").arg(clock.elapsed() / 1000);
        return f;
    }

    // Looks in the keyring for an access credential. A search that fails or times out leaves no
    // match in the text and so counts as not signed in.
    bool signedIn()
    {
        QString out;
        runTool(QStringLiteral("secret-tool"),
                {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("xdg:schema"),
                 QStringLiteral("org.quillory.Credential")},
                30000, &out);
        return out.contains(QStringLiteral(".access."));
    }

    // The sign-in form stands in the middle of the window: the key's field,
    // then (by Tab) the show-key button, the consent box and the button.
    std::optional<Failure> signIn()
    {
        const QRect area = x_.geometry(*window_).value_or(QRect());
        // Typed keys go to the window that has the focus, and without a window manager nobody else
        // gives it.
        x_.focus(*window_);
        // The field is found by its distance from the middle: a 1000 by 700 window at the origin
        // has its centre at 499, 349, so the click goes to 499, 304. A form laid out differently
        // needs another offset.
        const QPoint field = area.center() + QPoint(0, -45);
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(field.x()),
                 QString::number(field.y()), QStringLiteral("click"), QStringLiteral("1")});
        pause(300);
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("4"), QStringLiteral("--"),
                 qEnvironmentVariable("QUILLORY_KEY")});
        // Two Tabs reach the consent box, space ticks it, and one more Tab reaches the button. A
        // control added in between would shift these keys onto the wrong one.
        xdotool({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space"),
                 QStringLiteral("Tab"), QStringLiteral("Return")});
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            if (auto ended = endedUnexpectedly())
                return ended;
            // Success is read from the keyring, so it means that the program has stored the
            // credential, not just that the form has gone.
            if (signedIn())
                return std::nullopt;
            pause(250);
        }
        return Failure{QStringLiteral("signIn"), QStringLiteral("the key was not taken within 60 s"), {}};
    }

    // What else the program shows: dialogs and menus, by their titles.
    QString otherWindows()
    {
        QStringList others;
        for (const XLink::Shown& w : x_.windowsOf(process_->processId()))
            if (!window_ || w.window != *window_)
                others << (w.popup ? QStringLiteral("popup") : QStringLiteral("window \"%1\"").arg(w.title));
        return others.join(QStringLiteral(", "));
    }

    // As a hurried user closes it: menus and dialogs dismissed with Escape
    // (the chat itself never sees it), then the window's close.
    std::optional<Failure> close()
    {
        // One Escape may dismiss just the topmost menu or dialog, so up to four are sent, and none
        // when nothing is open.
        for (int i = 0; i < 4 && !otherWindows().isEmpty(); ++i) {
            // Without a window manager a dialog has the keys only once it is given them.
            for (const XLink::Shown& w : x_.windowsOf(process_->processId()))
                if (!w.popup && w.window != *window_)
                    x_.focus(w.window);
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            pause(200);
        }
        // The loop above may have given the focus to a dialog.
        x_.focus(*window_);
        QElapsedTimer clock;
        clock.start();
        // Kept for the report: what was open before the close can explain why the program did not
        // end.
        const QString before = otherWindows();
        x_.close(*window_);
        QString asked;
        while (process_->state() != QProcess::NotRunning && clock.elapsed() < kCloseMs) {
            pause(50);
            // After two seconds a window still open may be a question the program asks before it
            // ends. The first non-empty answer is kept, even if that window goes away later.
            if (asked.isEmpty() && clock.elapsed() > 2000)
                asked = otherWindows();
        }
        if (process_->state() != QProcess::NotRunning) {
            // The stacks must be read before the kill below. The two lists are put in by a single
            // arg call, so a percent sign and digit in a window title is not taken for a
            // placeholder.
            Failure f{QStringLiteral("slowClose"),
                      QStringLiteral("still running %1 s after the close; shown before it: [%2]; after it: [%3]")
                          .arg(kCloseMs / 1000)
                          .arg(before, asked),
                      stacksOfProcess(process_->processId())};
            process_->kill();
            process_->waitForFinished(10000);
            return f;
        }
        if (process_->exitStatus() == QProcess::CrashExit || process_->exitCode() != 0) {
            // The process has ended by now, so this holds a value and may be dereferenced. It is
            // used for its stacks and output, and the name then tells that the end came during a
            // close.
            auto f = endedUnexpectedly();
            f->what = QStringLiteral("closeFailed");
            return f;
        }
        say(QStringLiteral("closed in %1 ms").arg(clock.elapsed()));
        // Without a process endedUnexpectedly finds nothing to report, so a regular close is not
        // taken for a crash later.
        process_.reset();
        return std::nullopt;
    }

    // Closes the program and starts it again over the same folder. When the action has text, it is
    // typed first and sent with Return, and a.ms sets how soon afterwards the close comes.
    std::optional<Failure> restart(const Action& a)
    {
        if (!a.text.isEmpty()) {
            xdotool({QStringLiteral("key"), QStringLiteral("Escape"), QStringLiteral("ctrl+k")});
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("4"), QStringLiteral("--"),
                     a.text + QLatin1Char('\n')});
        }
        pause(a.ms);
        if (auto failed = close())
            return failed;
        // Start goes through the ping and the sign-in test again, so a restart holds only if the
        // program is usable afterwards.
        return start();
    }

    // Puts the clipboard into the state the action names. Cleared leaves no owner, ownerGone
    // leaves one that has ended, and the other cases make the driver the owner, which must then
    // keep its event loop running to hand out the contents.
    void holdClipboard(const Action& a)
    {
        const QClipboard::Mode mode = a.middle ? QClipboard::Selection : QClipboard::Clipboard;
        QClipboard* clipboard = QGuiApplication::clipboard();
        auto* data = new QMimeData;
        switch (a.clip) {
        case Clip::cleared:
            // Taken and let go: no one owns it then.
            clipboard->setText(QStringLiteral("x"), mode);
            // The driver has to have taken the clipboard before it can let it go, so the event
            // loop gets a turn in between.
            pause(20);
            clipboard->clear(mode);
            // setMimeData takes ownership of the object. This case and the next do not get that
            // far, so they delete it themselves.
            delete data;
            pause(20);
            return;
        case Clip::ownerGone:
            delete data;
            // A second copy of this driver takes the clipboard and ends. The mode word must match
            // the one ownClipboard compares with.
            runTool(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--own-clipboard"), a.middle ? QStringLiteral("selection") : QStringLiteral("clipboard")},
                    30000);
            return;
        // The empty data is still set below, so there is an owner that offers nothing, unlike the
        // cleared case.
        case Clip::noFormats:
            break;
        case Clip::image: {
            QImage picture(64, 48, QImage::Format_RGB32);
            // The low bits of content become the colour and the top byte is made opaque: 0x123456
            // gives 0xFF123456.
            picture.fill(QColor::fromRgb(quint32(a.content) | 0xFF000000u));
            data->setImageData(picture);
            break;
        }
        case Clip::urls:
            data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/contratto.pdf")),
                           QUrl(QStringLiteral("https://example.com/fattura.pdf"))});
            break;
        case Clip::text:
        case Clip::scripts:
            // The log needs just the clip, length and seed, because clipText makes the same text
            // from them in a replay.
            data->setText(clipText(a.clip, a.length, a.content));
            break;
        }
        clipboard->setMimeData(data, mode);
        QElapsedTimer clock;
        clock.start();
        // A paste sent too early would read the previous owner's contents. After 5 s the action
        // goes on regardless.
        while (!(a.middle ? clipboard->ownsSelection() : clipboard->ownsClipboard()) && clock.elapsed() < 5000)
            pause(10);
    }

    QString program_;
    QString folder_;
    bool keepClipboardFull_ = false;
    XLink x_;
    std::unique_ptr<QProcess> process_;
    // Set by start and renewed by check. It keeps the old id after a close until the next start
    // finds a window.
    std::optional<xcb_window_t> window_;
    int starts_ = 0;
};

QJsonObject failureJson(const Failure& f)
{
    return {{QStringLiteral("result"), f.what}, {QStringLiteral("detail"), f.detail}, {QStringLiteral("stack"), f.stack}};
}

// One run: from a seed for `seconds`, or the actions of a log. True when the
// program held.
bool drive(const QString& program, const QString& logs, std::optional<quint64> seed, Avoid avoid, int seconds,
           const QString& replay)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString name = seed ? QStringLiteral("seed-%1-%2").arg(*seed).arg(stamp) : QStringLiteral("replay-%1").arg(stamp);
    const QString folder = QDir(logs).filePath(name);
    QDir().mkpath(folder);
    RunLog log(folder + QStringLiteral("/actions.jsonl"));

    std::vector<Action> replayed;
    if (!replay.isEmpty()) {
        QFile in(replay);
        if (!in.open(QIODevice::ReadOnly)) {
            say(QStringLiteral("cannot read %1").arg(replay));
            return false;
        }
        // A line cut short by a crash of the driver itself is left out.
        for (const QByteArray& line : in.readAll().split('\n')) {
            // Blank lines do not parse to an object and are skipped. The header and the result
            // have no action field.
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            if (std::optional<Action> a = doc.isObject() ? Action::fromJson(doc.object()) : std::nullopt)
                replayed.push_back(*a);
        }
        say(QStringLiteral("replaying %1 actions of %2").arg(replayed.size()).arg(replay));
    }
    // Written before the program starts, so that a start that fails has its settings on record
    // too.
    log.write({{QStringLiteral("program"), program},
               {QStringLiteral("seed"), seed ? QString::number(*seed) : QString()},
               {QStringLiteral("replayOf"), replay},
               {QStringLiteral("avoidEmptyPastes"), avoid.emptyPastes},
               {QStringLiteral("noRestarts"), avoid.restarts},
               {QStringLiteral("seconds"), seconds}});

    Session session(program, folder, avoid.emptyPastes);
    std::optional<Failure> failure = session.start();
    // In a replay nothing is drawn from this plan, so its seed of 0 has no effect.
    Plan plan(seed.value_or(0), avoid);
    // Started after the first start and sign-in, which therefore do not use up the run's seconds.
    // Later restarts do.
    QElapsedTimer clock;
    clock.start();
    std::size_t done = 0;
    int checks = 0;
    while (!failure) {
        Action a;
        if (!replay.isEmpty()) {
            if (done >= replayed.size())
                break;
            a = replayed[done];
        } else {
            // Looked at between actions, so the last one may run past the limit.
            if (clock.elapsed() >= qint64(seconds) * 1000)
                break;
            a = plan.next();
        }
        QJsonObject line = a.toJson();
        // The time is there for whoever reads the log. A replay follows the order of the lines and
        // does not wait for these moments.
        line[QStringLiteral("t")] = clock.elapsed();
        log.write(line);
        failure = session.perform(a);
        ++done;
        if (a.kind == Kind::check)
            ++checks;
    }
    // Finish closes the program properly. After a failure it is skipped, and the session's
    // destructor ends whatever still runs.
    if (!failure)
        failure = session.finish();
    if (failure) {
        log.write(failureJson(*failure));
        say(QStringLiteral("%1 after %2 actions (%3 s, %4 starts): %5").arg(failure->what).arg(done).arg(clock.elapsed() / 1000)
                .arg(session.starts()).arg(failure->detail.section(QLatin1Char('\n'), 0, 0)));
        say(QStringLiteral("its actions, output and stacks: %1 (replay with --replay %2)").arg(folder, log.path()));
        return false;
    }
    log.write({{QStringLiteral("result"), QStringLiteral("held")}});
    say(QStringLiteral("held: %1 actions, %2 checks, %3 starts in %4 s").arg(done).arg(checks).arg(session.starts())
            .arg(clock.elapsed() / 1000));
    // By now finish has closed the program, so nothing writes there any more. A failed run returns
    // earlier and keeps its folder.
    QDir(folder).removeRecursively();
    return true;
}

// The other half of the ownerGone paste: it runs in the second copy that holdClipboard starts, and
// ends the process itself instead of returning.
int ownClipboard(const QString& mode)
{
    // Takes the clipboard and ends: the program then pastes from an owner
    // that has gone.
    QClipboard::Mode m = mode == QLatin1String("selection") ? QClipboard::Selection : QClipboard::Clipboard;
    QGuiApplication::clipboard()->setText(QStringLiteral("copiato da un programma che è già chiuso"), m);
    QElapsedTimer clock;
    clock.start();
    while (!(m == QClipboard::Selection ? QGuiApplication::clipboard()->ownsSelection()
                                        : QGuiApplication::clipboard()->ownsClipboard()) &&
           clock.elapsed() < 5000)
        pause(10);
    std::_Exit(0); // no hand-over of the contents at exit
}

} // namespace
} // namespace hurried

int main(int argc, char** argv)
{
    // Qt picks its platform when the application object is made, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.addHelpOption();
    const QCommandLineOption program(QStringLiteral("program"), QStringLiteral("The program to drive."), QStringLiteral("path"));
    const QCommandLineOption logs(QStringLiteral("logs"), QStringLiteral("Where failed runs are kept."), QStringLiteral("folder"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("How long to drive, in all."), QStringLiteral("n"),
                                     QStringLiteral("90"));
    const QCommandLineOption seeds(QStringLiteral("seed"), QStringLiteral("A seed (repeatable)."), QStringLiteral("n"));
    const QCommandLineOption replay(QStringLiteral("replay"), QStringLiteral("Replays the actions of a log."), QStringLiteral("log"));
    const QCommandLineOption keepGoing(QStringLiteral("keep-going"), QStringLiteral("After a failure, go on with the next seed."));
    const QCommandLineOption avoidEmpty(QStringLiteral("avoid-empty-pastes"),
                                        QStringLiteral("Paste only clipboards that hold text."));
    const QCommandLineOption noRestarts(QStringLiteral("no-restarts"), QStringLiteral("Never close and start again."));
    const QCommandLineOption own(QStringLiteral("own-clipboard"), QStringLiteral("(internal)"), QStringLiteral("mode"));
    args.addOptions({program, logs, seconds, seeds, replay, keepGoing, avoidEmpty, noRestarts, own});
    args.process(app);
    // Handled before the check for --program and --logs, since the copy started for the clipboard
    // is given neither.
    if (args.isSet(own))
        return hurried::ownClipboard(args.value(own));
    if (!args.isSet(program) || !args.isSet(logs)) {
        hurried::say(QStringLiteral("--program and --logs are needed"));
        return 2;
    }
    const hurried::Avoid avoid{args.isSet(avoidEmpty), args.isSet(noRestarts)};
    // Flags are not taken from the log's header. A run made with --avoid-empty-pastes needs it
    // again here, or start does not fill the clipboard as it did then.
    if (args.isSet(replay))
        return hurried::drive(args.value(program), args.value(logs), std::nullopt, avoid, 0, args.value(replay)) ? 0 : 1;

    QList<quint64> list;
    for (const QString& s : args.values(seeds))
        list << s.toULongLong();
    if (list.isEmpty())
        list << 1;
    const qint64 budgetMs = args.value(seconds).toLongLong() * 1000;
    QElapsedTimer total;
    total.start();
    bool allHeld = true;
    // The time is shared by the seeds; past the last seed the next ones follow it.
    for (qsizetype i = 0; total.elapsed() < budgetMs; ++i) {
        // With seeds 5 and 9, the third run gets 9 + (2 - 2 + 1) = 10 and the fourth 11. Time for
        // these is left when earlier runs end early.
        const quint64 seed = i < list.size() ? list[i] : list.back() + quint64(i - list.size() + 1);
        const qsizetype left = std::max<qsizetype>(1, list.size() - i);
        // Divides what is left among the seeds still to come: of 90 s, the first of two gets 45,
        // and if it took 50 in all the second gets 40. Past the list a seed gets all that is left.
        // The floor of 20 s means the last run can exceed the total.
        const int share = int(std::max<qint64>(20000, (budgetMs - total.elapsed()) / (i < list.size() ? left : 1)) / 1000);
        hurried::say(QStringLiteral("seed %1 for %2 s").arg(seed).arg(share));
        const bool held = hurried::drive(args.value(program), args.value(logs), seed, avoid, share, QString());
        allHeld = allHeld && held;
        // Under --keep-going the later seeds still run, but allHeld remembers the failure and the
        // exit code is 1.
        if (!held && !args.isSet(keepGoing))
            break;
    }
    return allHeld ? 0 : 1;
}
