/*
 * Shows the active document as a rendered preview or an outline editor, with a toolbar and review
 * strip above and a status bar below. The constructor builds the widgets once and then connects
 * bindings, each of which picks a value out of a provider's state and hands it to a show method of
 * Impl. Buttons send their action to AppActions, and the page on show follows the editor mode in
 * uiProvider. Impl keeps the latest document, page number and render status, because some texts
 * combine values that arrive separately. Without a document an empty state takes the place of the
 * whole body.
 */
#include "ui/panel/preview_tab.h"

#include "core/theme/app_theme.h"
#include "core/time/date_time.h"
#include "features/workspace/active_document_provider.h"
#include "features/workspace/doc_history.h"
#include "features/workspace/viewer/rendered_pdf.h"
#include "features/workspace/ui_notifier.h"
#include "features/workspace/viewer/viewer_notifier.h"
#include "features/workspace/workspace_notifier.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"
#include "ui/app_actions/app_actions.h"
#include "ui/common/binding.h"
#include "ui/common/cross_fade_stack.h"
#include "ui/common/doc_status_pill.h"
#include "ui/common/elided_label.h"
#include "ui/common/empty_state.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/icons.h"
#include "ui/common/panel_toolbar.h"
#include "ui/common/plain_text.h"
#include "ui/common/segment_button.h"
#include "ui/common/time_texts.h"
#include "ui/common/toolbar_button.h"
#include "ui/document/outline_editor.h"
#include "ui/pdf/pdf_preview.h"
#include "ui/panel/document_review_strip.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>

namespace quillory {

namespace {

constexpr int kSegmentIconSize = 14;
constexpr int kStatusIconSize = 12;
constexpr int kStatusIconGap = 5;
constexpr int kStatusItemGap = 14;
// Below this the title would say nothing: undo, redo and export take a
// second row instead.
constexpr int kLeastTitleWidth = 96;

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    return line;
}

// An item of the status bar: a 12-px glyph in the muted colour, 5 px, the
// text in the small label style.
struct StatusItem {
    // Plain pointers, free to copy: the widgets belong to the widget that holds the row.
    IconGlyph* icon;
    ElidedLabel* text;

    static StatusItem add(QHBoxLayout* row, const QString& name, char32_t glyph)
    {
        auto* icon = new IconGlyph(glyph, kStatusIconSize, ColorRole::muted);
        auto* text = new ElidedLabel({}, TextTheme::of().labelSmall.font());
        text->setObjectName(name);
        // One line only, since the bar has a fixed height.
        text->setMaxLines(1);
        text->setTint(ColorRole::muted);
        // Page, words and zoom keep their whole text; only the render
        // status, the last item, gives way on a narrow panel.
        text->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        icon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Both centred on the bar's middle line.
        row->addWidget(icon, 0, Qt::AlignVCenter);
        row->addSpacing(kStatusIconGap);
        row->addWidget(text, 0, Qt::AlignVCenter);
        return {icon, text};
    }
};

// The title area: the title, then (when the area is at least 140 wide)
// 8 px and the status pill.
class TitleArea : public QWidget {
public:
    // The layout makes both widgets children of the area, which then owns them. The stretch at the
    // end keeps the pill next to a short title instead of at the far edge.
    TitleArea(ElidedLabel* title, QWidget* pill)
        : title_(title), pill_(pill)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(title_, 0);
        row->addWidget(pill_, 0);
        row->addStretch(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setMinimumWidth(0);
    }

    // Depends on the width the area was given, not on the title's length. Besides each resize,
    // showDocument calls it after setting the pill's status.
    void relayout() { pill_->setVisible(width() >= PreviewTab::pillMinTitleArea); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        relayout();
    }
    // A width of 0 leaves the title and the pill out of the area's least width. Otherwise showing
    // the pill could itself demand more room, and the test in relayout would influence its own
    // result.
    QSize minimumSizeHint() const override { return {0, QWidget::minimumSizeHint().height()}; }

private:
    ElidedLabel* title_;
    QWidget* pill_;
};

} // namespace

