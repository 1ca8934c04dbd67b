/*
 * Stands in for the engine in tests and writes what the window asks of it into a shared
 * EngineRecord. The factory copies its arguments into the record and then, if the record allows
 * it, makes a controller. The controller and the channel it opens append to one calls list, so a
 * test can check their order relative to each other. Shared ownership keeps the record readable
 * after both are gone. A test sets createController and withView before the factory runs, while
 * consumed is looked up at each message.
 */
#include "recording_view_controller.h"

namespace quillory::test {

namespace {

class RecordingChannel final : public runner::ApplicationChannel {
public:
    explicit RecordingChannel(std::shared_ptr<EngineRecord> record) : record_(std::move(record)) {}
    ~RecordingChannel() override { record_->calls.push_back("channel closed"); }

    void postVisible(const char* reason) override { record_->calls.push_back(std::string("visible ") + reason); }

private:
    std::shared_ptr<EngineRecord> record_;
};

class RecordingViewController final : public runner::ViewController {
public:
    RecordingViewController(std::shared_ptr<EngineRecord> record, HWND parent) : record_(std::move(record))
    {
        // With withView false the controller still exists, but viewWindow() gives null.
        if (record_->withView)
            view_ = CreateWindowExW(0, L"STATIC", L"view", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
        record_->view = view_;
    }

    ~RecordingViewController() override
    {
        if (view_)
            DestroyWindow(view_);
        record_->view = nullptr;
        // The record outlives the controller, so the callback is dropped here along with whatever
        // it captured.
        record_->nextFrame = nullptr;
        record_->calls.push_back("controller destroyed");
    }

    bool hasEngine() const override { return true; }
    HWND viewWindow() const override { return view_; }
    void registerPlugin(const char* registrarName) override
    {
        record_->calls.push_back(std::string("plugin ") + registrarName);
    }
    std::unique_ptr<runner::ApplicationChannel> openApplicationChannel() override
    {
        record_->calls.push_back("channel opened");
        return std::make_unique<RecordingChannel>(record_);
    }
    void setNextFrameCallback(std::function<void()> callback) override
    {
        record_->calls.push_back("next frame callback");
        // Only kept, not run: the test decides when the frame comes by calling nextFrame from the
        // record.
        record_->nextFrame = std::move(callback);
    }
    void forceRedraw() override { record_->calls.push_back("redraw"); }
    std::optional<LRESULT> handleTopLevelWindowMessage(HWND, UINT message, WPARAM, LPARAM) override
    {
        // An empty optional means not consumed, which differs from a consumed message whose result
        // is 0.
        if (!record_->consumed.count(message))
            return std::nullopt;
        record_->calls.push_back("engine consumed " + std::to_string(message));
        return record_->consumedResult;
    }
    void reloadSystemFonts() override { record_->calls.push_back("reload fonts"); }

private:
    std::shared_ptr<EngineRecord> record_;
    HWND view_ = nullptr;
};

} // namespace

runner::ViewControllerFactory recordingViewControllers(std::shared_ptr<EngineRecord> record)
{
    return [record](const runner::EngineProject& project, HWND parent, int width,
                    int height) -> std::unique_ptr<runner::ViewController> {
        // Recorded before the createController check, so a refused creation still shows its
        // arguments.
        record->width = width;
        record->height = height;
        record->assetsPath = project.assetsPath;
        record->icuDataPath = project.icuDataPath;
        record->appLibraryPath = project.appLibraryPath;
        record->argumentCount = project.entrypointArguments.size();
        if (!record->createController)
            return nullptr;
        return std::make_unique<RecordingViewController>(record, parent);
    };
}

} // namespace quillory::test
