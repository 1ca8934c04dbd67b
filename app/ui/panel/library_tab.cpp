/*
 * Lays out a scrolling page with the documents of the active thread's project, those of the other
 * projects, and the templates. A watch on the workspace passes its state to show, which splits the
 * documents in two and reconciles each part with a list of tiles keyed by document id. The tiles
 * act through AppActions or the workspace notifier, and changes to the workspace come back by way
 * of the same watch. The query methods read the widgets rather than the state, so they tell what
 * the page holds at that moment.
 */
#include "ui/panel/library_tab.h"

#include "../tivex/src/interaction/tiv_right_click_menu.h"
#include "core/theme/app_theme.h"
#include "core/time/date_time.h"
#include "features/document/data/doc_templates.h"
#include "features/workspace/workspace_notifier.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"
#include "ui/app_actions/app_actions.h"
#include "ui/common/elided_label.h"
#include "ui/common/flow_layout.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/icons.h"
#include "ui/common/keyed_list.h"
#include "ui/common/live_page_thumbnail.h"
#include "ui/common/plain_text.h"
#include "ui/common/scroll_page.h"
#include "ui/common/template_tile.h"
#include "ui/common/time_texts.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>


namespace quillory {

namespace {

// kFrameWidth + kInnerActive must equal kInnerIdle (2 + 2 = 4): that keeps the thumbnail in place
// when its document becomes active, and the tile's fixed height counts on it.
constexpr int kFrameWidth = 2;
constexpr int kFrameRadius = 6;
constexpr int kInnerActive = 2;
constexpr int kInnerIdle = 4;

// The 2-px primary frame of the active document's thumbnail; the same
// room stays empty on the others, so every tile has one size.
class ThumbnailFrame : public QWidget {
public:
    ThumbnailFrame()
    {
        layout_ = new QVBoxLayout(this);
        layout_->setSpacing(0);
        // Sets the idle margins, so the room for the frame is there before any document is shown.
        setActive(false);
    }
    void setChild(QWidget* child) { layout_->addWidget(child); }
    void setActive(bool active)
    {
        active_ = active;
        const int inner = active ? kFrameWidth + kInnerActive : kInnerIdle;
        layout_->setContentsMargins(inner, inner, inner, inner);
        // Both states have the same margins, so no layout change would bring a repaint; it has to
        // be asked for.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!active_)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(colorOf(ColorRole::primary), kFrameWidth));
        p.setBrush(Qt::NoBrush);
        // A pen is drawn centred on its path. Moving the path in by half the width, 1 px, keeps
        // the whole 2-px line inside the widget.
        const qreal half = kFrameWidth / 2.0;
        p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kFrameRadius, kFrameRadius);
    }

private:
    QVBoxLayout* layout_;
    bool active_ = false;
};

ElidedLabel* heading(const QString& text)
{
    auto* label = new ElidedLabel(text, TextTheme::of().labelMedium.font());
    label->setObjectName(QStringLiteral("libraryHeading"));
    label->setTint(ColorRole::muted);
    return label;
}

// What one tile shows. Two items are equal when they hold the same document pointer and the same
// active flag, so a new version of a document makes a different item even under the same id.
struct TileItem {
    DocumentPtr document;
    bool active;
    friend bool operator==(const TileItem& a, const TileItem& b)
    {
        return a.document == b.document && a.active == b.active;
    }
};

using TileList = KeyedList<TileItem, LibraryDocTile>;

} // namespace

// --- a document tile -------------------------------------------------------

