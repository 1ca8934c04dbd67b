/*
 * Shows a resolved document version as one tappable row per page. The constructor prepares the
 * layout and hands over the props; showVersion then receives a version key, skips the work if that
 * key is already built, and otherwise fetches the document from the snapshot store for rebuild.
 * The rebuild replaces the whole widget tree under content_, first finding the fullest page so
 * that the bars in all rows share one scale. A tap goes through the card's current provider
 * container to AppActions.
 */
#include "ui/chat/components/page/document_outline_card.h"

#include "core/theme/app_theme.h"
#include "features/document/export/snapshot_store.h"
#include "l10n/app_localizations.h"
#include "l10n/model_labels.h"
#include "ui/app_actions/app_actions.h"
#include "ui/chat/components/chrome/card_width.h"
#include "ui/chat/components/chrome/component_frame.h"
#include "ui/common/elided_label.h"
#include "ui/common/pill.h"
#include "ui/common/tappable.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace quillory {

namespace {

// A page's share of words: a 5-high rounded bar on the hover colour.
class ShareBar : public QWidget {
public:
    // The fraction is clamped to 0 … 1, so the filled part drawn from it cannot run past the
    // track.
    ShareBar(double fraction, QColor fill) : fraction_(std::clamp(fraction, 0.0, 1.0)), fill_(fill)
    {
        setObjectName(QStringLiteral("OutlineShare"));
        setFixedHeight(5);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setProperty("fraction", fraction_);
    }
    // A minimum width of 0 lets a narrow row squeeze the bar down while its height of 5 stays.
    QSize minimumSizeHint() const override { return {0, 5}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colorOf(ColorRole::hover));
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        // A page without words shows the bare track.
        if (fraction_ > 0) {
            p.setBrush(fill_);
            p.drawRoundedRect(QRectF(0, 0, width() * fraction_, height()), 4, 4);
        }
    }

private:
    double fraction_;
    QColor fill_;
};

// One page's row: a tap target for the whole row.
class OutlineRow : public Tappable {
public:
    explicit OutlineRow(std::function<void()> tap)
    {
        setObjectName(QStringLiteral("OutlineRow"));
        setCursor(Qt::PointingHandCursor);
        setOnTap(std::move(tap));
        setTakesEveryPress(true);
    }
};

using Outline = DocumentOutlineCard;

// The page's number, title and layout.
void addPageCells(QHBoxLayout* line, const DocPage& page, int number, const ModelLabels& labels)
{
    auto* numberLabel = new ElidedLabel(QString::number(number), TextTheme::of().labelMedium.font());
    numberLabel->setObjectName(QStringLiteral("OutlineNumber"));
    numberLabel->setTint(ColorRole::faint);
    numberLabel->setFixedWidth(Outline::numberWidth);
    line->addWidget(numberLabel, 0, Qt::AlignVCenter);
    auto* title = new ElidedLabel(page.title(), TextTheme::of().bodyMedium.font());
    title->setObjectName(QStringLiteral("OutlineTitle"));
    // The Ignored policy keeps a long title from widening the row: its width comes from the
    // stretch factor alone, and the text is elided to fit.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setMaxLines(1);
    title->setToolTipWhenElided(true);
    line->addWidget(title, 5, Qt::AlignVCenter);
    line->addSpacing(Outline::pillGap);
    auto* layoutPill = new Pill({.label = labels.layout(pageLayoutName(page.layout()))});
    layoutPill->setObjectName(QStringLiteral("OutlineLayout"));
    layoutPill->setFixedWidth(Outline::layoutWidth);
    line->addWidget(layoutPill, 0, Qt::AlignVCenter);
}