// For buttons with plain Qt tooltips; undo and redo are given the shortcut itself instead.
QString PreviewTab::withKeys(const QString& text, AppShortcut shortcut)
{
    return text + QStringLiteral("  ·  ") + shortcut.keys();
}

// The widget pointers do not own: the widgets live in the tab's widget tree. A null document means
// that the empty page is on show, and the handlers that need a document check for it.
struct PreviewTab::Impl {
    ProviderContainer& container;
    PreviewTab* self;
    Ptr<AppLocalizations> l10n;
    QStackedLayout* pages = nullptr;
    EmptyState* empty = nullptr;
    QWidget* body = nullptr;
    PanelToolbar* toolbar = nullptr;
    QPushButton* previewMode = nullptr;
    QPushButton* editMode = nullptr;
    ElidedLabel* title = nullptr;
    DocStatusPill* pill = nullptr;
    TitleArea* titleArea = nullptr;
    ToolbarButton* undo = nullptr;
    ToolbarButton* redo = nullptr;
    QPushButton* exportButton = nullptr;
    QVBoxLayout* column = nullptr;
    DocumentReviewStrip* review = nullptr;
    CrossFadeStack* main = nullptr;
    QWidget* mainPage = nullptr;
    // Set and cleared together with mainPage: either both hold something or neither does.
    std::optional<EditorMode> shownMode;
    QWidget* status = nullptr;
    StatusItem page{}, words{}, zoom{}, render{};
    DocumentPtr document;
    // The last values from the viewer and the renderer, kept because the page and render texts
    // also need the document and are made again when it changes.
    int viewerPage = 1;
    PreviewStatus renderStatus = PreviewStatus::upToDate;

    Binding<DocumentPtr> documentBinding;
    // What it picks depends on document as well as on the workspace, so a change of document has
    // to refresh it.
    Binding<WorkspaceStatePtr> historyBinding;
    Binding<UiStatePtr> uiBinding;
    Binding<ViewerStatePtr> viewerBinding;
    Binding<AsyncValue<RenderedPdfPtr>> renderBinding;

    QPushButton* segment(const QString& name, const QString& label, char32_t icon, const QString& tooltip, EditorMode mode)
    {
        auto* button = new SegmentButton(label);
        button->setObjectName(name);
        // Which segment is checked is decided by showMode alone, which sets both; Qt's own
        // exclusive handling would get in the way of that.
        button->setAutoExclusive(false);
        button->setIcon(glyphIcon(icon));
        button->setIconSize(QSize(kSegmentIconSize, kSegmentIconSize));
        button->setToolTip(tooltip);
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedHeight(28);
        // The title gives way first when the panel is narrow.
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        ProviderContainer* c = &container;
        // A click toggles the button by itself. Calling showMode with the mode already on show
        // puts both checks back and builds nothing, as that page exists. The switch itself comes
        // later, when uiProvider reports the new mode and uiBinding calls showMode again. Before
        // any page exists, value_or falls back to the clicked mode.
        QObject::connect(button, &QPushButton::clicked, button, [this, c, mode] {
            // A click on the selected segment keeps it selected.
            showMode(shownMode.value_or(mode));
            AppActions(*c).setMode(mode);
        });
        return button;
    }

    // Rows are added from top to bottom. The body has no parent until the constructor adds it to
    // the stacked layout.
    void buildBody()
    {
        body = new QWidget;
        column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);

        toolbar = new PanelToolbar;
        toolbar->setObjectName(QStringLiteral("previewToolbar"));
        toolbar->addWidget(modeSegments());
        toolbar->addSpacing(10);