LibraryDocTile::LibraryDocTile(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("libraryDocTile"));
    // The width is fixed first because the height below is measured from it: the title wraps at
    // this width.
    setFixedWidth(width);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // setDocument casts frame_ back to ThumbnailFrame without a check, so nothing else may be
    // stored in it.
    frame_ = new ThumbnailFrame;
    column->addWidget(frame_, 0, Qt::AlignLeft);
    column->addSpacing(6);
    title_ = new ElidedLabel({}, TextTheme::of().labelMedium.font());
    title_->setObjectName(QStringLiteral("libraryDocTitle"));
    title_->setMaxLines(2);
    column->addWidget(title_);
    detail_ = new ElidedLabel({}, TextTheme::of().labelSmall.font());
    detail_->setObjectName(QStringLiteral("libraryDocDetail"));
    detail_->setTint(ColorRole::muted);
    column->addWidget(detail_);
    column->addStretch(1);
    // As high as a tile with a two-line title, so that the tiles of a row
    // line up at the top whatever their titles.
    ElidedLabel twoLines(QString(200, QLatin1Char('M')), title_->font());
    // 200 letters overflow two lines at this width, so the limit makes the label measure exactly
    // two full lines.
    twoLines.setMaxLines(2);
    const ElidedLabel oneLine(QStringLiteral("M"), detail_->font());
    // Adds up the column built above: thumbnail, frame margins at top and bottom (2 * 4), the
    // spacing of 6, two title lines and one detail line. A change to any of these there needs the
    // same change here.
    setFixedHeight(PageThumbnail::heightFor(thumbnailWidth) + 2 * kInnerIdle + 6 + twoLines.heightForWidth(width) +
                   oneLine.sizeHint().height());
    // Wraps the whole content, so a right click anywhere on the tile opens it. It has no items
    // until setDocument supplies them.
    auto* menu = new tivex::TivRightClickMenu(content, {});
    menu_ = menu;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(menu);
}

// Fills a tile that was created blank, and refreshes it for later versions. Later calls must bring
// the same document id, because the thumbnail and its tap stay bound to the first one.
void LibraryDocTile::setDocument(const DocumentPtr& document, bool active)
{
    const Ptr<AppLocalizations> l10n = container_.read(l10nProvider);
    document_ = document;
    active_ = active;
    static_cast<ThumbnailFrame*>(frame_)->setActive(active);
    // The callbacks hold the container and the id instead of the tile, so an action that removes
    // the tile, such as deleting its document, can still finish.
    ProviderContainer* c = &container_;
    const QString id = document->id();
    // The tile is keyed by its document: the thumbnail is made once and
    // follows the document's versions by itself.
    if (!thumbnail_) {
        thumbnail_ = new LivePageThumbnail(container_, id, 1, thumbnailWidth, [c, id] { AppActions(*c).openDocument(id); });
        thumbnail_->setObjectName(QStringLiteral("libraryThumbnail"));
        static_cast<ThumbnailFrame*>(frame_)->setChild(thumbnail_);
    }
    title_->setText(document->metadata().title());
    setPlainToolTip(title_, document->metadata().title());
    // The age is reckoned from the time of this call, so the text stays as it is until the tile is
    // updated again.
    detail_->setText(l10n->libraryPageCount(int(document->pages().size())) + QStringLiteral(" · ") +
                     relativeTime(*l10n, document->metadata().updatedAt(), DateTime::now()));

    const QColor muted = colorOf(ColorRole::muted);
    // The items are replaced on every call, which also renews the icons in the current muted
    // colour. Export and delete run as spawned tasks whose exceptions end in an empty handler, so
    // a failure is not reported from here.
    static_cast<tivex::TivRightClickMenu*>(menu_)->setItems({
        {.label = l10n->libraryOpenPreview(), .icon = glyphIcon(icons::panelRightOpen, muted),
         .onTap = [c, id] { AppActions(*c).openDocument(id); }},
        {.label = l10n->exportPdf(), .icon = glyphIcon(icons::download, muted),
         .onTap = [c, id] { spawn(AppActions(*c).exportDocument(id), [](std::exception_ptr) {}); }},
        {.label = l10n->libraryDuplicate(), .icon = glyphIcon(icons::copy, muted),
         .onTap = [c, id] { c->notifier(workspaceProvider)->duplicate(id); }},
        tivex::TivContextMenuItem::divider,
        {.label = l10n->libraryDelete(), .icon = glyphIcon(icons::trash, muted),
         .onTap = [c, id] { spawn(AppActions(*c).deleteDocument(id), [](std::exception_ptr) {}); }},
    });
}

QString LibraryDocTile::titleText() const { return title_->text(); }
QString LibraryDocTile::detailText() const { return detail_->text(); }

// The divider is an item as well, so its label takes a place in the list between duplicate and
// delete.
QStringList LibraryDocTile::menuLabels() const
{
    QStringList labels;
    for (const auto& item : static_cast<tivex::TivRightClickMenu*>(menu_)->items())
        labels.push_back(item.label);
    return labels;
}

// Runs the first item that has this label and a handler, as a tap would; an unknown label does
// nothing.
void LibraryDocTile::chooseMenu(const QString& label)
{
    for (const auto& item : static_cast<tivex::TivRightClickMenu*>(menu_)->items())
        if (item.label == label && item.onTap) {
            // Runs a copy, because the action may replace the menu's items or remove the tile, and
            // with them the stored function. For the same reason the loop is left right after it.
            auto run = item.onTap;
            run();
            return;
        }
}

