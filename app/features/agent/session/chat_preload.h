#pragma once

// The open thread's archive read on a worker before the shell is built, so
// that the window's first frame shows its transcript and the interface
// thread reads nothing. The session controller takes it when it is built
// instead of reading that archive again; another thread's archive it reads
// itself when that thread is used.
//
//   auto chat = readChatForPreload(root, activeThreadId, options); // on a worker
//   container.read(chatPreloadProvider)->put(chat);
//   container.read(agentProvider);              // takes it

#include "core/async/async.h"
#include "core/state/providers.h"
#include "features/agent/chat/chat_archive.h"
#include "features/storage/local_store.h"

#include <QString>

#include <memory>
#include <optional>

namespace quillory {

struct PreloadedChat {
    QString threadId;
    // The worker's store over the data folder: what it noticed while reading.
    std::shared_ptr<LocalStore> readStore;
    // None: no usable archive (a damaged one is set aside as at any read).
    // Of a long thread, its latest messages and its turns.
    std::optional<ChatArchiveContent> content;
    // The messages before those, for the session controller to read after
    // the first frame; null when the content is the whole archive.
    std::shared_ptr<const ChatArchiveEarlier> earlier;
};

// Reads the thread's archive of the data folder at `root` on the calling
// thread, a worker's, from its end (ChatArchive::readLatest); its store's
// notices belong to the interface thread afterwards.
std::shared_ptr<PreloadedChat> readChatForPreload(const QString& root, const QString& threadId,
                                                  const LocalStore::Options& options);

// Holds one preloaded archive until the session controller takes it.
class ChatPreloadSlot {
public:
    void put(std::shared_ptr<PreloadedChat> preloaded) { preloaded_ = std::move(preloaded); }
    // The held archive when it was read from `root`; the slot is empty afterwards.
    std::shared_ptr<PreloadedChat> take(const QString& root);

private:
    std::shared_ptr<PreloadedChat> preloaded_;
};

extern const Provider<std::shared_ptr<ChatPreloadSlot>> chatPreloadProvider;

} // namespace quillory
