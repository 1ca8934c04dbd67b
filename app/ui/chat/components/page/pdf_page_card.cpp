/*
 * Presents a single page of a stored version, with its thumbnail next to its facts. The base class
 * delivers a version key to showVersion, which compares key and props with those last built and
 * calls rebuild only on a difference. The rebuild loads the version, settles on a valid page
 * number and uses that one number for the title, thumbnail, facts and open action. The two helpers
 * at the top have external linkage and also provide the fallback text of other cards.
 */
#include "ui/chat/components/page/pdf_page_card.h"

#include "core/theme/app_theme.h"
#include "features/document/export/snapshot_store.h"
#include "l10n/app_localizations.h"
#include "l10n/model_labels.h"
#include "ui/app_actions/app_actions.h"
#include "ui/chat/components/chrome/card_width.h"
#include "ui/chat/components/chrome/component_button.h"
#include "ui/chat/components/chrome/component_frame.h"
#include "ui/chat/components/chrome/prop_readers.h"
#include "ui/common/elided_label.h"
#include "ui/common/flow_layout.h"
#include "ui/common/page_thumbnail.h"
#include "ui/common/pill.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace quillory {

QWidget* pageCardFact(const QString& label, const QString& value)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("PageCardFact"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 4);
    line->setSpacing(0);
    auto* name = new ElidedLabel(label, TextTheme::of().labelSmall.font());
    name->setObjectName(QStringLiteral("PageCardFactLabel"));
    name->setTint(ColorRole::muted);
    // The same fixed width in every row lines the values up in a column.
    name->setFixedWidth(PdfPageCard::factLabelWidth);
    auto* shown = new ElidedLabel(value, TextTheme::of().labelMedium.font());
    shown->setObjectName(QStringLiteral("PageCardFactValue"));
    line->addWidget(name, 0, Qt::AlignVCenter);
    line->addWidget(shown, 1, Qt::AlignVCenter);
    return row;
}

QWidget* pageCardMissing(const QString& message)
{
    auto* label = new ElidedLabel(message, TextTheme::of().bodySmall.font());
    label->setObjectName(QStringLiteral("CardMissing"));
    label->setTint(ColorRole::muted);
    label->setMaxLines(0);
    return label;
}