        title = new ElidedLabel({}, TextTheme::of().labelLarge.font());
        title->setObjectName(QStringLiteral("previewTitle"));
        title->setMaxLines(1);
        // Draft only fills the place until showDocument sets the real status.
        pill = new DocStatusPill(DocumentStatus::draft, *l10n);
        pill->setObjectName(QStringLiteral("previewStatusPill"));
        titleArea = new TitleArea(title, pill);
        // Replaces the minimum of 0 from the area's constructor: the title keeps at least 96 px,
        // and in a narrower toolbar the widgets after the wrap point move down.
        titleArea->setMinimumWidth(kLeastTitleWidth);
        toolbar->addWidget(titleArea, 1);
        toolbar->addWrapPoint();

        // Undo and redo start without an action; showHistory gives them their tooltip and handler.
        undo = new ToolbarButton({.icon = icons::undo, .shortcut = AppShortcut::undo});
        undo->setObjectName(QStringLiteral("previewUndo"));
        redo = new ToolbarButton({.icon = icons::redo, .shortcut = AppShortcut::redo});
        redo->setObjectName(QStringLiteral("previewRedo"));
        toolbar->addWidget(undo);
        toolbar->addWidget(redo);
        toolbar->addSpacing(4);
        toolbar->addWidget(buildExportButton());
        column->addWidget(toolbar);

        review = new DocumentReviewStrip(container);
        column->addWidget(review);
        column->addWidget(divider());

