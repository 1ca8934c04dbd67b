/*
 * Lists the pages an agent turn changed, and offers to undo that turn or open its review. The
 * constructor builds the frame and the header controls once; showProps stores the ids, has
 * applyHeader bind the controls to them, and then builds a new list of rows. A successful undo
 * sets a flag that applyHeader reads to swap the Undo button for a pill, while a failed one leaves
 * the card as it was and shows a toast. New props never clear that flag, so a reverted card stays
 * reverted for its lifetime.
 */
#include "ui/chat/components/work/change_summary_card.h"

#include "ui/common/focus_ring.h"

#include "core/json/json.h"
#include "core/state/provider_container.h"
#include "core/theme/app_theme.h"
#include "features/agent/session/agent_controller.h"
#include "l10n/app_localizations.h"
#include "ui/app_actions/app_actions.h"
#include "ui/chat/components/chrome/card_text_button.h"
#include "ui/chat/components/chrome/card_width.h"
#include "ui/chat/components/chrome/component_button.h"
#include "ui/chat/components/chrome/component_frame.h"
#include "ui/chat/components/chrome/prop_readers.h"
#include "ui/common/app_messenger.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/icons.h"
#include "ui/common/pill.h"
#include "ui/common/tappable.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <functional>

namespace quillory {

namespace {

// Carries a row's state out of this file: ChangeRow is local and rows() hands out plain QWidget
// pointers, so isActive reads this dynamic property instead of casting.
constexpr const char* activeProperty = "changeRowActive";

// One changed page; when it can be shown it answers a press (and Enter or
// Space with the focus) with an ink tint.
class ChangeRow : public Tappable {
public:
    // An empty handler makes an inert row: no hover tracking, no hand cursor and no place in the
    // focus order. The same test is stored as the property that isActive reads.
    ChangeRow(std::function<void()> onPress, QWidget* parent) : Tappable(parent)
    {
        setObjectName(QStringLiteral("ChangeSummaryRow"));
        // Taken before the handler is moved into setOnTap, after which its state can no longer be
        // relied on.
        const bool active = static_cast<bool>(onPress);
        setProperty(activeProperty, active);
        if (active) {
            setAttribute(Qt::WA_Hover);
            setCursor(Qt::PointingHandCursor);
            setFocusPolicy(Qt::StrongFocus);
        }
        setOnTap(std::move(onPress));
        setTapKeys(enterAndSpace());
    }

protected:
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent* event) override
    {
        Tappable::leaveEvent(event);
        update();
    }
    // Paints just the tint behind the labels, which are child widgets and draw themselves. An
    // inert row, or one that is neither hovered, pressed nor showing focus, paints nothing.
    void paintEvent(QPaintEvent*) override
    {
        if (!hasTap())
            return;
        const bool focused = FocusRing::showsFor(this);
        if (!underMouse() && !isPressed() && !focused)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Pressed wins over the other states: a hovered row turns from the hover colour to the
        // border colour while held down. Keyboard focus alone uses the hover colour.
        p.setBrush(colorOf(isPressed() ? ColorRole::border : ColorRole::hover));
        // Inset a little, so the tint of the last row stays inside the
        // frame's rounded corners.
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 6, 6);
    }
};

struct KindLook {
    char32_t icon;
    ColorRole color;
};

KindLook lookOf(const QString& kind)
{
    if (kind == u"added")
        return {icons::filePlus, ColorRole::success};
    if (kind == u"removed")
        return {icons::fileMinus, ColorRole::danger};
    // Also the look of a missing kind, which arrives as an empty string, and of any word other
    // than the two above.
    return {icons::fileEdit, ColorRole::muted};
}

} // namespace

ChangeSummaryCard::ChangeSummaryCard(CardContext context, const Json& props, QWidget* parent)
    : ComponentCard(std::move(context), parent)
{
    setObjectName(QStringLiteral("ChangeSummaryCard"));
    const AppLocalizations& l10n = this->context().texts();
    frame_ = new ComponentFrame({.icon = icon});
    CardWidth::fillCard(this, maxWidth, frame_);

    // Undo (or its outcome) and Review, 4 apart, as one header action.
    auto* actions = new QWidget;
    actions->setObjectName(QStringLiteral("ChangeSummaryActions"));
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The pill and the Undo button share the row, and applyHeader shows one and hides the other. A
    // hidden widget takes no room in the layout, so the gap before Review is the same in both
    // states.
    revertedPill_ = new Pill({.label = l10n.changeSummaryReverted(), .icon = icons::undo}, actions);
    revertedPill_->setObjectName(QStringLiteral("ChangeSummaryReverted"));
    row->addWidget(revertedPill_, 0, Qt::AlignVCenter);
    undo_ = new CardTextButton({.label = l10n.changeSummaryUndo(), .icon = icons::undo, .iconSize = 13}, actions);
    undo_->setObjectName(QStringLiteral("ChangeSummaryUndo"));
    row->addWidget(undo_, 0, Qt::AlignVCenter);
    row->addSpacing(4);
    review_ = new ComponentButton({.label = l10n.changeSummaryReview()}, actions);
    review_->setObjectName(QStringLiteral("ChangeSummaryReview"));
    row->addWidget(review_, 0, Qt::AlignVCenter);
    frame_->setActions({actions});

    // The frame and header controls must exist by now, as showProps and applyHeader use them
    // without a null check.
    setProps(props);
}

bool ChangeSummaryCard::isActive(const QWidget* row)
{
    // A null row is inactive, and so is a widget without the property, since an invalid QVariant
    // converts to false.
    return row && row->property(activeProperty).toBool();
}

