/*
 * Builds the card of one page and turns its controls into document operations. The constructor
 * makes the widgets with no page in them; showPage() then fills the header and ties the controls
 * to the page, and buildRows() lets in more block rows, a budget at a time. Both end in
 * showRows(), which gives the keyed list the blocks that should have rows now. Edits go out
 * through DocumentEdit and come back as a new page passed to showPage(), so the card does not
 * change the page it holds. The header changes between one and two lines as the card's width or
 * the number's width changes.
 */
#include "ui/document/page_card.h"

#include "core/theme/app_theme.h"
#include "features/workspace/ui_notifier.h"
#include "features/workspace/viewer/viewer_notifier.h"
#include "l10n/app_localizations.h"
#include "l10n/model_labels.h"
#include "ui/common/color_role.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/pill.h"
#include "ui/common/toolbar_button.h"
#include "ui/document/block_row.h"
#include "ui/document/document_blocks.h"
#include "ui/document/editor_menu.h"
#include "ui/document/synced_text_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace quillory {

namespace {

constexpr char32_t kPageAddIcon = 57661;
constexpr char32_t kLayoutIcon = 57644;
constexpr char32_t kShowIcon = 57530;
constexpr char32_t kPageUpIcon = 57418;
constexpr char32_t kPageDownIcon = 57410;
constexpr char32_t kDeleteIcon = 57742;

QFont numberFont()
{
    TextStyle style = TextTheme::of().labelSmall;
    style.weight = 600;
    style.letterSpacing = 0.8;
    return style.font();
}

} // namespace

// Each widget is made once here and given its content later by showPage(). The texts in the
// context are used at once, so its l10n must be set before a card is made.
PageCard::PageCard(ProviderContainer& container, EditorContext context, DocumentEdit edit, QWidget* parent)
    : QFrame(parent), container_(container), context_(std::move(context)), edit_(std::move(edit))
{
    setObjectName(QStringLiteral("PageCard"));
    setProperty("card", true);
    const AppLocalizations& l10n = *context_.l10n;
    auto* column = new QVBoxLayout(this);
    // One pixel on each side stays free of children; oneLineWidth() adds these two pixels to what
    // the header needs.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header_ = new QVBoxLayout(header);
    header_->setContentsMargins(16, 8, 8, 8);
    header_->setSpacing(4);
    lineA_ = new QHBoxLayout();
    lineA_->setSpacing(8);
    lineB_ = new QHBoxLayout();
    lineB_->setSpacing(8);
    header_->addLayout(lineA_);
    header_->addLayout(lineB_);
    number_ = new ElidedLabel({}, numberFont(), header);
    number_->setObjectName(QStringLiteral("pageNumber"));
    number_->setTint(ColorRole::muted);
    number_->setMaxLines(1);
    // A fixed width leaves the spare room of the line to the title, which is added with a stretch
    // of 1.
    number_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    title_ = new SyncedTextField(*context_.scheduler, {}, header);
    title_->setObjectName(QStringLiteral("pageTitle"));
    layout_ = new Pill({}, header);
    layout_->setObjectName(QStringLiteral("layoutPill"));
    layout_->setCursor(Qt::PointingHandCursor);
    layout_->setToolTip(l10n.editorLayout());
    // A mouse release on the pill arrives in eventFilter(), which opens the layout menu.
    layout_->installEventFilter(this);
    pageActions_ = new QWidget(header);
    auto* actions = new QHBoxLayout(pageActions_);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    auto button = [this](const QString& name) {
        auto* b = new ToolbarButton({}, pageActions_);
        b->setObjectName(name);
        return b;
    };
    show_ = button(QStringLiteral("pageShow"));
    up_ = button(QStringLiteral("pageMoveUp"));
    down_ = button(QStringLiteral("pageMoveDown"));
    delete_ = button(QStringLiteral("pageDelete"));
    for (ToolbarButton* b : {show_, up_, down_, delete_})
        actions->addWidget(b, 0, Qt::AlignVCenter);
    pageActions_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The controls get their places now, before any width is known; resizeEvent() chooses again
    // with the real width.
    placeHeader(true);
    column->addWidget(header);

    auto* divider = new QFrame(this);
    divider->setProperty("divider", true);
    divider->setFixedHeight(1);
    column->addWidget(divider);

    auto* body = new QWidget(this);
    auto* blocks = new QVBoxLayout(body);
    blocks->setContentsMargins(8, 8, 12, 10);
    blocks->setSpacing(2);
    column->addWidget(body);
    // A card whose rows are still coming stands at its page's expected
    // height: the room left stays empty below them.
    column->addStretch(1);

    addBlock_ = new QPushButton(l10n.editorAddBlock(), body);
    addBlock_->setObjectName(QStringLiteral("addBlock"));
    addBlock_->setProperty("buttonKind", QStringLiteral("text"));
    addBlock_->setIcon(glyphIcon(kPageAddIcon, colorOf(ColorRole::muted)));
    addBlock_->setIconSize(QSize(14, 14));
    addBlock_->setCursor(Qt::PointingHandCursor);
    addBlock_->setToolTip(l10n.editorAddBlock());
    addBlock_->setFont(TextTheme::of().bodySmall.font());
    connect(addBlock_, &QPushButton::clicked, this, [this] { openAddBlockMenu(); });
    blocks->addWidget(addBlock_, 0, Qt::AlignLeft);

    // A block that keeps its id keeps its row: the list hands the new version of the block to the
    // existing widget, and makes a row only for a key it does not have yet.
    rows_ = std::make_unique<KeyedList<BlockPtr, BlockRow>>(
        blocks, KeyedList<BlockPtr, BlockRow>::Hooks{
                    .key = [this](const BlockPtr& b) { return keyOf(b->id()); },
                    .create = [this, body](const BlockPtr& b) { return new BlockRow(context_, edit_, b, body); },
                    .update = [](BlockRow* r, const BlockPtr& b) { r->showBlock(b); },
                });
}

