/*
 * Shows an agent message as text, and a failure with a glyph in a tinted box. showText() switches
 * between the two looks through the glyph's visibility and the layout's margins, then passes the
 * text to the child that draws it. Size questions go to the layout, and the child's contentChanged
 * is passed on as this widget's own.
 */
#include "ui/chat/transcript/agent_message.h"

#include "ui/chat/transcript/agent_text.h"
#include "ui/chat/markdown/markdown_style.h"
#include "ui/common/color_role.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/icons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quillory {

AgentMessage::AgentMessage(std::shared_ptr<const AppLocalizations> l10n, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AgentMessage"));
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    icon_ = new IconGlyph(icons::alertCircle, failureIcon, ColorRole::danger, this);
    text_ = new AgentText(std::move(l10n), this);
    // The glyph centred on the first line of the text beside it.
    const TextStyle paragraph = markdownStyle().paragraph;
    const double firstLine = paragraph.size * paragraph.lineHeight.value_or(1.0);
    auto* iconColumn = new QVBoxLayout;
    // With a text size of 14 and a line height of 1.5 the first line is 21 high, which puts the
    // glyph 3 down. A line lower than the glyph would give a negative margin, hence the lower
    // limit of 0.
    iconColumn->setContentsMargins(0, std::max(0, int(std::lround((firstLine - failureIcon) / 2))), 0, 0);
    iconColumn->addWidget(icon_);
    iconColumn->addStretch(1);
    row->addLayout(iconColumn);
    row->addWidget(text_, 1);
    // While the glyph is hidden its column counts as empty, so the text begins at the left edge
    // without the spacing of 10.
    icon_->hide();
    connect(text_, &AgentText::contentChanged, this, &AgentMessage::contentChanged);
}

void AgentMessage::showText(const QString& text, bool streaming, bool failure)
{
    // failure_ starts as false, matching the hidden glyph and the zero margins of the constructor,
    // so plain text needs no switch and repeated calls while streaming skip this.
    if (failure != failure_) {
        failure_ = failure;
        icon_->setVisible(failure_);
        layout()->setContentsMargins(failure_ ? QMargins(12, 10, 12, 10) : QMargins());
        update();
    }
    // A failure is drawn whole: it never streams.
    text_->setText(text, streaming && !failure_);
    updateGeometry();
}

int AgentMessage::heightForWidth(int width) const
{
    return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->totalSizeHint().height();
}

QSize AgentMessage::sizeHint() const { return layout()->totalSizeHint(); }

void AgentMessage::paintEvent(QPaintEvent*)
{
    if (!failure_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor danger = colorOf(ColorRole::danger);
    p.setPen(QPen(withAlpha(danger, 0.3), 1));
    p.setBrush(withAlpha(danger, 0.08));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), failureRadius, failureRadius);
}

} // namespace quillory