        main = new CrossFadeStack;
        main->setObjectName(QStringLiteral("previewMainView"));
        main->setFadeDuration(fadeMs);
        // The only row with a stretch, so the main view takes the height that the toolbar, the
        // strip and the status bar leave.
        column->addWidget(main, 1);
        column->addWidget(divider());
        column->addWidget(buildStatusBar());
    }

    // Preview and Edit as one compact control.
    QWidget* modeSegments()
    {
        auto* modes = new QWidget;
        auto* modeRow = new QHBoxLayout(modes);
        modeRow->setContentsMargins(0, 0, 0, 0);
        modeRow->setSpacing(0);
        // The style sheet below finds the two buttons by these object names, so a name changed
        // here has to change there too; otherwise the inner corners become round again.
        previewMode = segment(QStringLiteral("previewModePreview"), l10n->previewModePreview(), icons::eye,
                              withKeys(AppShortcut(AppShortcut::preview).label(*l10n), AppShortcut::preview),
                              EditorMode::preview);
        editMode = segment(QStringLiteral("previewModeEdit"), l10n->previewModeEdit(), icons::pencil,
                           withKeys(AppShortcut(AppShortcut::edit).label(*l10n), AppShortcut::edit), EditorMode::edit);
        modeRow->addWidget(previewMode);
        modeRow->addWidget(editMode);
        // One compact control: the two segments share their inner edge, and
        // the general button's minimum height and padding give way to the 28 px.
        modes->setStyleSheet(QStringLiteral(
            "QPushButton[segment=\"true\"] { min-height: 0px; padding: 0px 10px; }"
            "QPushButton#previewModePreview { border-top-right-radius: 0px; border-bottom-right-radius: 0px; }"
            "QPushButton#previewModeEdit { border-top-left-radius: 0px; border-bottom-left-radius: 0px; border-left: none; }"));
        return modes;
    }

    QPushButton* buildExportButton()
    {
        ProviderContainer* c = &container;
        exportButton = new QPushButton(l10n->previewExport());
        exportButton->setObjectName(QStringLiteral("previewExport"));
        exportButton->setProperty("buttonKind", QStringLiteral("filled"));
        exportButton->setIcon(glyphIcon(icons::download, colorOf(ColorRole::onPrimary)));
        exportButton->setIconSize(QSize(kSegmentIconSize, kSegmentIconSize));
        exportButton->setToolTip(withKeys(l10n->exportPdf(), AppShortcut::export_));
        exportButton->setFixedHeight(28);
        exportButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        exportButton->setCursor(Qt::PointingHandCursor);
        // The document is looked up at the click and not captured when the button is built, so the
        // export is of the one on show then. Without a document the click does nothing.
        QObject::connect(exportButton, &QPushButton::clicked, exportButton, [this, c] {
            if (!document)
                return;
            spawn(AppActions(*c).exportDocument(document->id()),
                  [](std::exception_ptr) { /* the export tells the user itself */ });
        });
        return exportButton;
    }

    // The page, the words, the zoom and, at the far end, the render status.
    QWidget* buildStatusBar()
    {
        status = new QWidget;
        status->setObjectName(QStringLiteral("previewStatusBar"));
        status->setFixedHeight(statusBarHeight);
        auto* statusRow = new QHBoxLayout(status);
        statusRow->setContentsMargins(12, 0, 12, 0);
        statusRow->setSpacing(0);
        page = StatusItem::add(statusRow, QStringLiteral("previewPage"), icons::files);
        statusRow->addSpacing(kStatusItemGap);
        words = StatusItem::add(statusRow, QStringLiteral("previewWords"), icons::type);
        statusRow->addSpacing(kStatusItemGap);
        zoom = StatusItem::add(statusRow, QStringLiteral("previewZoom"), icons::zoomIn);
        statusRow->addSpacing(kStatusItemGap);
        // Takes up the spare width, which pushes the render status to the far end.
        statusRow->addStretch(1);
        render = StatusItem::add(statusRow, QStringLiteral("previewRenderStatus"), icons::checkCircle);
        // Undoes the fixed width that StatusItem::add gives each text, so this one can shrink. The
        // tooltip then offers the whole text.
        render.text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        render.text->setToolTipWhenElided(true);
        return status;
    }

    // Runs both for another document and for a change to the one on show, so it fills in the
    // document's texts again but keeps an existing main page.
    void showDocument(const DocumentPtr& next)
    {
        document = next;
        // The page is switched before the texts are filled in; with no document the old texts stay
        // in the hidden body.
        pages->setCurrentWidget(document ? body : empty);
        if (!document) {
            // Leaving the screen ends the viewer.
            dropMain();
            return;
        }
        title->setText(document->metadata().title());
        setPlainToolTip(title, document->metadata().title());
        pill->setStatus(document->metadata().status(), *l10n);
        titleArea->relayout();
        review->setDocument(document);
        // The history shown is this document's, whichever change came first.
        historyBinding.refresh();
        // Counted afresh over the pages at each change, so no running total can drift from the
        // document.
        long long total = 0;
        for (const auto& p : document->pages())
            total += p->wordCount();
        words.text->setText(l10n->previewWordCount(total));
        // The page count and the time of the last update come from the document, so both texts are
        // made again even if the viewer and the renderer reported nothing.
        showPage();
        showRender();
        // Both kinds of main page are built from the container alone, so a change of document does
        // not need a new one. The mode is read from the provider because an earlier showMode
        // without a document set only the checks and built no page. There is no old page to fade
        // from, hence false.
        if (!mainPage)
            showMode(container.read(uiProvider)->editorMode(), false);
    }

    // A null history counts as one without steps. The entries belong to the history and are used
    // only during this call; the handlers capture the container alone.
    void showHistory(const DocHistoryPtr& history)
    {
        ProviderContainer* c = &container;
        const DocHistory::Entry* lastUndo = history ? history->lastUndo() : nullptr;
        const DocHistory::Entry* lastRedo = history ? history->lastRedo() : nullptr;
        // With a step to undo, the tooltip names it and the button gets a handler. Without one,
        // the tooltip is the shortcut's plain label and the handler is null. Redo below works the
        // same way.
        undo->setProps({.icon = icons::undo,
                        .tooltip = lastUndo ? l10n->previewUndoStep(lastUndo->label)
                                            : AppShortcut(AppShortcut::undo).label(*l10n),
                        .shortcut = AppShortcut::undo,
                        .onPressed = lastUndo ? std::function<void()>([c] { AppActions(*c).undo(); }) : nullptr});
        redo->setProps({.icon = icons::redo,
                        .tooltip = lastRedo ? l10n->previewRedoStep(lastRedo->label)
                                            : AppShortcut(AppShortcut::redo).label(*l10n),
                        .shortcut = AppShortcut::redo,
                        .onPressed = lastRedo ? std::function<void()>([c] { AppActions(*c).redo(); }) : nullptr});
    }

    // Safe to call when there is no page. Hidden at once but deleted from the event loop, so the
    // page is not destroyed while one of its own handlers may still be running. With the mode
    // reset, the next document gets a new page.
    void dropMain()
    {
        if (mainPage) {
            mainPage->hide();
            mainPage->deleteLater();
            mainPage = nullptr;
        }
        shownMode.reset();
    }

    void showMode(EditorMode mode, bool animate = true)
    {
        // The checks are set before the early return on purpose: a click on the selected segment
        // has just unchecked it, and a mode that changes while no document is shown must still be
        // marked.
        previewMode->setChecked(mode == EditorMode::preview);
        editMode->setChecked(mode == EditorMode::edit);
        // The same mode again keeps the page, and with it whatever state the page holds.
        if (!document || (shownMode == mode && mainPage))
            return;
        QWidget* old = mainPage;
        // Each switch builds a new page and gives up the old one, so nothing held only in a page
        // survives going to the other mode and back.
        mainPage = mode == EditorMode::preview ? static_cast<QWidget*>(new PdfPreview(container))
                                               : static_cast<QWidget*>(new OutlineEditor(container));
        mainPage->setObjectName(mode == EditorMode::preview ? QStringLiteral("preview") : QStringLiteral("edit"));
        main->addPage(mainPage);
        // Fades only from one page to another; the first page simply appears.
        main->setCurrent(mainPage, animate && old);
        shownMode = mode;
        if (old) {
            // The old page exists beside the new one until the event loop deletes it, so it has to
            // be hidden here.
            old->hide();
            old->deleteLater();
        }
    }

    // The number comes from the viewer and the count from the document. A change of either calls
    // this, and without a document the old text stays.
    void showPage()
    {
        if (document)
            page.text->setText(l10n->previewPageOf(viewerPage, int(document->pages().size())));
    }

    // Called for a new render status and for each change of the document, as the text for an
    // up-to-date preview tells how long ago the document changed. That time is worked out at the
    // call. Without a document the text is empty.
    void showRender()
    {
        switch (renderStatus) {
        case PreviewStatus::upToDate:
            render.icon->setGlyph(icons::checkCircle);
            render.text->setText(document ? l10n->previewUpToDate(relativeTime(*l10n, document->metadata().updatedAt(),
                                                                                DateTime::now()))
                                          : QString());
            break;
        case PreviewStatus::outdated:
            render.icon->setGlyph(icons::alertTriangle);
            render.text->setText(l10n->previewOutdated());
            break;
        case PreviewStatus::rendering:
            render.icon->setGlyph(icons::loader);
            render.text->setText(l10n->previewRendering());
            break;
        }
    }
};

