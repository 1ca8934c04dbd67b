#include "engine/engine.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QLayout>
#include <QLibrary>
#include <QMap>
#include <QPainter>
#include <QResizeEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <exception>
#include <queue>
#include <utility>

namespace quillory::engine {

namespace {

// The engine's view: the window's only child. The application's root view
// fills it.
class EngineView final : public QWidget {
public:
    void setRoot(QWidget* root)
    {
        root_ = root;
        if (root_) {
            setFocusProxy(root_);
            root_->setParent(this);
            root_->setGeometry(rect());
            root_->show();
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (root_)
            root_->setGeometry(rect());
    }

private:
    QPointer<QWidget> root_;
};

// Visits top and the widgets inside it, parents first, children made by a
// visit included; `visit` says whether to go on into the widget's children.
template<typename Visit>
void forEachWidget(QWidget* top, Visit visit)
{
    std::queue<QPointer<QWidget>> pending;
    pending.push(top);
    while (!pending.empty()) {
        const QPointer<QWidget> w = pending.front();
        pending.pop();
        if (!w || !visit(w.data()) || !w)
            continue;
        for (QObject* child : w->children())
            if (child->isWidgetType())
                pending.push(static_cast<QWidget*>(child));
    }
}

// Layouts of a window that was never shown are not active yet; activate them
// parents first so that an offscreen frame has the sizes a shown one would.
void activateLayouts(QWidget* top)
{
    forEachWidget(top, [](QWidget* w) {
        w->ensurePolished();
        if (QLayout* layout = w->layout())
            layout->activate();
        return true;
    });
}

// The move and resize events a hidden widget still owes, sent as showing it
// would. True when any was sent. Explicitly hidden widgets and other windows
// wait for their own show.
bool sendPendingGeometry(QWidget* top)
{
    bool sent = false;
    forEachWidget(top, [top, &sent](QWidget* w) {
        if (w != top && (w->isWindow() || w->isHidden()))
            return false;
        const QPointer<QWidget> alive(w);
        if (w->testAttribute(Qt::WA_PendingMoveEvent)) {
            w->setAttribute(Qt::WA_PendingMoveEvent, false);
            QMoveEvent move(w->geometry().topLeft(), w->geometry().topLeft());
            QCoreApplication::sendEvent(w, &move);
            sent = true;
        }
        if (alive && w->testAttribute(Qt::WA_PendingResizeEvent)) {
            w->setAttribute(Qt::WA_PendingResizeEvent, false);
            QResizeEvent resize(w->size(), QSize());
            QCoreApplication::sendEvent(w, &resize);
            sent = true;
        }
        return !alive.isNull();
    });
    return sent;
}

// Brings a hidden window to the sizes it will have when shown. Qt's render
// of a hidden widget sends the move and resize events it still owes with
// the widget's updates switched off, and a widget made in such a handler (a
// list building its rows for its new size) inherits that and keeps it for
// good: shown, it never paints. Sent here first, with updates on, those
// events build everything before the render. The layout requests posted
// meanwhile (a scroll area's range and bars follow them) are handled too,
// so that the frame is laid out as the shown window will be.
void settleHidden(QWidget* top)
{
    // A few rounds settle any real tree; the bound keeps a layout that
    // never settles from holding up the frame.
    for (int round = 0; round < 8; ++round) {
        activateLayouts(top);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (!sendPendingGeometry(top))
            return;
    }
}

// Updates left off by a render: a widget whose updates are off although
// neither it nor its parent asked for that (Qt marks a widget switched off
// on purpose, and its children follow their parent).
void restoreUpdates(QWidget* top)
{
    forEachWidget(top, [top](QWidget* w) {
        if (w != top && w->isWindow())
            return false;
        if (w->updatesEnabled())
            return true;
        const QWidget* parent = w == top ? nullptr : w->parentWidget();
        if (w->testAttribute(Qt::WA_ForceUpdatesDisabled) || (parent && !parent->updatesEnabled()))
            return false;
        w->setUpdatesEnabled(true);
        return true;
    });
}

} // namespace

struct Engine::Impl final : public AppHost {
    EngineProject project;
    LocalMessengerPair messengers;
    PluginRegistry plugins{messengers.host()};
    QLibrary library;
    AppEntry entry = nullptr;
    bool ran = false;

    QObject context;
    QPointer<EngineView> view;
    QPointer<QWidget> root;
    std::unique_ptr<QObject> frameWatcher;
    bool layingOut = false;

    bool drawQueued = false;
    bool frameQueued = false;
    bool firstFrame = false;
    int firstFrameHolds = 0;
    std::vector<std::function<void()>> nextFrameCallbacks;
    std::vector<std::function<void()>> firstFrameCallbacks;
    QMap<int, std::function<void()>> frameListeners;
    int nextListenerId = 1;

    std::vector<std::function<void()>> shutdownCallbacks;

    std::function<void()> closeWindow;
    std::function<void(ExitAnswer)> exitRequestHandler;
    bool exitQuestionOpen = false;

    // ---- AppHost ----

    std::shared_ptr<BinaryMessenger> messenger() override { return messengers.app(); }

