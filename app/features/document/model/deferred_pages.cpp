#include "features/document/model/deferred_pages.h"

#include <exception>

namespace quillory {

std::optional<QString> DeferredPages::failure() const
{
    if (!isRead())
        return std::nullopt;
    const std::lock_guard lock(mutex_);
    return failure_;
}

void DeferredPages::readNow() const
{
    const std::lock_guard lock(mutex_);
    if (read_.load(std::memory_order_relaxed))
        return;
    try {
        pages_ = reader_();
    } catch (const std::exception& e) {
        pages_ = {};
        failure_ = QString::fromUtf8(e.what());
    }
    // What the reader held (a path, a store's root) is not needed again.
    reader_ = nullptr;
    read_.store(true, std::memory_order_release);
}

} // namespace quillory
