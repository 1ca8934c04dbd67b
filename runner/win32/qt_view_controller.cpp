#include "win32/qt_view_controller.h"

#include "credential_vault.h"
#include "engine/engine.h"
#include "window_channel_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace quillory::runner {

namespace {

// The project's paths are relative to the program's folder, never to the
// working folder the program was started in.
QString besideProgram(const std::wstring& relative)
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QDir::fromNativeSeparators(QString::fromStdWString(relative)));
}

class QtApplicationChannel final : public ApplicationChannel {
public:
    explicit QtApplicationChannel(std::shared_ptr<engine::BinaryMessenger> messenger)
        // The Windows vault answers at once: each call is answered before
        // the handler returns, on the interface thread.
        : host_(std::move(messenger), makeSystemCredentialVault(), WindowChannelHost::Execution::Inline)
    {
    }

    void postVisible(const char* reason) override { host_.postVisible(QString::fromLatin1(reason)); }

private:
    WindowChannelHost host_;
};

class QtViewController final : public ViewController {
public:
    QtViewController(std::unique_ptr<engine::Engine> engine, HWND parent) : engine_(std::move(engine))
    {
        QWidget* view = engine_->view();
        // The view becomes a native child of the runner's window; Qt then
        // sizes it from the window messages the runner's MoveWindow causes.
        view->setAttribute(Qt::WA_NativeWindow);
        view->winId();
        container_ = QWindow::fromWinId(reinterpret_cast<WId>(parent));
        view->windowHandle()->setParent(container_);
        view->show();
        // The application agreed to close: the window goes, and with it the
        // message loop.
        engine_->setCloseHandler([parent]() { DestroyWindow(parent); });
    }

    ~QtViewController() override
    {
        // The engine deletes the view (and the application's widgets) first.
        engine_.reset();
        delete container_;
    }

    bool hasEngine() const override { return engine_ != nullptr; }

    HWND viewWindow() const override
    {
        QWidget* view = engine_ ? engine_->view() : nullptr;
        return view ? reinterpret_cast<HWND>(view->winId()) : nullptr;
    }

    void registerPlugin(const char* registrarName) override
    {
        engine_->plugins().registerPlugin(QString::fromLatin1(registrarName));
    }

    std::unique_ptr<ApplicationChannel> openApplicationChannel() override
    {
        return std::make_unique<QtApplicationChannel>(engine_->messenger());
    }

    void setNextFrameCallback(std::function<void()> callback) override
    {
        engine_->setNextFrameCallback(std::move(callback));
    }

    void forceRedraw() override { engine_->forceRedraw(); }

    std::optional<LRESULT> handleTopLevelWindowMessage(HWND, UINT message, WPARAM, LPARAM) override
    {
        // The close button asks the application first (it may have unsaved
        // work); the close handler destroys the window once it agrees.
        if (message == WM_CLOSE) {
            engine_->requestClose();
            return 0;
        }
        return std::nullopt;
    }

    void reloadSystemFonts() override
    {
        // Qt re-reads the installed fonts when its own window hears of the change.
        if (HWND view = viewWindow())
            SendMessageW(view, WM_FONTCHANGE, 0, 0);
    }

private:
    std::unique_ptr<engine::Engine> engine_;
    QWindow* container_ = nullptr;
};

} // namespace

std::unique_ptr<ViewController> createQtViewController(const EngineProject& project, HWND parent, int, int)
{
    engine::EngineProject engineProject;
    engineProject.assetsPath = besideProgram(project.assetsPath);
    engineProject.icuDataPath = besideProgram(project.icuDataPath);
    engineProject.appLibraryPath = besideProgram(project.appLibraryPath);
    engineProject.entryArguments = project.entrypointArguments;

    QString error;
    std::unique_ptr<engine::Engine> engine = engine::Engine::create(engineProject, &error);
    if (!engine) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return nullptr;
    }
    // The entry only starts the application: its channel calls arrive on a
    // later turn of the loop, after the window has opened the channel.
    if (!engine->run(&error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return nullptr;
    }
    return std::make_unique<QtViewController>(std::move(engine), parent);
}

} // namespace quillory::runner
