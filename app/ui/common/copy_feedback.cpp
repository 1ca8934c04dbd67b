#include "ui/common/copy_feedback.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

namespace quillory {

namespace {

CopyFeedback::ClipboardWriter& clipboardWriter()
{
    static CopyFeedback::ClipboardWriter writer;
    return writer;
}

Task<> writeSystemClipboard(QString text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    co_return;
}

} // namespace

CopyFeedback::CopyFeedback(QWidget* host, std::function<void()> rebuild, Scheduler& scheduler)
    : QObject(host), rebuild_(std::move(rebuild)), scheduler_(scheduler)
{
    setObjectName(QStringLiteral("CopyFeedback"));
}

void CopyFeedback::setClipboardWriter(ClipboardWriter writer)
{
    clipboardWriter() = std::move(writer);
}

Task<> CopyFeedback::copy(QString text)
{
    QPointer<CopyFeedback> self(this);
    const ClipboardWriter writer = clipboardWriter();
    if (writer)
        co_await writer(text);
    else
        co_await writeSystemClipboard(text);
    // The host (and this, its child) may have gone while the clipboard was written.
    if (!self)
        co_return;
    self->copied_ = true;
    if (self->rebuild_)
        self->rebuild_();
    if (!self)
        co_return;
    self->timer_ = self->scheduler_.start(resetMs, [self] {
        if (!self)
            return;
        self->copied_ = false;
        if (self->rebuild_)
            self->rebuild_();
    });
}

void CopyFeedback::dispose()
{
    timer_.cancel();
}

} // namespace quillory
