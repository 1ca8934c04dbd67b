#pragma once

#include "features/storage/store_notice.h"

#include <QObject>

namespace quillory {

// The listenable single value that holds the store's current notice (or
// none). Each new notice replaces the current one; the frame's banner
// listens to `changed` and clears the value when the user dismisses it.
class StoreNoticeHolder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const StoreNoticePtr& value() const { return value_; }

    void set(StoreNoticePtr notice)
    {
        value_ = std::move(notice);
        emit changed();
    }
    void clear() { set(nullptr); }

signals:
    void changed();

private:
    StoreNoticePtr value_;
};

} // namespace quillory