// The widgets are built first, then the handlers are set, and only then are the providers watched,
// so no handler can meet a widget that does not exist yet.
PreviewTab::PreviewTab(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), d(new Impl{.container = container, .self = this})
{
    setObjectName(QStringLiteral("PreviewTab"));
    d->l10n = container.read(l10nProvider);
    // A stacked layout shows the first widget added to it, so the empty page is current until a
    // document arrives.
    d->pages = new QStackedLayout(this);
    d->empty = new EmptyState({.icon = icons::fileText,
                               .title = d->l10n->previewDocumentNotFoundTitle(),
                               .message = d->l10n->previewDocumentNotFoundMessage()});
    d->empty->setObjectName(QStringLiteral("previewDocumentNotFound"));
    d->pages->addWidget(d->empty);
    d->buildBody();
    d->pages->addWidget(d->body);

    d->documentBinding.bind([](const DocumentPtr& document) { return document; },
                            [this](const DocumentPtr& document) { d->showDocument(document); });
    // Picks the history by the document on show, not only from the state passed in. This is why
    // showDocument refreshes the binding: a new document alone does not change the workspace value
    // that was picked from.
    d->historyBinding.bind(
        [this](const WorkspaceStatePtr& state) {
            return d->document ? state->historyOf(d->document->id()) : DocHistory::empty();
        },
        [this](const DocHistoryPtr& history) { d->showHistory(history); });
    // Uses the default of showMode, so a change of mode while a page is on show fades.
    d->uiBinding.bind([](const UiStatePtr& ui) { return ui->editorMode(); },
                      [this](EditorMode mode) { d->showMode(mode); });
    // Page and zoom are two picks from the same provider, each with its own handler.
    d->viewerBinding.bind([](const ViewerStatePtr& viewer) { return viewer->page(); },
                          [this](int page) {
                              d->viewerPage = page;
                              d->showPage();
                          });
    d->viewerBinding.bind([](const ViewerStatePtr& viewer) { return viewer->zoom(); },
                          [this](double zoom) {
                              // Rounded to whole percent: 1.25 shows as 125% and 0.333 as 33%.
                              d->zoom.text->setText(QString::number(std::lround(zoom * 100)) + QLatin1Char('%'));
                          });
    d->renderBinding.bind([](const AsyncValue<RenderedPdfPtr>& value) { return RenderedPdfView::status(value); },
                          [this](PreviewStatus status) {
                              d->renderStatus = status;
                              d->showRender();
                          });

    // The order follows what the handlers need. showDocument uses the page and the render status,
    // so these are watched first. The history is picked by the document, and showMode builds a
    // page only when there is one, so the workspace and the mode come after it.
    d->viewerBinding.watch(container, viewerProvider);
    d->renderBinding.watch(container, renderedPdfProvider);
    d->documentBinding.watch(container, activeDocumentProvider);
    d->historyBinding.watch(container, workspaceProvider);
    d->uiBinding.watch(container, uiProvider);
}