// BlockRow is only declared in the header, so the destructor is defined here, where the type of
// the rows is complete.
PageCard::~PageCard() = default;

BlockRow* PageCard::rowFor(const QString& blockId) const { return rows_->widgetFor(keyOf(blockId)); }

// Pages are compared by pointer, so a change shows when it comes as a new page object. The count
// is part of the test because it decides which buttons work: when page 2 of 2 becomes page 2 of 3,
// the page is the same but its move down button must be enabled.
void PageCard::showPage(const PagePtr& page, int index, int pageCount)
{
    if (page == page_ && index == index_ && pageCount == count_)
        return;
    const AppLocalizations& l10n = *context_.l10n;
    // Compared before index_ is overwritten. The index starts at -1, so the first page shown, even
    // at index 0, counts as a new number.
    const bool numberChanged = index != index_;
    page_ = page;
    index_ = index;
    count_ = pageCount;
    if (numberChanged) {
        number_->setText(l10n.editorPageNumber(index + 1));
        // The number keeps its whole text: the header wraps instead.
        number_->setMinimumWidth(number_->sizeHint().width());
    }
    // Every control acts on this page by its id, wherever the page stands
    // when the edit runs (the agent may have moved or deleted it).
    const DocumentEdit edit = edit_;
    // The callbacks hold their own copies of the edit and the id, so they do not depend on what
    // page_ is by the time they run.
    const QString id = page->id();
    title_->configure({.value = page->title(),
                       .onCommit =
                           [edit, id](const QString& t) {
                               // Only the title is set in the operation, and the index is the one
                               // onPage() passes when the edit runs, not the index known here.
                               edit.onPage(id, [t](std::int64_t i) { return UpdatePage{.pageIndex = i, .title = t}; });
                           },
                       .style = SyncedTextField::Style{.name = QStringLiteral("titleSmall")},
                       .hint = l10n.editorSectionTitleHint()});
    layout_->setProps({.label = ModelLabels(l10n).layout(pageLayoutName(page->layout())), .icon = kLayoutIcon});
    ProviderContainer* c = &container_;
    // Showing goes by index, unlike the edits below. The copy is renewed whenever the page gets
    // another index, because the early return above does not apply then.
    const int i = index;
    show_->setProps({.icon = kShowIcon, .tooltip = l10n.editorShowInPreview(), .onPressed = [c, i] {
                         SyncedTextField::flushAll();
                         c->notifier(uiProvider)->setEditorMode(EditorMode::preview);
                         // The viewer counts pages from 1: index 0 reveals page 1.
                         c->notifier(viewerProvider)->reveal(i + 1);
                     }});
    // The buttons leave the focus in the field the user was typing in:
    // that typing is committed first, as a step of its own.
    up_->setProps({.icon = kPageUpIcon, .tooltip = l10n.editorMoveUp(), .onPressed = [edit, id] {
                       SyncedTextField::flushAll();
                       edit.onPage(id, [](std::int64_t at) { return MovePage{at, at - 1}; });
                   }});
    down_->setProps({.icon = kPageDownIcon, .tooltip = l10n.editorMoveDown(), .onPressed = [edit, id] {
                         SyncedTextField::flushAll();
                         edit.onPage(id, [](std::int64_t at) { return MovePage{at, at + 1}; });
                     }});
    delete_->setProps({.icon = kDeleteIcon, .tooltip = l10n.editorDeletePage(), .onPressed = [edit, id] {
                           SyncedTextField::flushAll();
                           edit.onPage(id, [](std::int64_t at) { return DeletePage{at}; });
                       }});
    // With 3 pages, index 0 cannot move up and index 2 cannot move down, since 2 < 2 fails. The
    // last page left in a document cannot be deleted.
    up_->setEnabled(index >= 1);
    down_->setEnabled(index < pageCount - 1);
    delete_->setEnabled(pageCount >= 2);
    // A wider number, such as 10 after 9, can make one line too narrow although the card keeps its
    // width and no resize event comes.
    if (numberChanged && headerPlaced_)
        placeHeader(width() >= oneLineWidth());
    // On a new card built_ is 0, so a page with blocks shows no rows yet, while a page without
    // blocks is complete at once.
    showRows();
}

