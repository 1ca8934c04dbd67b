/*
 * Lays a glyph and a text over a rounded tint that the widget paints itself. The tint's colour is
 * looked up from the stored role at each paint, so a repaint is enough to renew it.
 */
#include "ui/chat/components/legal/legal_notice.h"

#include "core/theme/app_theme.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/theme_watch.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace quillory {

namespace {
// Used by both the layout margin and the painted box, which must agree on it.
constexpr int spaceBelow = 8;
}

LegalNotice::LegalNotice(const QString& text, ColorRole color, QWidget* parent) : QWidget(parent), color_(color)
{
    setObjectName(QStringLiteral("LegalNotice"));
    auto* row = new QHBoxLayout(this);
    // The space below lies outside the painted box.
    row->setContentsMargins(8, 8, 8, 8 + spaceBelow);
    row->setSpacing(6);
    auto* glyph = new IconGlyph(warningIcon, 13, color, this);
    // Top alignment keeps the glyph beside the first line when the text wraps.
    row->addWidget(glyph, 0, Qt::AlignTop);
    label_ = new ElidedLabel(text, TextTheme::of().bodySmall.font(), this);
    label_->setObjectName(QStringLiteral("LegalNoticeText"));
    row->addWidget(label_, 1);
    theme_ = std::make_unique<ThemeWatch>(this, [this] { update(); });
}

LegalNotice::~LegalNotice() = default;

void LegalNotice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A widget 48 high paints a box 40 high.
    path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -spaceBelow), 8, 8);
    painter.fillPath(path, withAlpha(colorOf(color_), fillAlpha));
}

} // namespace quillory