void ChangeSummaryCard::showProps(const Json& props, const Json*)
{
    const AppLocalizations& l10n = context().texts();
    threadId_ = propText(propAt(props, "threadId"));
    turnId_ = propText(propAt(props, "turnId"));
    documentId_ = propText(propAt(props, "documentId"));
    const std::vector<Json> pages = propMaps(propAt(props, "pages"));
    frame_->setProps({.icon = icon,
                      .title = l10n.changeSummaryTitle(qint64(pages.size())),
                      .subtitle = propText(propAt(props, "title")),
                      .accent = std::nullopt,
                      .bodyInset = QMargins()});
    // Must follow the three id reads: Undo gets a handler only when they are all present, and
    // Review captures a copy of the turn id.
    applyHeader();

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("ChangeSummaryPages"));
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(0, 4, 0, 4);
    list->setSpacing(0);
    // The list is built anew and not patched. The old pointers are dropped first, or rows() would
    // mix rows of the previous body with those of the one set at the end, and no longer match the
    // page entries in order.
    rows_.clear();
    QFont titleFont = TextTheme::of().labelLarge.font();
    for (const Json& entry : pages) {
        const QString kind = propText(propAt(entry, "kind")).value_or(QString());
        const std::int64_t page = propInt(propAt(entry, "page"));
        std::function<void()> onPress;
        // A removed page can't be shown in the preview, and without a document id there is nothing
        // to open; in both cases onPress stays empty and the row is inert.
        if (documentId_ && kind != u"removed") {
            // A copy of its own for the lambda, so a press opens the document the row was built
            // for without reading documentId_ again.
            const QString documentId = *documentId_;
            onPress = [this, documentId, page] {
                // The container is looked up at the press, and without one the press does nothing.
                // The page number is 64 bits wide and showPage is given an int, so it is clamped
                // and not cut: 3000000000 becomes 2147483647 instead of wrapping to a negative
                // number.
                if (ProviderContainer* c = container())
                    AppActions(*c).showPage(documentId, int(std::clamp<std::int64_t>(page, INT_MIN, INT_MAX)));
            };
        }
        auto* rowWidget = new ChangeRow(std::move(onPress), body);
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(0);
        const KindLook look = lookOf(kind);
        auto* kindIcon = new IconGlyph(look.icon, 14, look.color, rowWidget);
        kindIcon->setObjectName(QStringLiteral("ChangeSummaryKind"));
        row->addWidget(kindIcon, 0, Qt::AlignVCenter);
        row->addSpacing(10);
        auto* number = new ElidedLabel(l10n.changeSummaryPage(page), TextTheme::of().labelMedium.font(), rowWidget);
        number->setObjectName(QStringLiteral("ChangeSummaryPage"));
        number->setMaxLines(1);
        number->setTint(ColorRole::muted);
        row->addWidget(number, 0, Qt::AlignVCenter);
        auto* slash = new ElidedLabel(QStringLiteral("  /  "), TextTheme::of().labelMedium.font(), rowWidget);
        slash->setMaxLines(1);
        slash->setTint(ColorRole::faint);
        // The slash is decoration for the eye; the row's accessible name below has a separator of
        // its own.
        slash->setAnnounced(false);
        row->addWidget(slash, 0, Qt::AlignVCenter);
        auto* title = new ElidedLabel(propText(propAt(entry, "title")).value_or(QString()), titleFont, rowWidget);
        title->setObjectName(QStringLiteral("ChangeSummaryPageTitle"));
        title->setMaxLines(1);
        row->addWidget(title, 1, Qt::AlignVCenter);
        // Lets presses and hovering on the icon or labels reach the row itself, which holds the
        // tap handler and paints the tint. It has to run after the children are created, because
        // findChildren sees only those that exist by then.
        for (QWidget* child : rowWidget->findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Gives assistive tools the page label and title as one phrase for the row. It uses the
        // labels' full texts, so they must be set before this.
        rowWidget->setAccessibleName(number->text() + QStringLiteral(" / ") + title->text());
        list->addWidget(rowWidget);
        rows_.append(rowWidget);
    }
    frame_->setBody(body);
}

// Brings the header in line with reverted_ and the stored ids. It runs after new props and again
// after a successful undo, so it sets both visibilities each time and does not assume an earlier
// state.
void ChangeSummaryCard::applyHeader()
{
    const AppLocalizations& l10n = context().texts();
    revertedPill_->setVisible(reverted_);
    undo_->setVisible(!reverted_);
    const bool canUndo = threadId_ && turnId_ && documentId_;
    undo_->setProps({.label = l10n.changeSummaryUndo(),
                     .icon = icons::undo,
                     .iconSize = 13,
                     .onPressed = canUndo ? std::function<void()>([this] { undo(); }) : nullptr});
    // Copied for the handler. Review is offered even without a turn id, in which case the empty
    // optional is passed on to openReview.
    const std::optional<QString> turnId = turnId_;
    review_->setProps({.label = l10n.changeSummaryReview(), .onPressed = [this, turnId] {
                           if (ProviderContainer* c = container())
                               AppActions(*c).openReview(turnId);
                       }});
}

void ChangeSummaryCard::undo()
{
    ProviderContainer* c = container();
    if (!c || !threadId_ || !turnId_ || !documentId_)
        return;
    // The result decides what the card may claim: true leads to the pill, while false leaves Undo
    // in place so that it can be pressed again.
    const bool restored = c->notifier(agentProvider)->undoTurn(*threadId_, *turnId_, *documentId_);
    if (!restored) {
        // Nothing was put back: saying "Annullato" would be untrue.
        toast(context().texts().changeSummaryUndoUnavailable());
        return;
    }
    reverted_ = true;
    applyHeader();
}

} // namespace quillory
