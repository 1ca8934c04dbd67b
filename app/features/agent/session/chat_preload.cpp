#include "features/agent/session/chat_preload.h"

namespace quillory {

Task<std::shared_ptr<PreloadedChat>> preloadChat(QString root, QString threadId, LocalStore::Options options)
{
    // Made here, so its notice holder belongs to this thread; the worker only reads through it.
    auto preloaded = std::make_shared<PreloadedChat>();
    preloaded->threadId = threadId;
    preloaded->readStore = std::make_shared<LocalStore>(std::move(root), std::move(options));
    // Not a coroutine itself: the worker's task is handed on as it is.
    return inBackground([preloaded]() {
        preloaded->content = ChatArchive(preloaded->readStore).read(preloaded->threadId);
        return preloaded;
    });
}

std::shared_ptr<PreloadedChat> ChatPreloadSlot::take(const QString& root)
{
    if (!preloaded_ || preloaded_->readStore->root() != root)
        return nullptr;
    return std::exchange(preloaded_, nullptr);
}

const Provider<std::shared_ptr<ChatPreloadSlot>> chatPreloadProvider(
    [](Ref&) { return std::make_shared<ChatPreloadSlot>(); });

} // namespace quillory