int PageCard::rowCost(const DocBlock& block)
{
    // Roughly in steps of what a one-line field costs to make and lay out.
    switch (block.kind()) {
    case BlockKind::heading: return 1;
    case BlockKind::table: {
        const auto& t = static_cast<const TableBlock&>(block);
        // One step per cell, with one row added to those the table holds, and 2 on top: 3 rows of
        // 4 columns cost (3 + 1) * 4 + 2 = 18. A table without columns is counted as having one.
        return int((t.rows().size() + 1) * std::max<qsizetype>(1, t.columns().size())) + 2;
    }
    case BlockKind::metrics: return 2 * int(static_cast<const MetricsBlock&>(block).items().size());
    case BlockKind::image: return 2;
    default: return 3; // a field of many lines
    }
}

// Counts how many more blocks fit, then has showRows() make their rows. With a budget of 10 and
// blocks costing 1, 3 and 18, the first call takes two and returns 4; the next takes the third
// alone and returns 18. It returns 0 when the card is complete or has no page yet.
int PageCard::buildRows(int budget)
{
    if (complete_ || !page_)
        return 0;
    const BlockList& blocks = page_->blocks();
    int spent = 0;
    while (built_ < blocks.size()) {
        const int cost = rowCost(*blocks.at(built_));
        // The first row of a call passes whatever it costs. Without the test on spent, a block
        // dearer than the budget would keep the card from ever being completed.
        if (spent > 0 && spent + cost > budget)
            break;
        spent += cost;
        ++built_;
    }
    complete_ = built_ >= blocks.size();
    showRows();
    return spent;
}

// Needs page_ to be set. If a new version has no more blocks than the card has rows, the card
// becomes complete here, without another call of buildRows(). Once complete it stays so, and
// built_ follows the page's length.
void PageCard::showRows()
{
    const BlockList& blocks = page_->blocks();
    // A complete card keeps every block of each new version; a card on its
    // way keeps as many first blocks as it has rows.
    if (complete_ || built_ >= blocks.size()) {
        built_ = blocks.size();
        complete_ = true;
        rows_->reconcile(blocks);
    } else {
        rows_->reconcile(std::vector<BlockPtr>(blocks.begin(), blocks.begin() + std::ptrdiff_t(built_)));
    }
    // While rows are missing, the button would stand under a block that is not the page's last.
    addBlock_->setVisible(complete_);
    const auto& widgets = rows_->widgets();
    for (std::size_t b = 0; b < widgets.size(); ++b) {
        BlockRow* row = widgets[b];
        // The last position is judged by the page's blocks, not by the rows built: with 3 rows of
        // 10 blocks, no row is marked as last.
        row->setPosition(b == 0, b + 1 == blocks.size());
        // A row placed in a card on screen would be shown, and its widgets
        // polished, by events posted for later: in the next frame, which
        // should only paint. They are shown and polished now instead.
        if (!row->isVisible() && !row->testAttribute(Qt::WA_WState_ExplicitShowHide) && row->parentWidget()->isVisible())
            row->show();
    }
    ensurePolished();
}