// Stops the bindings in the reverse of the order they were watched in, while Impl and the widgets
// still exist, so that no handler runs into a half-destroyed tab.
PreviewTab::~PreviewTab()
{
    d->uiBinding.stop();
    d->historyBinding.stop();
    d->documentBinding.stop();
    d->renderBinding.stop();
    d->viewerBinding.stop();
}

// These three depend on the document: the empty state is returned only without one, the toolbar
// and the status bar only with one, so callers have to expect null.
QWidget* PreviewTab::emptyState() const { return d->document ? nullptr : d->empty; }
QWidget* PreviewTab::toolbar() const { return d->document ? d->toolbar : nullptr; }
QWidget* PreviewTab::statusBar() const { return d->document ? d->status : nullptr; }
// Any mode other than preview gives the edit button, matching how showMode chooses its page.
QPushButton* PreviewTab::modeButton(EditorMode mode) const
{
    return mode == EditorMode::preview ? d->previewMode : d->editMode;
}
// From here on the widgets are returned whether or not the body is on show.
ToolbarButton* PreviewTab::undoButton() const { return d->undo; }
ToolbarButton* PreviewTab::redoButton() const { return d->redo; }
QPushButton* PreviewTab::exportButton() const { return d->exportButton; }
ElidedLabel* PreviewTab::title() const { return d->title; }
QWidget* PreviewTab::statusPill() const { return d->pill; }
QWidget* PreviewTab::reviewStrip() const { return d->review; }
CrossFadeStack* PreviewTab::mainView() const { return d->main; }
// The four texts are read back from the labels, so they are what was last set there, even while
// the body is hidden.
QString PreviewTab::pageText() const { return d->page.text->text(); }
QString PreviewTab::wordsText() const { return d->words.text->text(); }
QString PreviewTab::zoomText() const { return d->zoom.text->text(); }
QString PreviewTab::renderText() const { return d->render.text->text(); }

} // namespace quillory
