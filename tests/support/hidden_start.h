#pragma once

// A view shown the way the program shows its window at a start: the view is
// the engine's root view, in a window that stays hidden until the engine has
// painted the first frame offscreen; only then does the window show. Views
// that learn their sizes in that hidden frame (a restart with a chat open)
// meet it here as they do in the program. Areas that use it link `engine`.
//
//   HiddenStart start(QSize(1280, 800));
//   ASSERT_TRUE(start.begin(new AppShell(container)));  // the first frame, hidden
//   start.show();                                       // then the window

#include "engine/engine.h"
#include "support/show_window.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <utility>

namespace quillory::testing {

class HiddenStart {
public:
    explicit HiddenStart(QSize size) : window_(std::make_unique<QWidget>())
    {
        window_->setObjectName(QStringLiteral("HiddenStartWindow"));
        window_->resize(size);
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
    }
    ~HiddenStart()
    {
        // The view and the application's widgets go with the engine.
        engine_.reset();
        window_.reset();
    }
    HiddenStart(const HiddenStart&) = delete;
    HiddenStart& operator=(const HiddenStart&) = delete;

    // Makes the view the engine's root view (the engine owns it) and waits
    // until the first frame is painted, the window still hidden.
    bool begin(QWidget* root, int timeoutMs = 30000)
    {
        engine::EngineProject project;
        project.entry = &entry;
        QString error;
        engine_ = engine::Engine::create(project, &error);
        if (!engine_)
            return false;
        window_->layout()->addWidget(engine_->view());
        bool drawn = false;
        engine_->setNextFrameCallback([&drawn] { drawn = true; });
        pendingRoot() = root;
        if (!engine_->run(&error))
            return false;
        return QTest::qWaitFor([&drawn] { return drawn; }, timeoutMs) && !window_->isVisible();
    }

    // Shows the window as the runner does after the first frame, and lets
    // it paint.
    bool show()
    {
        const bool exposed = showWindow(window_.get());
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        return exposed;
    }

    QWidget* window() const { return window_.get(); }
    engine::Engine* engine() const { return engine_.get(); }

private:
    static QWidget*& pendingRoot()
    {
        static QWidget* root = nullptr;
        return root;
    }
    static int entry(engine::AppHost* host, int, const char* const*)
    {
        host->setRootView(std::exchange(pendingRoot(), nullptr));
        return 0;
    }

    std::unique_ptr<QWidget> window_;
    std::unique_ptr<engine::Engine> engine_;
};

} // namespace quillory::testing