// --- the tab ---------------------------------------------------------------

struct LibraryTab::Impl {
    ProviderContainer& container;
    LibraryTab* self;
    Ptr<AppLocalizations> l10n;
    QVBoxLayout* column = nullptr;
    ElidedLabel* projectHeading = nullptr;
    ElidedLabel* noDocuments = nullptr;
    QWidget* projectGrid = nullptr;
    QWidget* projectGap = nullptr;
    ElidedLabel* othersHeading = nullptr;
    QWidget* othersGrid = nullptr;
    QWidget* othersGap = nullptr;
    ElidedLabel* templatesHeading = nullptr;
    // Filled once by addTemplates; the widgets belong to the page's layout.
    QList<QWidget*> templates;
    std::unique_ptr<TileList> projectTiles;
    std::unique_ptr<TileList> otherTiles;
    Watch workspaceWatch;

    // Gives the grid a flow layout and a keyed list that manages the tiles in it. A created tile
    // is blank; only update gives it a document. The create hook uses this Impl, which therefore
    // has to outlive the list.
    std::unique_ptr<TileList> tilesIn(QWidget* grid)
    {
        // Installed as the grid's own layout, which is where idsIn and tile look for the tiles.
        auto* flow = new FlowLayout(tileSpacing, rowSpacing, grid);
        flow->setContentsMargins(0, 0, 0, 0);
        return std::make_unique<TileList>(
            flow, TileList::Hooks{
                      .key = [](const TileItem& item) { return item.document->id(); },
                      .create = [this](const TileItem&) { return new LibraryDocTile(container); },
                      .update = [](LibraryDocTile* tile,
                                   const TileItem& item) { tile->setDocument(item.document, item.active); },
                  });
    }

    // The heading and a tile for each template, which starts a document from it.
    void addTemplates()
    {
        templatesHeading = heading(l10n->libraryTemplates());
        column->addWidget(templatesHeading);
        column->addSpacing(10);
        ProviderContainer* c = &container;
        for (const DocTemplate& docTemplate : docTemplates()) {
            // The handler copies the template, so it does not depend on what the loop refers to.
            auto* tile = new TemplateTile(docTemplate, [c, docTemplate] { AppActions(*c).createFromTemplate(docTemplate); },
                                          *l10n);
            tile->setObjectName(QStringLiteral("libraryTemplate"));
            templates.push_back(tile);
            column->addWidget(tile);
            column->addSpacing(templateSpacing);
        }
    }

    // A widget rather than layout spacing, so that it can be hidden together with its section.
    static QWidget* gap(int height)
    {
        auto* space = new QWidget;
        space->setFixedHeight(height);
        return space;
    }

    // Brings the page in line with one workspace state. Without an active thread there is no
    // project section at all, and every document counts as one of the others.
    void show(const WorkspaceStatePtr& state)
    {
        const ChatThreadPtr thread = state->activeThread();
        const std::optional<QString> activeDocument = thread ? thread->documentId() : std::nullopt;
        // Marks the active document. With no thread, or a thread without a document, the optional
        // is empty and equals no id, so no tile gets the frame.
        auto itemsOf = [&](const QList<DocumentPtr>& documents) {
            QList<TileItem> items;
            for (const DocumentPtr& document : documents)
                items.push_back({document, activeDocument == document->id()});
            return items;
        };

        projectHeading->setVisible(bool(thread));
        projectGap->setVisible(bool(thread));
        QList<DocumentPtr> mine;
        QList<DocumentPtr> others;
        // With the thread in project A and documents in A, B and A, mine gets two and others one;
        // without a thread all three go to others. Each document lands in exactly one list, in the
        // order of the state.
        for (const auto& [id, document] : state->documents())
            (thread && document->projectId() == thread->projectId() ? mine : others).push_back(document);
        if (thread) {
            // The thread may name a project that the state does not have; a general heading stands
            // in for the name then.
            const ProjectPtr project = state->project(thread->projectId());
            projectHeading->setText(project ? project->name() : l10n->libraryThisProject());
        }
        // With a thread, either this line or the grid is visible, never both; without one, neither
        // is.
        noDocuments->setVisible(thread && mine.isEmpty());
        projectGrid->setVisible(thread && !mine.isEmpty());
        // Also done when the grid is hidden, so that the tiles of an earlier state do not stay in
        // it.
        projectTiles->reconcile(itemsOf(mine));

        othersHeading->setVisible(!others.isEmpty());
        othersGrid->setVisible(!others.isEmpty());
        othersGap->setVisible(!others.isEmpty());
        otherTiles->reconcile(itemsOf(others));
    }
};