// The page's share of the words of the fullest page, as a bar and a count.
QWidget* wordShare(int words, int most, const QColor& fill)
{
    auto* share = new QWidget;
    auto* shareLine = new QHBoxLayout(share);
    shareLine->setContentsMargins(0, 0, 0, 0);
    shareLine->setSpacing(0);
    // The caller passes a most of at least 1, so this cannot divide by zero. Both counts become
    // double first, as whole-number division would give 0 for every page but the fullest: 150
    // words against 600 fill 0.25 of the bar.
    shareLine->addWidget(new ShareBar(double(words) / double(most), fill), 1, Qt::AlignVCenter);
    auto* count = new ElidedLabel(QString::number(words), TextTheme::of().labelSmall.font());
    count->setObjectName(QStringLiteral("OutlineWords"));
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    count->setFixedWidth(Outline::wordsWidth);
    shareLine->addWidget(count, 0, Qt::AlignVCenter);
    // With its own size hint ignored, this cell is sized by stretch like the title, which keeps
    // the bars the same length from row to row.
    share->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return share;
}

} // namespace

// The outer layout is installed before setProps, because rebuild adds its content to layout().
DocumentOutlineCard::DocumentOutlineCard(CardContext context, const Json& props, QWidget* parent)
    : VersionCard(std::move(context), parent)
{
    setObjectName(QStringLiteral("DocumentOutlineCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    setProps(props);
}

DocumentOutlineCard::~DocumentOutlineCard() = default;

void DocumentOutlineCard::showVersion(const std::optional<QString>& key, const WorkspaceStatePtr&)
{
    // built_ tells the first call from later ones. Without it a first call with no key would equal
    // the initially empty shownKey_ and return before rebuild could collapse the card.
    if (built_ && key == shownKey_)
        return;
    built_ = true;
    shownKey_ = key;
    SnapshotStore* store = snapshots();
    rebuild(key && store ? store->get(*key) : nullptr);
}

void DocumentOutlineCard::rebuild(const DocumentPtr& document)
{
    // Deleting the old content also takes it out of the layout and destroys its rows. On the first
    // build the pointer is null and the delete does nothing.
    delete content_;
    content_ = nullptr;
    if (!document) {
        // Fixing the height at 0 collapses the card but also pins its minimum and maximum, so the
        // two calls below must lift both limits when a document turns up later.
        setFixedHeight(0);
        return;
    }
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    const AppLocalizations& l10n = context().texts();
    const ModelLabels labels(l10n);
    std::vector<int> words;
    // Starting from 1 rather than 0 keeps the divisor valid when every page is empty.
    int most = 1;
    for (const auto& page : document->pages()) {
        words.push_back(page->wordCount());
        most = std::max(most, words.back());
    }
    QColor fill = QColor::fromRgba(document->theme().accent());
    fill.setAlphaF(0.75);

    auto* frame = new ComponentFrame(
        {.icon = icon,
         .title = l10n.outlineTitle(),
         .subtitle = document->metadata().title() + QStringLiteral(" · ") + l10n.documentPageCount(qsizetype(words.size())),
         .bodyInset = QMargins(0, 4, 0, 4)});
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const QString id = document->id();
    QPointer<DocumentOutlineCard> self(this);
    // The index ties each page to its entry in words, which was filled in the same order, and
    // gives the page number counted from 1.
    for (std::size_t i = 0; i < document->pages().size(); ++i) {
        const auto& page = *document->pages()[i];
        const int number = int(i) + 1;
        // The tap holds a guarded pointer and a copy of the id rather than the document. It looks
        // up the container when tapped, so it does nothing if the card is gone or has no
        // container.
        auto* row = new OutlineRow([self, id, number] {
            if (self)
                if (ProviderContainer* c = self->container())
                    AppActions(*c).showPage(id, number);
        });
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 7, 12, 7);
        line->setSpacing(0);
        addPageCells(line, page, number, labels);
        line->addSpacing(pillGap);
        // Stretch 4 here against 5 for the title: of 450 spare pixels the title gets 250 and the
        // share 200.
        line->addWidget(wordShare(words[i], most, fill), 4, Qt::AlignVCenter);
        rows->addWidget(row);
    }
    frame->setBody(body);
    content_ = new CardWidth(maxWidth, frame);
    layout()->addWidget(content_);
}

} // namespace quillory
