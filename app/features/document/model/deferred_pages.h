#pragma once

#include "features/document/model/doc_page.h"
#include "features/document/model/immutable_list.h"

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

namespace quillory {

// The pages of a stored document, read when first asked for: a workspace of
// thousands of documents starts from their heads (title, project, theme)
// and reads a document's pages only once something shows, changes or writes
// it. Shared by every version derived from the document without touching its
// pages, so that they are read once. Thread-safe: the first reader reads,
// any other waits for it.
//
// The reader gives the pages or throws; a failure leaves the pages empty and
// keeps its text, so a document whose body turns out unreadable shows as one
// without pages instead of failing whoever looked at it.
class DeferredPages {
public:
    using Reader = std::function<ImmutableList<DocPage>()>;

    explicit DeferredPages(Reader reader) : reader_(std::move(reader)) {}
    DeferredPages(const DeferredPages&) = delete;
    DeferredPages& operator=(const DeferredPages&) = delete;

    const ImmutableList<DocPage>& pages() const
    {
        if (!read_.load(std::memory_order_acquire))
            readNow();
        return pages_;
    }
    // Whether the pages have been read (or failed to be).
    bool isRead() const { return read_.load(std::memory_order_acquire); }
    // Why reading them failed; none before the read and after a good one.
    std::optional<QString> failure() const;

private:
    void readNow() const;

    mutable std::mutex mutex_;
    mutable std::atomic<bool> read_ = false;
    mutable Reader reader_;
    mutable ImmutableList<DocPage> pages_;
    mutable std::optional<QString> failure_;
};

} // namespace quillory