// Installs the layout first, because rebuild adds to layout() whether or not the version is found.
PdfPageCard::PdfPageCard(CardContext context, const Json& props, QWidget* parent)
    : VersionCard(std::move(context), parent)
{
    setObjectName(QStringLiteral("PdfPageCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    setProps(props);
}

PdfPageCard::~PdfPageCard() = default;

void PdfPageCard::showVersion(const std::optional<QString>& key, const WorkspaceStatePtr&)
{
    // A version never changes under its key: the same key and props show
    // the same card.
    auto props = std::make_shared<const Json>(this->props());
    // The props are compared by value against the copy kept from the last build. They matter
    // beside the key because page, caption and added change the card while the version stays the
    // same. built_ covers the first call, when an absent key would already equal shownKey_.
    if (built_ && key == shownKey_ && shownProps_ && *shownProps_ == *props)
        return;
    built_ = true;
    shownKey_ = key;
    shownProps_ = std::move(props);
    rebuild(key);
}

namespace {

// Each kind of block on the page once, in the order of its first block.
QWidget* blockKindPills(const DocPage& page, const ModelLabels& labels)
{
    auto* kinds = new QWidget;
    kinds->setObjectName(QStringLiteral("PageCardKinds"));
    auto* flow = new FlowLayout(4, 4, kinds);
    flow->setContentsMargins(0, 0, 0, 0);
    QList<BlockKind> seen;
    for (const BlockPtr& block : page.blocks()) {
        // Blocks of kinds A, B, A give two pills, A then B. The search through the list is linear,
        // but the list holds each kind at most once and so stays short.
        if (seen.contains(block->kind()))
            continue;
        seen.append(block->kind());
        flow->addWidget(new Pill({.label = labels.blockKind(blockKindType(block->kind()))}));
    }
    return kinds;
}

// The page's place in its version: n counts from 1 and count is the number of pages.
struct PageNumber {
    int n;
    std::int64_t count;
};

// The document's title, the page's layout, words, blocks and number, and its kinds of block.
QVBoxLayout* pageFacts(const QString& documentTitle, const DocPage& page, PageNumber number,
                       const AppLocalizations& l10n, const ModelLabels& labels)
{
    auto* facts = new QVBoxLayout;
    facts->setContentsMargins(0, 0, 0, 0);
    facts->setSpacing(0);
    auto* title = new ElidedLabel(documentTitle, TextTheme::of().labelLarge.font());
    title->setObjectName(QStringLiteral("PageCardDocumentTitle"));
    title->setMaxLines(2);
    facts->addWidget(title);
    facts->addSpacing(10);
    facts->addWidget(pageCardFact(l10n.pageCardLayout(), labels.layout(pageLayoutName(page.layout()))));
    facts->addWidget(pageCardFact(l10n.pageCardWords(), QString::number(page.wordCount())));
    facts->addWidget(pageCardFact(l10n.pageCardBlocks(), QString::number(page.blocks().size())));
    facts->addWidget(pageCardFact(l10n.pageCardPage(), l10n.pageCardPageOf(number.n, number.count)));
    facts->addSpacing(6);
    facts->addWidget(blockKindPills(page, labels));
    // A page without blocks leaves the row of pills empty, so a line of text says so instead.
    if (page.blocks().empty())
        facts->addWidget(pageCardMissing(l10n.pageCardEmptyPage()));
    return facts;
}

} // namespace

void PdfPageCard::rebuild(const std::optional<QString>& key)
{
    delete content_;
    content_ = nullptr;
    // Cleared before anything can return early, so shownPage() reports none while the fallback
    // text is up.
    shownPage_.reset();
    const AppLocalizations& l10n = context().texts();
    SnapshotStore* store = snapshots();
    const DocumentPtr version = key && store ? store->get(*key) : nullptr;
    // A version with no pages is handled like a missing one. Past this point count is at least 1,
    // which std::clamp below needs, as its lower bound may not exceed the upper.
    if (!version || version->pages().empty()) {
        content_ = pageCardMissing(l10n.pageCardUnavailable());
        layout()->addWidget(content_);
        return;
    }
    const Json& props = this->props();
    const auto count = std::int64_t(version->pages().size());
    // Clamped in 64 bits before narrowing to int. In a version of 5 pages, 9 gives 5, 0 gives 1,
    // and a page that is absent or unreadable gives 1.
    const int n = int(std::clamp<std::int64_t>(propIntOrNull(propAt(props, "page")).value_or(1), 1, count));
    shownPage_ = n;
    const DocPage& page = *version->pages()[std::size_t(n - 1)];
    const ModelLabels labels(l10n);

    // A caption wins over "added"; with neither the subtitle stays unset.
    std::optional<QString> subtitle = propText(propAt(props, "caption"));
    if (!subtitle && propTrue(propAt(props, "added")))
        subtitle = l10n.pageCardNewPage();

    const QString documentId = version->id();
    QPointer<PdfPageCard> self(this);
    // Shared by the button and the thumbnail. It captures copies of the id and page number and a
    // guarded pointer, so a late call after the card is destroyed does nothing.
    auto open = [self, documentId, n] {
        if (self)
            if (ProviderContainer* c = self->container())
                AppActions(*c).showPage(documentId, n);
    };

    auto* frame = new ComponentFrame({.icon = icon,
                                      .title = l10n.pageCardTitle(n, page.title()),
                                      .subtitle = subtitle,
                                      .bodyInset = QMargins(inset, inset, inset, inset)});
    auto* openButton = new ComponentButton({.label = l10n.pageCardOpen(), .icon = openIcon, .onPressed = open});
    openButton->setObjectName(QStringLiteral("PageCardOpen"));
    frame->setActions({openButton});

    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The key is set here, because version can be non-null only when there was one.
    row->addWidget(new PageThumbnail(*container(), *key, n, thumbnailWidth, open), 0, Qt::AlignTop);
    row->addSpacing(16);

    QVBoxLayout* facts = pageFacts(version->metadata().title(), page, {n, count}, l10n, labels);
    // The stretch takes up the height left beside a taller thumbnail, keeping the facts together
    // at the top.
    facts->addStretch(1);
    row->addLayout(facts, 1);
    frame->setBody(body);

    // content_ is the root of everything built here, so the single delete at the start of the next
    // rebuild removes frame, body and button together.
    content_ = new CardWidth(maxWidth, frame);
    layout()->addWidget(content_);
}

} // namespace quillory
