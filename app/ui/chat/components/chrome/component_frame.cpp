/*
 * Builds the common frame of cards: a header row, a divider, a body and an optional footer under a
 * second divider, stacked in one column inside a CardBox. ComponentFrame owns the column and swaps
 * body and footer; FrameHeader positions icon, title, subtitle and actions itself, without a
 * layout. Changes to the header's content must therefore end in relayout(), which setProps(),
 * setActions() and the header's event handlers call. Widgets handed over belong to the frame, and
 * replacing one deletes the old one at once.
 */
#include "ui/chat/components/chrome/component_frame.h"

#include "core/theme/app_theme.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace quillory {

namespace {

// A 1-px line in the border colour across the frame.
class FrameDivider : public QWidget {
public:
    explicit FrameDivider(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("ComponentFrameDivider"));
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The colour is looked up at each paint rather than stored.
        p.fillRect(rect(), colorOf(ColorRole::border));
    }
};

} // namespace

// The header row, laid out by hand: the icon, 8, the title taking at most 3
// shares of the free width (all of it without a subtitle), 8 and the subtitle
// taking at most 2 shares, then the actions at the right end after 6.
class FrameHeader : public QWidget {
public:
    static constexpr int left = 12;
    static constexpr int right = 8;
    static constexpr int vertical = 10;
    static constexpr int iconGap = 8;
    static constexpr int subtitleGap = 8;
    static constexpr int actionsGap = 6;
    static constexpr int actionSpacing = 6;

    explicit FrameHeader(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("ComponentFrameHeader"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        icon = new IconGlyph(0, ComponentFrame::iconSize, ColorRole::muted, this);
        icon->setObjectName(QStringLiteral("ComponentFrameIcon"));
        QFont titleFont = TextTheme::of().labelLarge.font();
        titleFont.setWeight(QFont::DemiBold);
        title = new ElidedLabel({}, titleFont, this);
        title->setObjectName(QStringLiteral("ComponentFrameTitle"));
        title->setMaxLines(1);
        subtitle = new ElidedLabel({}, TextTheme::of().labelSmall.font(), this);
        subtitle->setObjectName(QStringLiteral("ComponentFrameSubtitle"));
        subtitle->setMaxLines(1);
        subtitle->setTint(ColorRole::faint);
        subtitle->hide();
    }

    void setActions(QList<QWidget*> next)
    {
        // Only actions missing from the new list are deleted, so a card may pass the same widgets
        // again in another order or with others added.
        for (QWidget* w : std::as_const(actions))
            if (!next.contains(w))
                delete w;
        actions = std::move(next);
        for (QWidget* w : std::as_const(actions)) {
            // Read before setParent(), which hides the widget. A new widget also counts as hidden,
            // so the second test singles out those hidden on purpose; only these stay hidden, the
            // new ones are shown.
            const bool hidden = w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
            w->setParent(this);
            w->setVisible(!hidden);
            w->installEventFilter(this);
        }
        relayout();
    }

    void relayout()
    {
        // Three steps: the column learns of the new size hint, the children are placed even if the
        // header's own size stays the same and no resize follows, and the row is repainted.
        updateGeometry();
        place();
        update();
    }

    QSize sizeHint() const override
    {
        int h = std::max(ComponentFrame::iconSize, title->sizeHint().height());
        // Asks whether the subtitle would show within the header, which also works before the
        // window is on screen; isVisible() would be false then.
        if (subtitle->isVisibleTo(this))
            h = std::max(h, subtitle->sizeHint().height());
        int w = left + ComponentFrame::iconSize + iconGap + title->sizeHint().width() + right;
        if (subtitle->isVisibleTo(this))
            w += subtitleGap + subtitle->sizeHint().width();
        const QList<QWidget*> shown = shownActions();
        for (QWidget* a : shown) {
            h = std::max(h, a->sizeHint().height());
            w += a->sizeHint().width() + actionSpacing;
        }
        // The loop added a spacing per action, one too many, which is swapped here for the gap
        // before the first: widths 30 and 40 add 36 + 46 + 6 - 6 = 82.
        if (!shown.isEmpty())
            w += actionsGap - actionSpacing;
        return {w, h + 2 * vertical};
    }
    // No minimum width, since title and subtitle can be elided; the height is kept in full.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

    // The actions a card has not hidden (cards hide and show their own
    // actions rather than replace them, as one may be handling its press).
    QList<QWidget*> shownActions() const
    {
        QList<QWidget*> out;
        for (QWidget* a : actions)
            if (!a->isHidden())
                out << a;
        return out;
    }

    // ComponentFrame writes to these directly and calls relayout() afterwards.
    IconGlyph* icon;
    ElidedLabel* title;
    ElidedLabel* subtitle;
    QList<QWidget*> actions;

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    // An action shown, hidden or resized moves the others.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto type = event->type();
        // Both events come even while the header itself is not on screen. A changed size hint
        // takes the other way, through event().
        if (type == QEvent::ShowToParent || type == QEvent::HideToParent)
            relayout();
        return QWidget::eventFilter(watched, event);
    }
    // A child whose size hint changed asks its parent, which has no layout
    // of its own, to lay out again.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            relayout();
        return QWidget::event(event);
    }

