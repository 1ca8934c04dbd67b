#include "engine_window.h"

#include "credential_vault.h"
#include "window_channel_host.h"
#include "window_events.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace quillory::runner {

namespace {

// Diagnostics for tests and benchmarks only, switched on by the environment:
// a line on standard error when the first frame is shown, and closing the
// window right after it (as the close button would).
constexpr const char* reportFirstFrameVariable = "QUILLORY_DIAG_FIRST_FRAME";
constexpr const char* closeAfterFirstFrameVariable = "QUILLORY_DIAG_CLOSE_AFTER_FIRST_FRAME";
// And a line with the longest time the interface thread answered no timer
// within the 10 s after the first frame.
constexpr const char* reportStallsVariable = "QUILLORY_DIAG_STALLS";
constexpr int stallWindowMs = 10000;
constexpr int stallTickMs = 4;

// Ticks on the interface thread and keeps the longest gap between two ticks,
// less the tick itself: how long the thread was busy with something else.
void watchStalls(QObject* owner)
{
    auto* ticks = new QTimer(owner);
    ticks->setTimerType(Qt::PreciseTimer);
    ticks->setInterval(stallTickMs);
    auto since = std::make_shared<QElapsedTimer>();
    auto last = std::make_shared<qint64>(0);
    auto longest = std::make_shared<qint64>(0);
    since->start();
    QObject::connect(ticks, &QTimer::timeout, owner, [=]() {
        const qint64 now = since->elapsed();
        *longest = std::max(*longest, now - *last - stallTickMs);
        *last = now;
        if (now < stallWindowMs)
            return;
        ticks->stop();
        ticks->deleteLater();
        std::fprintf(stderr, "quillory: longest stall %lld ms in the %d s after the first frame\n",
                     static_cast<long long>(*longest), stallWindowMs / 1000);
        std::fflush(stderr);
    });
    ticks->start();
}

QString residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return QString::fromLatin1(line.mid(6).trimmed().split(' ').value(0));
    }
    return QStringLiteral("?");
}

} // namespace

EngineWindow::EngineWindow(engine::EngineProject project, QElapsedTimer sinceStart)
    : project_(std::move(project)), sinceStart_(sinceStart)
{
    setObjectName(QStringLiteral("QuilloryWindow"));
    setWindowTitle(QStringLiteral("Quillory"));
    setMinimumSize(minimumWidth, minimumHeight);
    resize(width, height);
    move(originX, originY);
}

EngineWindow::~EngineWindow() { stopEngine(); }

bool EngineWindow::start(QString* error)
{
    engine_ = engine::Engine::create(project_, error);
    if (!engine_)
        return false;

    namespace names = engine::plugin_names;
    for (const char* plugin : {names::fileDrop, names::fileDialog, names::pdfRaster, names::pdfView, names::linkLauncher})
        engine_->plugins().registerPlugin(QString::fromLatin1(plugin));

    channel_ = std::make_unique<WindowChannelHost>(engine_->messenger(), makeSystemCredentialVault());
    events_ = std::make_unique<WindowEvents>([this](const QString& reason) { postWindowEvent(reason); });

    QWidget* view = engine_->view();
    view->setParent(this);
    view->setGeometry(rect());
    view->show();
    setFocusProxy(view);

    engine_->setCloseHandler([this]() { closeForGood(); });
    engine_->setNextFrameCallback([this]() { reveal(); });
    if (!engine_->run(error))
        return false;
    // A frame follows even if the application drew before the callback was set.
    engine_->forceRedraw();
    return true;
}

void EngineWindow::closeForGood()
{
    if (closing_)
        return;
    closing_ = true;
    close();
    // The application agreed, so the program ends: closing the window alone
    // ends the event loop only when it was shown and no other top-level
    // window of the application or of Qt is still up.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void EngineWindow::stop()
{
    if (closing_)
        return;
    // Armed before asking: the question may hold the loop of this turn.
    // Precise: a timer of seconds is coarse by default and may fire up to
    // 5% early, cutting the application's grace short.
    QTimer::singleShot(stopGraceMs, Qt::PreciseTimer, this, [this]() {
        if (!closing_)
            std::fprintf(stderr, "quillory: the application did not close within %d ms of a stop request; ending\n",
                         stopGraceMs);
        closeForGood();
    });
    if (engine_)
        engine_->requestClose();
    else
        closeForGood();
}

void EngineWindow::reveal()
{
    // A first frame that comes after the application agreed to close shows nothing.
    if (closing_)
        return;
    showNormal();
    if (qEnvironmentVariableIsSet(reportFirstFrameVariable)) {
        std::fprintf(stderr, "quillory: first frame after %lld ms, resident %s kB\n",
                     static_cast<long long>(sinceStart_.elapsed()), residentKilobytes().toLatin1().constData());
        std::fflush(stderr);
    }
    if (qEnvironmentVariableIsSet(reportStallsVariable) && !stallsWatched_) {
        stallsWatched_ = true;
        watchStalls(this);
    }
    if (qEnvironmentVariableIsSet(closeAfterFirstFrameVariable))
        QTimer::singleShot(0, this, [this]() {
            if (engine_)
                engine_->requestClose();
        });
}

void EngineWindow::postWindowEvent(const QString& reason)
{
    if (!engine_ || !channel_ || isMinimized() || !isVisible())
        return;
    engine_->forceRedraw();
    channel_->postVisible(reason);
}

void EngineWindow::closeEvent(QCloseEvent* event)
{
    if (!closing_ && engine_) {
        // The application decides; the engine closes us through the close handler.
        event->ignore();
        engine_->requestClose();
        return;
    }
    event->accept();
}

void EngineWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (engine_ && engine_->view())
        engine_->view()->setGeometry(rect());
}

void EngineWindow::stopEngine()
{
    // Events and calls stop before the engine and the application's widgets go.
    events_.reset();
    channel_.reset();
    engine_.reset();
}

} // namespace quillory::runner