// The margins, the number, the narrowest title, the pill, the actions and the three gaps between
// these four widgets. With hints of 50, 80 and 120 for number, pill and actions this gives 24 + 50
// + 160 + 80 + 120 + 24 + 2 = 460. Size hints are used, not current widths, so the answer does not
// depend on how the header is arranged now.
int PageCard::oneLineWidth() const
{
    const QMargins m = header_->contentsMargins();
    return m.left() + m.right() + number_->sizeHint().width() + inlineTitleWidth + layout_->sizeHint().width() +
           pageActions_->sizeHint().width() + 3 * lineA_->spacing() + 2;
}

// Does nothing when the arrangement stays the same, so a resize that does not cross the limit
// leaves both lines as they are.
void PageCard::placeHeader(bool oneLine)
{
    if (headerPlaced_ && oneLine == headerOneLine_)
        return;
    headerPlaced_ = true;
    headerOneLine_ = oneLine;
    for (QHBoxLayout* line : {lineA_, lineB_})
        while (QLayoutItem* item = line->takeAt(0))
            delete item; // the widgets stay; only their places go
    // On a line of its own the number stands over the title's text, which
    // begins after the field's inner spacing.
    lineA_->setContentsMargins(oneLine ? 0 : SyncedTextField::denseSpacing, 0, 0, 0);
    lineA_->addWidget(number_, 0, Qt::AlignVCenter);
    if (oneLine) {
        lineA_->addWidget(title_, 1, Qt::AlignVCenter);
        lineA_->addWidget(layout_, 0, Qt::AlignVCenter);
        lineA_->addWidget(pageActions_, 0, Qt::AlignVCenter);
    } else {
        // The stretch pushes the page actions to the right end, away from the number.
        lineA_->addStretch(1);
        lineA_->addWidget(pageActions_, 0, Qt::AlignVCenter);
        lineB_->addWidget(title_, 1, Qt::AlignVCenter);
        lineB_->addWidget(layout_, 0, Qt::AlignVCenter);
    }
}

void PageCard::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // At exactly the needed width the header is still on one line.
    placeHeader(width() >= oneLineWidth());
}

// The check mark is taken from the page as it is when the menu opens. A choice may come after the
// page has changed, so each entry carries the page's id and finds the index when it runs.
void PageCard::openLayoutMenu()
{
    if (!page_)
        return;
    const ModelLabels labels(*context_.l10n);
    const DocumentEdit edit = edit_;
    const QString id = page_->id();
    QList<EditorMenuEntry> entries;
    for (const PageLayout layout : kPageLayouts)
        entries.push_back({.text = labels.layout(pageLayoutName(layout)),
                           .checked = layout == page_->layout(),
                           .onChosen = [edit, id, layout] {
                               edit.onPage(id, [layout](std::int64_t i) { return UpdatePage{.pageIndex = i, .layout = layout}; });
                           }});
    openEditorMenu(layout_, context_.l10n->editorLayout(), entries);
}

void PageCard::openAddBlockMenu()
{
    if (!page_)
        return;
    const AppLocalizations& l10n = *context_.l10n;
    const ModelLabels labels(l10n);
    const DocumentEdit edit = edit_;
    const QString id = page_->id();
    QList<EditorMenuEntry> entries;
    for (const BlockKind kind : kBlockKinds)
        entries.push_back({.text = labels.blockKind(blockKindType(kind)),
                           .icon = blockKindIcon(kind),
                           .onChosen = [edit, id, kind, texts = context_.l10n] {
                               // The empty block is made when the entry is chosen, not when the
                               // menu opens, and the operation holds it until onPage() supplies
                               // the index.
                               edit.onPage(id, [block = emptyBlock(*texts, kind)](std::int64_t i) {
                                   return InsertBlock{.pageIndex = i, .block = block};
                               });
                           }});
    openEditorMenu(addBlock_, l10n.editorAddBlock(), entries);
}

bool PageCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == layout_ && event->type() == QEvent::MouseButtonRelease) {
        openLayoutMenu();
        // The release ends here and does not reach the pill; other events go on to the base class.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace quillory