LibraryTab::LibraryTab(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), d(new Impl{.container = container, .self = this})
{
    setObjectName(QStringLiteral("LibraryTab"));
    d->l10n = container.read(l10nProvider);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = newScrollPage(QStringLiteral("libraryList"));
    outer->addWidget(scroll);
    auto* content = new QWidget;
    d->column = new QVBoxLayout(content);
    d->column->setContentsMargins(margin, margin, margin, margin);
    d->column->setSpacing(0);

    // Empty until show puts the project's name in.
    d->projectHeading = heading({});
    d->column->addWidget(d->projectHeading);
    d->column->addSpacing(10);
    d->noDocuments = new ElidedLabel(d->l10n->libraryNoDocuments(), TextTheme::of().bodySmall.font());
    d->noDocuments->setObjectName(QStringLiteral("libraryNoDocuments"));
    d->noDocuments->setTint(ColorRole::muted);
    d->column->addWidget(d->noDocuments);
    d->projectGrid = new QWidget;
    d->projectTiles = d->tilesIn(d->projectGrid);
    d->column->addWidget(d->projectGrid);
    d->projectGap = Impl::gap(sectionGap);
    d->column->addWidget(d->projectGap);

    d->othersHeading = heading(d->l10n->libraryOtherProjects());
    d->column->addWidget(d->othersHeading);
    d->othersGrid = new QWidget;
    d->otherTiles = d->tilesIn(d->othersGrid);
    // A layout whose only widget is hidden takes no room, so this top margin of 10 disappears with
    // the section, which plain spacing would not do.
    auto* othersBox = new QVBoxLayout;
    othersBox->setContentsMargins(0, 10, 0, 0);
    othersBox->addWidget(d->othersGrid);
    d->column->addLayout(othersBox);
    d->othersGap = Impl::gap(sectionGap);
    d->column->addWidget(d->othersGap);

    d->addTemplates();
    d->column->addStretch(1);
    scroll->setWidget(content);

    // Made last: show uses the headings, grids and tile lists built above.
    d->workspaceWatch =
        Watch(container, workspaceProvider, [this](const WorkspaceStatePtr& state) { d->show(state); });
}

// Stops the watch first, since its callback works on the Impl and the widgets that are about to
// go.
LibraryTab::~LibraryTab() { d->workspaceWatch.reset(); }

QStringList LibraryTab::headings() const
{
    QStringList all;
    // Asks isHidden, not isVisible: it tells whether show hid the heading itself, so the answer
    // also holds while the tab is not on screen.
    for (ElidedLabel* h : {d->projectHeading, d->othersHeading, d->templatesHeading})
        if (!h->isHidden())
            all.push_back(h->text());
    return all;
}

namespace {
// The document ids of a grid's tiles in layout order, or an empty list if the grid is hidden.
QStringList idsIn(QWidget* grid)
{
    QStringList ids;
    if (grid->isHidden())
        return ids;
    for (int i = 0; i < grid->layout()->count(); ++i)
        if (auto* tile = qobject_cast<LibraryDocTile*>(grid->layout()->itemAt(i)->widget()))
            ids.push_back(tile->document()->id());
    return ids;
}
} // namespace

QStringList LibraryTab::projectDocuments() const { return idsIn(d->projectGrid); }
QStringList LibraryTab::otherDocuments() const { return idsIn(d->othersGrid); }
bool LibraryTab::showsNoDocuments() const { return !d->noDocuments->isHidden(); }

// Searches both grids, hidden or not, and returns null when no tile has the id. The tile stays in
// the hands of its list, so the pointer should not be kept across workspace changes.
LibraryDocTile* LibraryTab::tile(const QString& documentId) const
{
    for (QWidget* grid : {d->projectGrid, d->othersGrid})
        for (int i = 0; i < grid->layout()->count(); ++i)
            if (auto* t = qobject_cast<LibraryDocTile*>(grid->layout()->itemAt(i)->widget()))
                if (t->document()->id() == documentId)
                    return t;
    return nullptr;
}

// One tile per template, in the order of docTemplates().
QList<QWidget*> LibraryTab::templateTiles() const { return d->templates; }

} // namespace quillory
