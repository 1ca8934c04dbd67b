/*
 * Builds a side by side comparison of one page in two versions from the card's props alone. Both
 * showProps and a change of parent lead to rebuild, which needs two version keys and a provider
 * container, and falls back to a line of text without them. builtWith_ remembers the container of
 * the last build, so the card is built again once it lands somewhere with a different one. Each
 * DiffSide then adapts its thumbnail to the width the row gives it.
 */
#include "ui/chat/components/page/pdf_diff_card.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/model_labels.h"
#include "ui/app_actions/app_actions.h"
#include "ui/chat/components/chrome/card_width.h"
#include "ui/chat/components/chrome/component_button.h"
#include "ui/chat/components/chrome/component_frame.h"
#include "ui/chat/components/page/pdf_page_card.h"
#include "ui/chat/components/chrome/prop_readers.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/page_thumbnail.h"
#include "ui/common/pill.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <limits>

namespace quillory {

namespace {

// Narrows a 64-bit prop to int by saturating: 5000000000 becomes 2147483647 instead of turning
// into some unrelated page number.
int pageNumber(std::int64_t value)
{
    return int(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// One side: its name and layout, then the page, as wide as the side allows
// within 120 … 260.
class DiffSide : public QWidget {
public:
    DiffSide(ProviderContainer& container, const QString& name, const QString& layout, const QString& key, int page,
             PageThumbnail::TapAction tap)
        : tap_(std::move(tap))
    {
        setObjectName(QStringLiteral("PdfDiffSide"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* heading = new QHBoxLayout;
        heading->setContentsMargins(0, 0, 0, 0);
        heading->setSpacing(6);
        auto* title = new ElidedLabel(name, TextTheme::of().labelMedium.font());
        title->setObjectName(QStringLiteral("PdfDiffSideName"));
        auto* layoutLabel = new ElidedLabel(layout, TextTheme::of().labelSmall.font());
        layoutLabel->setObjectName(QStringLiteral("PdfDiffSideLayout"));
        layoutLabel->setTint(ColorRole::muted);
        heading->addWidget(title, 0, Qt::AlignBaseline);
        heading->addWidget(layoutLabel, 1, Qt::AlignBaseline);
        column->addLayout(heading);
        column->addSpacing(8);
        // The side's final width isn't known yet, so the thumbnail starts at the smallest size and
        // resizeEvent enlarges it.
        thumbnail_ = new PageThumbnail(container, key, page, PdfDiffCard::minThumbnail, tap_);
        column->addWidget(thumbnail_, 0, Qt::AlignLeft);
        column->addStretch(1);
        // The side's width must come from the row and not from its content. Otherwise a thumbnail
        // that has grown would ask for more room and keep the side from shrinking again.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    // Gives up the minimum width but keeps the height the layout asks for, so the page isn't cut
    // off vertically.
    QSize minimumSizeHint() const override { return {0, QWidget::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const int w = PdfDiffCard::thumbnailWidthFor(width());
        // The source is set again only when the clamped width differs from the current one.
        // Resizing a side from 300 to 280 gives 260 both times and leaves the thumbnail alone.
        if (w != thumbnail_->width())
            thumbnail_->setSource(thumbnail_->versionKey(), thumbnail_->page(), w, tap_);
    }

private:
    PageThumbnail::TapAction tap_;
    PageThumbnail* thumbnail_;
};

// Works on string values only; the callers test is_string() first.
QString stringOf(const Json& value)
{
    return QString::fromStdString(value.get<std::string>());
}

// The change in words, gained or lost, before the open button.
QWidget* wordChange(const AppLocalizations& l10n, std::int64_t d)
{
    // The caller leaves out a change of 0, so anything not positive here is a loss: 12 takes the
    // success colour, -12 the danger colour.
    auto* change = new Pill({.label = l10n.diffWordChange(d), .color = d > 0 ? ColorRole::success : ColorRole::danger});
    change->setObjectName(QStringLiteral("PdfDiffWords"));
    auto* spaced = new QWidget;
    auto* line = new QHBoxLayout(spaced);
    line->setContentsMargins(0, 0, 6, 0);
    line->setSpacing(0);
    line->addWidget(change, 0, Qt::AlignVCenter);
    return spaced;
}

// The change in words when there is one, and Open when the document is known.
QList<QWidget*> diffActions(const AppLocalizations& l10n, std::int64_t wordDelta, const PageThumbnail::TapAction& open)
{
    QList<QWidget*> actions;
    if (wordDelta != 0)
        actions.append(wordChange(l10n, wordDelta));
    // The action is empty when the props name no document, and then there is no button.
    if (open) {
        auto* openButton =
            new ComponentButton({.label = l10n.pageCardOpen(), .icon = PdfDiffCard::openIcon, .onPressed = open});
        openButton->setObjectName(QStringLiteral("PdfDiffOpen"));
        actions.append(openButton);
    }
    return actions;
}

// The arrow from the page before to the page after, at the pages' height.
QVBoxLayout* arrowColumn()
{
    auto* arrowColumn = new QVBoxLayout;
    arrowColumn->setContentsMargins(10, PdfDiffCard::arrowTop, 10, 0);
    auto* arrow = new IconGlyph(PdfDiffCard::arrowIcon, PdfDiffCard::arrowSize, ColorRole::muted);
    arrow->setObjectName(QStringLiteral("PdfDiffArrow"));
    arrowColumn->addWidget(arrow);
    arrowColumn->addStretch(1);
    return arrowColumn;
}

} // namespace

// The layout has to exist before setProps, since rebuild puts either the comparison or the
// fallback text into it.
PdfDiffCard::PdfDiffCard(CardContext context, const Json& props, QWidget* parent)
    : ComponentCard(std::move(context), parent)
{
    setObjectName(QStringLiteral("PdfDiffCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    setProps(props);
}

PdfDiffCard::~PdfDiffCard() = default;

// Clamps to the thumbnail limits: a side 90 wide gives 120, 200 gives 200 and 400 gives 260.
int PdfDiffCard::thumbnailWidthFor(int sideWidth)
{
    return std::clamp(sideWidth, minThumbnail, maxThumbnail);
}

void PdfDiffCard::showProps(const Json& props, const Json* previous)
{
    // Equal props are not enough to skip the work: the content also depends on the container, as
    // the thumbnails are made with it.
    if (built_ && previous && *previous == props && builtWith_ == container())
        return;
    rebuild();
}

bool PdfDiffCard::event(QEvent* event)
{
    // Placed inside agent text: the thumbnails can be made from here on.
    if (event->type() == QEvent::ParentChange && container() != builtWith_)
        rebuild();
    return ComponentCard::event(event);
}

void PdfDiffCard::rebuild()
{
    built_ = true;
    delete content_;
    content_ = nullptr;
    // Recorded before the checks below, so it is also right when only the fallback text gets
    // built. A null stored here makes the next real container count as a change.
    builtWith_ = container();
    const AppLocalizations& l10n = context().texts();
    const Json& props = this->props();
    const std::optional<QString> before = propText(propAt(props, "before"));
    const std::optional<QString> after = propText(propAt(props, "after"));
    if (!before || !after || !builtWith_) {
        content_ = pageCardMissing(l10n.diffNothingToCompare());
        layout()->addWidget(content_);
        return;
    }
    const std::optional<QString> documentId = propText(propAt(props, "documentId"));
    // The page defaults to 1 and pageBefore to that page: with only "page" 4 given, both sides
    // show page 4. A separate pageBefore covers a page whose position moved between the versions.
    const int p = pageNumber(propIntOrNull(propAt(props, "page")).value_or(1));
    const int pb = pageNumber(propIntOrNull(propAt(props, "pageBefore")).value_or(p));
    // A page holds at most as many words as its word count can say.
    constexpr std::int64_t mostWords = std::numeric_limits<int>::max();
    // A count that can't be read is taken as 0. The difference is formed in 64 bits, where two
    // counts within the int range cannot overflow.
    const std::int64_t wb = propCountOrNull(propAt(props, "wordsBefore"), mostWords).value_or(0);
    const std::int64_t wa = propCountOrNull(propAt(props, "wordsAfter"), mostWords).value_or(0);
    const Json& titleValue = propAt(props, "title");
    // Written as text: a number as written, a list or map as JSON; untrimmed text.
    const QString title = titleValue.is_string() ? stringOf(titleValue) : propStr(titleValue);
    const ModelLabels labels(l10n);

    PageThumbnail::TapAction open;
    if (documentId) {
        QPointer<PdfDiffCard> self(this);
        // Captures the page number of the version after, so the thumbnail of the version before
        // opens that page too, even when pageBefore differs.
        open = [self, id = *documentId, p] {
            if (self)
                if (ProviderContainer* c = self->container())
                    AppActions(*c).showPage(id, p);
        };
    }

    auto* frame = new ComponentFrame({.icon = icon, .title = l10n.pageCardTitle(p, title),
                                      .bodyInset = QMargins(inset, inset, inset, inset)});
    frame->setActions(diffActions(l10n, wa - wb, open));

    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Captures locals by reference and is called only within this function. The container can be
    // dereferenced because the check above has returned for a null one.
    auto side = [&](const QString& name, const char* layoutKey, const QString& key, int page) {
        const Json& layoutValue = propAt(props, layoutKey);
        // A layout that isn't text is passed on as an empty name.
        const QString layoutName = layoutValue.is_string() ? stringOf(layoutValue) : QString();
        return new DiffSide(*builtWith_, name, labels.layoutValue(layoutName), key, page, open);
    };
    // Equal stretch gives both sides the same width, so their pages appear at the same scale
    // limits; the arrow column between them takes only what it needs.
    row->addWidget(side(l10n.diffBefore(), "layoutBefore", *before, pb), 1, Qt::AlignTop);
    row->addLayout(arrowColumn());
    row->addWidget(side(l10n.diffAfter(), "layoutAfter", *after, p), 1, Qt::AlignTop);
    frame->setBody(body);

    content_ = new CardWidth(maxWidth, frame);
    layout()->addWidget(content_);
}

} // namespace quillory
