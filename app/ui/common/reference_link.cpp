#include "ui/common/reference_link.h"

#include "core/theme/app_theme.h"
#include "ui/common/plain_text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace quillory {

namespace {

constexpr double kLineHeight = 1.5;

// Screen readers hear a link, and can follow it.
class ReferenceLinkAccessible : public QAccessibleWidget {
public:
    explicit ReferenceLinkAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Link) {}

    QAccessible::Role role() const override
    {
        return widget()->focusPolicy() == Qt::NoFocus ? QAccessible::StaticText : QAccessible::Link;
    }

    QString text(QAccessible::Text t) const override
    {
        auto* link = static_cast<ReferenceLink*>(widget());
        if (t == QAccessible::Name)
            return link->label();
        if (t == QAccessible::Description)
            return link->tooltipText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.disabled = !widget()->isEnabled();
        return s;
    }
    QStringList actionNames() const override
    {
        return widget()->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && widget()->isEnabled())
            static_cast<ReferenceLink*>(widget())->click();
    }
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object)
{
    if ((className == QLatin1String("quillory::ReferenceLink") || className == QLatin1String("quillory::SourceLink"))
        && object && object->isWidgetType())
        return new ReferenceLinkAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

ReferenceLink::ReferenceLink(QString label, QString tooltip, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("ReferenceLink"));
    // Reached with the keyboard; a click does not take the focus from the
    // field the user is typing in.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_)
            action_();
    });
    setLink(std::move(label), std::move(tooltip), std::move(action));
}

void ReferenceLink::setLink(QString label, QString tooltip, std::function<void()> action)
{
    label_ = std::move(label);
    action_ = std::move(action);
    setText(label_);
    tooltip_ = std::move(tooltip);
    setToolTip(plainToolTip(tooltip_));
    setAccessibleName(label_);
    setEnabled(bool(action_));
    setCursor(action_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    updateGeometry();
    update();
}

void ReferenceLink::setPlain(bool plain)
{
    plain_ = plain;
    setFocusPolicy(plain ? Qt::NoFocus : Qt::TabFocus);
    updateGeometry();
    update();
}

QFont ReferenceLink::labelFont() const
{
    if (plain_)
        return font();
    TextStyle style = AppText::of().prose;
    style.weight = 500;
    QFont font = style.font();
    font.setUnderline(true);
    return font;
}

ReferenceLink::Layout ReferenceLink::layoutLabel() const
{
    Layout out;
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const double size = AppText::of().prose.size;
    out.lineHeight = plain_ ? metrics.height() : size * kLineHeight;
    out.ascent = (out.lineHeight - metrics.height()) / 2 + metrics.ascent();
    const double available = plain_ ? 1e6 : maxWidth - 2 * padX;
    QTextLayout layout(label_, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QPair<int, int>> spans;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(available);
        spans.append({line.textStart(), line.textLength()});
        out.width = std::max(out.width, line.naturalTextWidth());
    }
    layout.endLayout();
    for (int i = 0; i < spans.size() && (plain_ || i < 2); ++i) {
        QString text = label_.mid(spans[i].first, spans[i].second);
        if (!plain_ && i == 1 && spans.size() > 2)
            text = metrics.elidedText(label_.mid(spans[i].first).simplified(), Qt::ElideRight, available);
        out.lines << (i == 0 ? text.trimmed() : text.trimmed());
    }
    if (out.lines.isEmpty())
        out.lines << QString();
    out.width = std::min(out.width, available);
    return out;
}

QStringList ReferenceLink::visibleLines() const
{
    return layoutLabel().lines;
}

QSize ReferenceLink::sizeHint() const
{
    const Layout l = layoutLabel();
    if (plain_)
        return {int(std::ceil(l.width)), int(std::ceil(l.lines.size() * l.lineHeight))};
    const int w = int(std::ceil(l.width)) + 2 * padX;
    const int h = std::max(minHeight, int(std::ceil(l.lines.size() * l.lineHeight)) + 2 * padY);
    return {std::min(w, maxWidth), h};
}

int ReferenceLink::firstBaseline() const
{
    const Layout l = layoutLabel();
    if (plain_)
        return int(std::lround(l.ascent));
    const double textHeight = l.lines.size() * l.lineHeight;
    return int(std::lround((height() > 0 ? height() : sizeHint().height()) / 2.0 - textHeight / 2 + l.ascent));
}

ReferenceLink::LabelBox ReferenceLink::labelBox() const
{
    const Layout l = layoutLabel();
    const QFontMetricsF metrics(labelFont());
    return {.left = plain_ ? 0.0 : double(padX),
            .width = l.width,
            .ascent = metrics.ascent(),
            .descent = (l.lines.size() - 1) * l.lineHeight + metrics.descent()};
}

void ReferenceLink::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (plain_) {
        const Layout l = layoutLabel();
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        double baseline = l.ascent;
        for (const QString& line : l.lines) {
            p.drawText(QPointF(0, baseline), line);
            baseline += l.lineHeight;
        }
        return;
    }
    const AppTokens& tokens = AppTokens::of();
    QColor colour = tokens.info;
    if (!isEnabled())
        colour.setAlphaF(0.38f);
    if (isEnabled() && (hovered_ || hasFocus() || isDown())) {
        QColor overlay = tokens.info;
        overlay.setAlphaF(isDown() ? 0.14f : 0.08f);
        p.setPen(Qt::NoPen);
        p.setBrush(overlay);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    const Layout l = layoutLabel();
    p.setFont(labelFont());
    p.setPen(colour);
    const double textHeight = l.lines.size() * l.lineHeight;
    double baseline = height() / 2.0 - textHeight / 2 + l.ascent;
    for (const QString& line : l.lines) {
        p.drawText(QPointF(padX, baseline), line);
        baseline += l.lineHeight;
    }
}

void ReferenceLink::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
    QAbstractButton::changeEvent(event);
}

void ReferenceLink::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ReferenceLink::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace quillory