    void setRootView(QWidget* next) override
    {
        if (next == root)
            return;
        QWidget* previous = root;
        root = next;
        if (view)
            view->setRoot(next);
        delete previous;
        scheduleDraw();
    }

    QWidget* rootView() const override { return root; }

    void requestFrame() override { scheduleDraw(); }

    bool firstFrameDrawn() const override { return firstFrame; }

    void onFirstFrame(std::function<void()> callback) override
    {
        if (!callback)
            return;
        if (firstFrame)
            QTimer::singleShot(0, &context, std::move(callback));
        else
            firstFrameCallbacks.push_back(std::move(callback));
    }

    void deferFirstFrame() override
    {
        if (!firstFrame)
            ++firstFrameHolds;
    }

    void allowFirstFrame() override
    {
        if (firstFrame || firstFrameHolds == 0)
            return;
        if (--firstFrameHolds == 0)
            scheduleDraw();
    }

    bool firstFrameHeld() const { return !firstFrame && firstFrameHolds > 0; }

    int addFrameListener(std::function<void()> listener) override
    {
        const int id = nextListenerId++;
        frameListeners.insert(id, std::move(listener));
        return id;
    }

    void removeFrameListener(int id) override { frameListeners.remove(id); }

    void setExitRequestHandler(std::function<void(ExitAnswer)> handler) override
    {
        exitRequestHandler = std::move(handler);
    }

    void exitApplication(bool cancelable) override
    {
        if (cancelable) {
            requestClose();
            return;
        }
        QTimer::singleShot(0, &context, [this]() { closeNow(); });
    }

    QString assetsPath() const override { return project.assetsPath; }

    bool hasPlugin(const QString& name) const override { return plugins.contains(name); }

    // ---- frames ----

    void scheduleDraw()
    {
        if (drawQueued)
            return;
        drawQueued = true;
        QTimer::singleShot(0, &context, [this]() {
            drawQueued = false;
            draw();
        });
    }

    void draw()
    {
        if (!root || !view)
            return;
        if (view->isVisible()) {
            root->update();
            return;
        }
        if (firstFrameHeld())
            return; // drawn once the holds are released
        // Hidden: paint the view offscreen, as a first frame before the
        // window shows. The paint events it sends are seen by the frame watcher.
        // The picture itself is thrown away: the window paints anew once it
        // shows. A one-pixel target still sends every widget its paint event,
        // for the whole view, without a window-sized image to fill.
        QWidget* top = view->window();
        settleHidden(top);
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        view->render(&image, QPoint(), QRegion(view->rect()));
        restoreUpdates(top);
    }

    // The window is about to draw a frame on screen: the layouts asked for
    // run first. A layout request is a posted event, and one posted while
    // another ran (a scroll area's range, once its page's layout settled)
    // would reach the screen a frame late: the first frame of a view made
    // while the window was hidden or busy would show the old sizes, and the
    // next one move it.
    void beforeFrame(QObject* watched)
    {
        if (!view || layingOut)
            return;
        QWidget* top = view->window();
        if (watched != top && watched != static_cast<QObject*>(top->windowHandle()))
            return;
        layingOut = true;
        for (int round = 0; round < 3; ++round)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        layingOut = false;
    }

    // A widget of the root view painted; the frame is done once this turn of
    // the loop has finished painting.
    void painted()
    {
        if (frameQueued)
            return;
        frameQueued = true;
        QTimer::singleShot(0, &context, [this]() {
            frameQueued = false;
            frameDone();
        });
    }

    void frameDone()
    {
        if (!root)
            return;
        std::vector<std::function<void()>> callbacks;
        // A paint of the hidden view that came from elsewhere is no frame.
        if (firstFrameHeld())
            return;
        if (!firstFrame) {
            firstFrame = true;
            callbacks.swap(firstFrameCallbacks);
        }
        std::vector<std::function<void()>> next;
        next.swap(nextFrameCallbacks);
        for (auto& cb : next)
            callbacks.push_back(std::move(cb));
        for (const auto& listener : std::as_const(frameListeners))
            callbacks.push_back(listener);
        for (auto& cb : callbacks)
            cb();
    }

    void onShutdown(std::function<void()> callback) override
    {
        if (callback)
            shutdownCallbacks.push_back(std::move(callback));
    }

    // ---- closing ----

    void requestClose()
    {
        if (!exitRequestHandler) {
            // Nothing to ask: closes all the same on a later turn, as an
            // answer does. Closing at once would close the window from inside
            // its own close event, which Qt ignores.
            QTimer::singleShot(0, &context, [this]() { closeNow(); });
            return;
        }
        if (exitQuestionOpen)
            return;
        exitQuestionOpen = true;
        // The answer may come later, or never: an answer dropped unanswered
        // counts as "stay open" and lets the next close request ask again.
        struct Question {
            Impl* impl = nullptr;
            QPointer<QObject> guard;
            bool answered = false;
            ~Question()
            {
                if (!answered && guard)
                    impl->exitQuestionOpen = false;
            }
        };
        auto question = std::make_shared<Question>();
        question->impl = this;
        question->guard = &context;
        exitRequestHandler([question](bool exit) {
            if (!question->guard || question->answered)
                return;
            question->answered = true;
            Impl* impl = question->impl;
            impl->exitQuestionOpen = false;
            if (exit)
                QTimer::singleShot(0, &impl->context, [impl]() { impl->closeNow(); });
        });
    }

