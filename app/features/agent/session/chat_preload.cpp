/*
 * Carries one thread's archive from a worker to the interface thread. The read fills a
 * PreloadedChat, a slot holds it, and take() gives it out once, for the root it was read from.
 */
#include "features/agent/session/chat_preload.h"

#include <QCoreApplication>

namespace quillory {

std::shared_ptr<PreloadedChat> readChatForPreload(const QString& root, const QString& threadId,
                                                  const LocalStore::Options& options)
{
    auto preloaded = std::make_shared<PreloadedChat>();
    preloaded->threadId = threadId;
    preloaded->readStore = std::make_shared<LocalStore>(root, options);
    if (std::optional<ChatArchiveLatest> latest =
            ChatArchive(preloaded->readStore).readLatest(threadId, ChatArchive::kLatestMessages)) {
        preloaded->content = std::move(latest->content);
        preloaded->earlier = std::move(latest->earlier);
    }
    // QObject::moveToThread can only push an object away from its current thread, so this runs
    // here on the worker, after the read.
    preloaded->readStore->notices().moveToThread(QCoreApplication::instance()->thread());
    return preloaded;
}

std::shared_ptr<PreloadedChat> ChatPreloadSlot::take(const QString& root)
{
    // A root mismatch returns null and leaves the chat in the slot.
    if (!preloaded_ || preloaded_->readStore->root() != root)
        return nullptr;
    return std::exchange(preloaded_, nullptr);
}

const Provider<std::shared_ptr<ChatPreloadSlot>> chatPreloadProvider(
    [](Ref&) { return std::make_shared<ChatPreloadSlot>(); });

} // namespace quillory
