#pragma once

// What the shell's first screen needs, read on workers before the shell is
// built, all at once: the stored workspace (document heads), the open
// thread's transcript as soon as the index names the thread, and the PDF of
// the document its panel shows, which is rendered while the shell is built.
// The program begins it before the credentials are read, so the reads run
// beside that wait; the shell takes it for its own data folder, or begins
// its own.
//
//   Task<ShellPreload> early = preloadShell(root, assetRoot);
//   container.read(shellPreloadProvider)->hold(root, assetRoot, std::move(early));
//   ShellPreload first = co_await std::move(*container.read(shellPreloadProvider)->take(root, assetRoot));

#include "core/async/async.h"
#include "core/state/providers.h"
#include "features/agent/session/chat_preload.h"
#include "features/document/render/render_providers.h"
#include "features/storage/local_store.h"
#include "features/workspace/workspace_preload.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quillory {

struct ShellPreload {
    // None: the read failed, and the workspace reads itself as it always could.
    std::shared_ptr<PreloadedWorkspace> workspace;
    // None: no open thread, or its archive could not be read.
    std::shared_ptr<PreloadedChat> chat;
    // The faces and the PDF under way; the fonts are always begun.
    std::shared_ptr<PdfPreload> pdf;
};

// Begins the reads on workers; resumes once the workspace and the
// transcript are read (the PDF may still be under way).
Task<ShellPreload> preloadShell(QString root, QString assetRoot, LocalStore::Options options = {});

// Holds the preload begun before the shell, for the shell to take, and how
// the program holds its window's first frame back while the shell reads.
class ShellPreloadSlot {
public:
    void hold(QString root, QString assetRoot, Task<ShellPreload> pending);
    // The preload begun for these folders, once; none otherwise.
    std::optional<Task<ShellPreload>> take(const QString& root, const QString& assetRoot);

    // Holds the first frame and returns what releases it.
    using FirstFrameHold = std::function<std::function<void()>()>;
    void setFirstFrameHold(FirstFrameHold hold) { firstFrameHold_ = std::move(hold); }
    // Holds the program's first frame back; the release it returns lets it
    // go and is to be called once. Without a program (tests) nothing is held.
    std::function<void()> holdFirstFrame() const;

private:
    QString root_;
    QString assetRoot_;
    std::optional<Task<ShellPreload>> pending_;
    FirstFrameHold firstFrameHold_;
};

extern const Provider<std::shared_ptr<ShellPreloadSlot>> shellPreloadProvider;

} // namespace quillory