    void closeNow()
    {
        if (closeWindow)
            closeWindow();
    }
};

namespace {

// Sees every paint of the application, and every frame its windows are
// about to draw (a window exposed, or its update due).
class FrameWatcher final : public QObject {
public:
    FrameWatcher(std::function<void(QWidget*)> onPaint, std::function<void(QObject*)> beforeFrame)
        : onPaint_(std::move(onPaint)), beforeFrame_(std::move(beforeFrame))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Paint:
            if (watched->isWidgetType())
                onPaint_(static_cast<QWidget*>(watched));
            break;
        case QEvent::Expose:
        case QEvent::UpdateRequest: beforeFrame_(watched); break;
        default: break;
        }
        return false;
    }

private:
    std::function<void(QWidget*)> onPaint_;
    std::function<void(QObject*)> beforeFrame_;
};

} // namespace

EngineProject EngineProject::fromDataFolder(const QString& dataFolder, std::vector<std::string> arguments)
{
    const QDir data(dataFolder);
    EngineProject project;
    project.assetsPath = data.filePath(QStringLiteral("assets"));
    project.icuDataPath = data.filePath(QStringLiteral("icudtl.dat"));
#if defined(_WIN32)
    project.appLibraryPath = data.filePath(QStringLiteral("app.dll"));
#else
    project.appLibraryPath = data.filePath(QStringLiteral("libapp.so"));
#endif
    project.entryArguments = std::move(arguments);
    return project;
}

Engine::Engine() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<Engine> Engine::create(const EngineProject& project, QString* error)
{
    std::unique_ptr<Engine> engine(new Engine());
    Impl& d = *engine->impl_;
    d.project = project;
    if (project.entry) {
        d.entry = project.entry;
    } else {
        d.library.setFileName(project.appLibraryPath);
        if (!d.library.load()) {
            if (error)
                *error = QStringLiteral("Cannot load the application library %1: %2")
                             .arg(project.appLibraryPath, d.library.errorString());
            return nullptr;
        }
        d.entry = reinterpret_cast<AppEntry>(d.library.resolve(appEntryName));
        if (!d.entry) {
            if (error)
                *error = QStringLiteral("The application library %1 has no entry %2")
                             .arg(project.appLibraryPath, QString::fromLatin1(appEntryName));
            return nullptr;
        }
    }
    d.view = new EngineView;
    d.view->setObjectName(QStringLiteral("EngineView"));
    Impl* impl = &d;
    d.frameWatcher = std::make_unique<FrameWatcher>(
        [impl](QWidget* w) {
            if (impl->root && (w == impl->root || impl->root->isAncestorOf(w)))
                impl->painted();
        },
        [impl](QObject* watched) { impl->beforeFrame(watched); });
    qApp->installEventFilter(d.frameWatcher.get());
    return engine;
}

Engine::~Engine()
{
    // The application's widgets go first, while the messenger and the host
    // they may still use in their destructors exist.
    delete impl_->view.data();
    delete impl_->root.data();
    impl_->frameWatcher.reset();
    impl_->exitRequestHandler = {};
    impl_->frameListeners.clear();
    for (auto& callback : std::exchange(impl_->shutdownCallbacks, {}))
        callback();
}

std::shared_ptr<BinaryMessenger> Engine::messenger() const { return impl_->messengers.host(); }

PluginRegistry& Engine::plugins() { return impl_->plugins; }

QWidget* Engine::view() const { return impl_->view; }

bool Engine::run(QString* error)
{
    Impl& d = *impl_;
    if (d.ran) {
        if (error)
            *error = QStringLiteral("The application's entry has already run");
        return false;
    }
    d.ran = true;
    std::vector<const char*> argv;
    argv.reserve(d.project.entryArguments.size());
    for (const std::string& a : d.project.entryArguments)
        argv.push_back(a.c_str());
    int code = 0;
    try {
        code = d.entry(&d, static_cast<int>(argv.size()), argv.empty() ? nullptr : argv.data());
    } catch (const std::exception& e) {
        if (error)
            *error = QStringLiteral("The application's entry failed: %1").arg(QString::fromUtf8(e.what()));
        return false;
    }
    if (code != 0) {
        if (error)
            *error = QStringLiteral("The application's entry ended with code %1").arg(code);
        return false;
    }
    return true;
}

void Engine::setNextFrameCallback(std::function<void()> callback)
{
    if (callback)
        impl_->nextFrameCallbacks.push_back(std::move(callback));
}

void Engine::forceRedraw() { impl_->scheduleDraw(); }

bool Engine::firstFrameDrawn() const { return impl_->firstFrame; }

void Engine::setCloseHandler(std::function<void()> closeWindow) { impl_->closeWindow = std::move(closeWindow); }

void Engine::requestClose() { impl_->requestClose(); }

} // namespace quillory::engine
