#include "ui/chat/composer/attachment_chip.h"

#include "core/theme/app_theme.h"
#include "ui/common/color_role.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/icons.h"
#include "ui/common/plain_text.h"
#include "ui/common/spinner.h"
#include "ui/common/toolbar_button.h"

#include <QHBoxLayout>
#include <QPainter>

namespace quillory {

AttachmentChip::AttachmentChip(AgentAttachment attachment, std::function<void(const AgentAttachment&)> onRemove,
                               QWidget* parent)
    : QWidget(parent), attachment_(std::move(attachment)), onRemove_(std::move(onRemove))
{
    setObjectName(QStringLiteral("AttachmentChip"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 2, 0);
    row->setSpacing(6);
    icon_ = new IconGlyph(icons::fileText, markSize, ColorRole::muted, this);
    spinner_ = new Spinner(spinnerSize, 1.5, ColorRole::primary, this);
    name_ = new ElidedLabel({}, TextTheme::of().labelSmall.font(), this);
    name_->setObjectName(QStringLiteral("AttachmentName"));
    name_->setMaxLines(1);
    name_->setMaximumWidth(maxNameWidth);
    remove_ = new ToolbarButton({.icon = icons::close,
                                 .onPressed = [this] {
                                     // The handler may take this chip away; keep what it needs.
                                     const auto remove = onRemove_;
                                     const AgentAttachment which = attachment_;
                                     if (remove)
                                         remove(which);
                                 },
                                 .size = 2 * removeIconSize},
                                this);
    remove_->setObjectName(QStringLiteral("AttachmentRemove"));
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    row->addWidget(name_, 1, Qt::AlignVCenter);
    row->addWidget(remove_, 0, Qt::AlignVCenter);
    setAttachment(attachment_);
}

AttachmentChip::Mark AttachmentChip::markFor(const AgentAttachment& attachment)
{
    switch (attachment.status()) {
    case AttachmentStatus::local:
        return attachment.mimeType().startsWith(QLatin1String("image/")) ? Mark::image : Mark::document;
    case AttachmentStatus::uploading: return Mark::spinner;
    case AttachmentStatus::ready: return Mark::done;
    case AttachmentStatus::failed: return Mark::error;
    }
    return Mark::document;
}

AttachmentChip::Mark AttachmentChip::mark() const { return markFor(attachment_); }

void AttachmentChip::setAttachment(const AgentAttachment& attachment)
{
    attachment_ = attachment;
    const Mark m = mark();
    spinner_->setVisible(m == Mark::spinner);
    icon_->setVisible(m != Mark::spinner);
    switch (m) {
    case Mark::image: icon_->setGlyph(icons::image), icon_->setTint(ColorRole::muted); break;
    case Mark::document: icon_->setGlyph(icons::fileText), icon_->setTint(ColorRole::muted); break;
    case Mark::done: icon_->setGlyph(icons::checkCircle), icon_->setTint(ColorRole::success); break;
    case Mark::error: icon_->setGlyph(icons::alertCircle), icon_->setTint(ColorRole::danger); break;
    case Mark::spinner: break;
    }
    name_->setText(attachment_.name());
    setPlainToolTip(this, attachment_.summary().value_or(QString()));
    adjustSize();
}

void AttachmentChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colorOf(ColorRole::border), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace quillory