private:
    void place()
    {
        const int h = height();
        const int centre = h / 2;
        const QList<QWidget*> shown = shownActions();
        int actionsWidth = 0;
        for (QWidget* a : shown)
            actionsWidth += a->sizeHint().width();
        // Must agree with sizeHint(): one gap before the first action and a spacing between
        // neighbours, so 30 and 40 take 82 here too.
        if (!shown.isEmpty())
            actionsWidth += actionsGap + actionSpacing * int(shown.size() - 1);
        // Actions from the right edge inwards.
        int x = width() - right;
        for (auto it = shown.crbegin(); it != shown.crend(); ++it) {
            const QSize s = (*it)->sizeHint();
            x -= s.width();
            (*it)->setGeometry(x, centre - s.height() / 2, s.width(), s.height());
            x -= actionSpacing;
        }
        int cursor = left;
        icon->setGeometry(cursor, centre - ComponentFrame::iconSize / 2, ComponentFrame::iconSize,
                          ComponentFrame::iconSize);
        cursor += ComponentFrame::iconSize + iconGap;
        const bool hasSubtitle = subtitle->isVisibleTo(this);
        // What is left after the actions, which keep their full width; in a very narrow header
        // this is 0 and the texts vanish first.
        const int free = std::max(0, width() - right - actionsWidth - cursor - (hasSubtitle ? subtitleGap : 0));
        // Title and subtitle share the free width 3 to 2; what one of them
        // does not need goes to the other, so a short title never cuts a
        // subtitle that would fit.
        const int titleNatural = title->sizeHint().width();
        const int subtitleNatural = hasSubtitle ? subtitle->sizeHint().width() : 0;
        // With 200 free the shares are 120 and 80. Title 60 and subtitle 150 become 60 and 140;
        // title 150 and subtitle 50 become 150 and 50; two texts of 300 get 120 and 80. The
        // subtitle's share is a subtraction, so the rounding remainder is not lost: 101 splits
        // into 60 and 41.
        int titleWidth = std::min(titleNatural, hasSubtitle ? free * 3 / 5 : free);
        int subtitleWidth = hasSubtitle ? std::min(subtitleNatural, free - free * 3 / 5) : 0;
        if (hasSubtitle) {
            if (titleWidth < free * 3 / 5)
                subtitleWidth = std::min(subtitleNatural, free - titleWidth);
            else if (subtitleWidth < free - free * 3 / 5)
                titleWidth = std::min(titleNatural, free - subtitleWidth);
        }
        const int titleHeight = title->sizeHint().height();
        title->setGeometry(cursor, centre - titleHeight / 2, titleWidth, titleHeight);
        cursor += titleWidth;
        if (hasSubtitle) {
            cursor += subtitleGap;
            const int subtitleHeight = subtitle->sizeHint().height();
            subtitle->setGeometry(cursor, centre - subtitleHeight / 2 + 1, subtitleWidth, subtitleHeight);
        }
    }
};

ComponentFrame::ComponentFrame(Props props, QWidget* parent) : CardBox(std::nullopt, std::nullopt, parent)
{
    setObjectName(QStringLiteral("ComponentFrame"));
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("ComponentFrameColumn"));
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    header_ = new FrameHeader(content);
    column_->addWidget(header_);
    column_->addWidget(new FrameDivider(content));
    bodyHolder_ = new QWidget(content);
    bodyHolder_->setObjectName(QStringLiteral("ComponentFrameBody"));
    bodyLayout_ = new QVBoxLayout(bodyHolder_);
    bodyLayout_->setSpacing(0);
    column_->addWidget(bodyHolder_);
    footerDivider_ = new FrameDivider(content);
    footerDivider_->hide();
    column_->addWidget(footerDivider_);
    setChild(content);
    // Comes last, as it writes to the header and the body layout made above.
    setProps(std::move(props));
}

ComponentFrame::~ComponentFrame() = default;

void ComponentFrame::setProps(Props props)
{
    props_ = std::move(props);
    header_->icon->setGlyph(props_.icon);
    header_->icon->setTint(props_.accent ? *props_.accent : Tint(ColorRole::muted));
    header_->title->setText(props_.title);
    header_->subtitle->setText(props_.subtitle.value_or(QString()));
    // A subtitle that is given but empty still counts as shown and takes its gap; only an absent
    // one is hidden.
    header_->subtitle->setVisible(props_.subtitle.has_value());
    bodyLayout_->setContentsMargins(props_.bodyInset);
    // The accent colours both icon and border. Without one the border is reset, or an earlier
    // accent would remain.
    if (props_.accent)
        setBorder(*props_.accent, accentBorderAlpha);
    else
        setBorder(std::nullopt);
    header_->relayout();
}

void ComponentFrame::setBody(QWidget* body)
{
    // Passing the current body again must do nothing, because the code below would delete it and
    // then insert it. Null just empties the frame.
    if (body == body_)
        return;
    if (body_) {
        bodyLayout_->removeWidget(body_);
        delete body_;
    }
    body_ = body;
    if (body_)
        bodyLayout_->addWidget(body_);
}

void ComponentFrame::setActions(QList<QWidget*> actions)
{
    header_->setActions(std::move(actions));
}

void ComponentFrame::setFooter(QWidget* footer)
{
    if (footer == footer_)
        return;
    if (footer_) {
        column_->removeWidget(footer_);
        delete footer_;
    }
    footer_ = footer;
    // Appending is enough to land below the divider, as the divider is the last fixed entry of the
    // column. It shows only along with a footer.
    if (footer_)
        column_->addWidget(footer_);
    footerDivider_->setVisible(footer_ != nullptr);
}

const QList<QWidget*>& ComponentFrame::actions() const
{
    // Includes the actions that are hidden at the moment, unlike shownActions().
    return header_->actions;
}

IconGlyph* ComponentFrame::icon() const
{
    return header_->icon;
}

ElidedLabel* ComponentFrame::titleLabel() const
{
    return header_->title;
}

ElidedLabel* ComponentFrame::subtitleLabel() const
{
    return header_->subtitle;
}

QWidget* ComponentFrame::header() const
{
    return header_;
}

} // namespace quillory
