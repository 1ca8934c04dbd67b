// The side panel and its tabs: the strip, the live preview with its
// controls, the review strip, the log and the library, each in its states.

#include "gallery.h"

#include "core/async/scheduler.h"
#include "core/state/state.h"
#include "features/document/model/doc_block.h"
#include "features/document/model/new_id.h"
#include "features/document/service/doc_operation.h"
#include "features/workspace/viewer/rendered_pdf.h"
#include "features/workspace/viewer/viewer_notifier.h"
#include "features/workspace/workspace_notifier.h"
#include "ui/pdf/pdf_page_view.h"
#include "ui/common/empty_state.h"
#include "ui/pdf/pdf_preview.h"
#include "ui/pdf/pdf_preview_controls.h"
#include "features/agent/session/agent_controller.h"
#include "features/agent/session/session_state.h"
#include "features/workspace/ui_notifier.h"
#include "ui/common/cross_fade_stack.h"
#include "ui/panel/document_review_strip.h"
#include "features/workspace/review/document_review_providers.h"
#include "core/async/completer.h"
#include "ui/panel/library_tab.h"
#include "ui/common/page_thumbnail.h"
#include "ui/panel/log_tab.h"
#include "ui/panel/preview_tab.h"
#include "ui/panel/side_panel.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quillory::gallery {
namespace {

// Runs the event loop (and the container's fake clock) until the condition
// holds, for the parts that show the results of real background work.
template<typename Condition>
void waitFor(GalleryContext& context, Condition condition, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition() && !deadline.hasExpired()) {
        context.scheduler().advance(1000);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
}

// The pictures show the pages, not their skeletons.
void awaitThumbnails(GalleryContext& context, QWidget* root)
{
    waitFor(context, [root] {
        const auto thumbnails = root->findChildren<PageThumbnail*>();
        return std::all_of(thumbnails.begin(), thumbnails.end(),
                           [](PageThumbnail* t) { return t->state() != PageThumbnail::State::loading; });
    });
}

// The cross-fades (from the placeholder to the pages, between the modes)
// run on the wall clock: past their end, so the picture shows where they
// arrive.
void awaitFades(QWidget* root)
{
    auto fading = [root] {
        const auto stacks = root->findChildren<CrossFadeStack*>();
        return std::any_of(stacks.begin(), stacks.end(), [](const CrossFadeStack* s) { return s->isFading(); });
    };
    QDeadlineTimer deadline(3 * PdfPreview::fadeMs);
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    while (fading() && !deadline.hasExpired());
}

// A paragraph too long for any page: its document cannot be rendered.
void overflowActiveDocument(ProviderContainer& c)
{
    QString text;
    for (int i = 0; i < 2500; ++i)
        text += QStringLiteral("Il presente atto disciplina i rapporti tra le parti. ");
    c.notifier(workspaceProvider)->apply({InsertBlock{.pageIndex = 0, .block = std::make_shared<ParagraphBlock>(newId(), text)}});
}

// The pages on show have their images and the cross-fade from the
// placeholder is over (a new PDF arrives with its pages, before the fade ends).
bool previewSettled(PdfPreview* preview)
{
    const auto* stack = preview->findChild<CrossFadeStack*>();
    return preview->pageView() && preview->pageView()->isSettled() && !(stack && stack->isFading());
}

// The live preview of the active document. "state": "ready" (default), at
// "page" and "zoom"; "loading" (no PDF yet: the thread without a document);
// "failed" (the first render fails); "outdated" (a later render fails).
const Registrar pdfPreview("PdfPreview", [](const Json& spec, GalleryContext& context) -> QWidget* {
    ProviderContainer& c = context.container();
    const QString state = str(spec, "state", QStringLiteral("ready"));
    if (state == u"loading")
        c.notifier(workspaceProvider)->selectThread(context.workspace().threads.at(1));
    if (state == u"failed")
        overflowActiveDocument(c);
    auto* preview = new PdfPreview(c);
    context.afterShow([&context, &c, preview, state, spec] {
        if (state == u"ready" || state == u"outdated") {
            waitFor(context, [preview] { return previewSettled(preview); });
            c.notifier(viewerProvider)->setZoom(spec.value("zoom", 1.0));
            if (spec.contains("page"))
                c.notifier(viewerProvider)->goTo(integer(spec, "page", 1));
            waitFor(context, [preview] { return previewSettled(preview); });
        }
        if (state == u"outdated") {
            overflowActiveDocument(c);
            waitFor(context, [&c] {
                return RenderedPdfView::status(c.read(renderedPdfProvider)) == PreviewStatus::outdated;
            });
        }
        if (state == u"failed")
            waitFor(context, [preview] { return preview->failure()->isVisible(); });
    });
    return preview;
});

// The preview's floating page and zoom bar alone, for a document of
// "pageCount" pages at "page" (a count no render needs to reach).
const Registrar previewControls("PdfPreviewControls", [](const Json& spec, GalleryContext& context) -> QWidget* {
    ProviderContainer& c = context.container();
    c.notifier(viewerProvider)->onLoaded(integer(spec, "pageCount", 1));
    c.notifier(viewerProvider)->onPageChanged(integer(spec, "page", 1));
    return new PdfPreviewControls(c);
});

// Log entries at 10:3x on the gallery's day, the last one with data.
QList<AgentLogEntry> sampleLog(int count)
{
    struct Line {
        const char* kind;
        const char* message;
        bool data;
    };
    static const Line lines[] = {
        {"request", "Richiesta: riassumi il contratto di locazione e segnala le clausole vessatorie", false},
        {"status", "Leggo il documento", false},
        {"tool", "read_document", true},
        {"result", "read_document: 4 pagine, 1.820 parole", true},
        {"text", "Il contratto prevede un canone mensile di 1.200 euro con aggiornamento ISTAT annuale…", false},
        {"ui", "norms_card", true},
        {"approval", "Conferma richiesta: aggiungi una pagina", false},
        {"error", "Servizio non raggiungibile: riprovo tra 2 s", false},
        {"done", "Conclusa in 14 s", false},
    };
    QList<AgentLogEntry> log;
    for (int i = 0; i < count; ++i) {
        const Line& line = lines[i % std::size(lines)];
        log.push_back({DateTime::fromQDateTime(QDateTime(QDate(2025, 3, 12), QTime(10, 30 + i / 60, i % 60))),
                       QString::fromLatin1(line.kind), QString::fromUtf8(line.message),
                       line.data ? std::optional<QString>(QStringLiteral("{\n  \"page\": 2\n}")) : std::nullopt});
    }
    return log;
}

void setLog(ProviderContainer& c, const QString& threadId, QList<AgentLogEntry> log)
{
    c.notifier(agentProvider)->updateSession(threadId, [log](const SessionState& s) { return s.copyWith({.log = log}); });
}

// The side panel. "state": "tabs" (default: preview, review, library and log
// open, "active" the kind shown), "nothing" (no active thread), "notabs"
// (a thread without tabs), "many" (ten tabs: the row scrolls).
const Registrar sidePanel("SidePanel", [](const Json& spec, GalleryContext& context) -> QWidget* {
    ProviderContainer& c = context.container();
    auto workspace = c.notifier(workspaceProvider);
    const QString state = str(spec, "state", QStringLiteral("tabs"));
    const QString thread = context.workspace().threads.front();
    if (state == u"nothing") {
        workspace->selectThread(std::nullopt);
    } else if (state == u"notabs") {
        const ChatThreadPtr t = c.read(workspaceProvider)->activeThread();
        for (const PanelTab& tab : t->tabs())
            workspace->closeTab(tab);
    } else {
        const DocumentPtr document = c.read(workspaceProvider)->activeDocument();
        workspace->openTab(PanelTab::preview(document->id()));
        workspace->openTab(PanelTab::ofKind(PanelTabKind::review));
        workspace->openTab(PanelTab::source(QStringLiteral("contratto_di_locazione_2024.pdf"), 3));
        workspace->openTab(PanelTab::ofKind(PanelTabKind::library));
        workspace->openTab(PanelTab::ofKind(PanelTabKind::log));
        if (state == u"many")
            for (int i = 1; i <= 5; ++i)
                workspace->openTab(PanelTab::source(QStringLiteral("allegato_%1.pdf").arg(i), 1));
        setLog(c, thread, sampleLog(12));
        const QString active = str(spec, "active", QStringLiteral("log"));
        if (const auto kind = panelTabKindFromName(active))
            workspace->activateTab(*kind == PanelTabKind::preview ? PanelTab::preview(document->id())
                                                                   : PanelTab::ofKind(*kind));
    }
    QCursor::setPos(QPoint(-1000, -1000)); // nothing hovered when it shows
    auto* panel = new SidePanel(c);
    context.afterShow([&context, panel] {
        // A preview on show: its pages, then past the cross-fades; the
        // library's page pictures too.
        if (auto* preview = panel->findChild<PdfPreview*>())
            waitFor(context, [preview] { return previewSettled(preview); });
        awaitThumbnails(context, panel);
        awaitFades(panel);
    });
    if (flag(spec, "menu"))
        context.afterShow([panel] { panel->strip()->toggleMenu(); });
    return panel;
});

// The preview tab of the active document. "state": "ready" (default),
// "edit" (edit mode), "missing" (no active document), "outdated".
const Registrar previewTab("PreviewTab", [](const Json& spec, GalleryContext& context) -> QWidget* {
    ProviderContainer& c = context.container();
    const QString state = str(spec, "state", QStringLiteral("ready"));
    if (state == u"missing")
        c.notifier(workspaceProvider)->selectThread(context.workspace().threads.at(1));
    if (state == u"edit")
        c.notifier(uiProvider)->setEditorMode(EditorMode::edit);
    auto* tab = new PreviewTab(c);
    context.afterShow([&context, &c, tab, state] {
        if (state == u"ready" || state == u"outdated") {
            waitFor(context, [tab] {
                auto* preview = qobject_cast<PdfPreview*>(tab->mainView()->current());
                return preview && previewSettled(preview);
            });
        }
        if (state == u"outdated") {
            overflowActiveDocument(c);
            waitFor(context, [&c] {
                return RenderedPdfView::status(c.read(renderedPdfProvider)) == PreviewStatus::outdated;
            });
        }
        // The review of the gallery has no service: it fails, with its retry.
        waitFor(context, [tab] {
            auto* strip = static_cast<DocumentReviewStrip*>(tab->reviewStrip());
            return strip->shown() != DocumentReviewStrip::Shown::running;
        }, 3000);
        awaitFades(tab);
    });
    return tab;
});

// The log of the active thread: "entries" of them (0: the empty state), the
// "open" one (0-based) expanded; "prompt": a prompt of that many lines first.
const Registrar logTab("LogTab", [](const Json& spec, GalleryContext& context) -> QWidget* {
    ProviderContainer& c = context.container();
    const QString thread = context.workspace().threads.front();
    QList<AgentLogEntry> log = sampleLog(integer(spec, "entries", 0));
    if (const int lines = integer(spec, "prompt", 0)) {
        QStringList prompt{QStringLiteral("Controlla l'elenco dei documenti allegati e dimmi quali mancano:")};
        for (int i = 1; i < lines; ++i)
            prompt << QStringLiteral("%1. Documento allegato numero %1, pagina %2").arg(i).arg(i % 7 + 1);
        log.prepend({DateTime::fromQDateTime(QDateTime(QDate(2025, 3, 12), QTime(10, 29, 58))), QStringLiteral("request"),
                     prompt.join(QLatin1Char('\n')), QStringLiteral("{}")});
    }
    setLog(c, thread, log);
    auto* tab = new LogTab(c, thread);
    if (spec.contains("open"))
        tab->toggle(integer(spec, "open", 0));
    context.afterShow([&context] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        context.scheduler().advance(10);
    });
    return tab;
});

// A review service of the gallery's own: answers with the review given,
// fails, or never answers.
class GalleryReviewer : public DocumentReviewer {
public:
    Task<DocumentReview> reviewDocument(DocumentPtr, std::optional<QByteArray>) override
    {
        if (mode == u"running")
            co_await never.future();
        if (mode == u"failed")
            throw AppException(QStringLiteral("Servizio non raggiungibile"));
        co_return DocumentReview(review);
    }
    QString mode;
    DocumentReview review;
    Completer<> never;
};

LanguageIssue galleryIssue(int page, const char* text, const char* message, QString key, bool blocking, bool protectedText = false)
{
    LanguageIssue issue;
    issue.page = page;
    issue.text = QString::fromUtf8(text);
    issue.message = QString::fromUtf8(message);
    issue.key = std::move(key);
    issue.blocking = blocking;
    issue.protected_ = protectedText;
    return issue;
}

// The strip over a container of its own, whose reviewer the picture sets;
// the strip goes before its container.
class ReviewStripHost : public QWidget {
public:
    ~ReviewStripHost() override { delete strip; }
    std::shared_ptr<GalleryReviewer> reviewer = std::make_shared<GalleryReviewer>();
    FakeScheduler clock;
    std::unique_ptr<ProviderContainer> container;
    DocumentReviewStrip* strip = nullptr;
};

// The document review strip of the active document. "state": "running",
// "failed" (once the retries are spent), "clean", "findings" (collapsed),
// "open" (expanded, one finding confirmed), "long" (more findings than the
// list shows).
const Registrar reviewStrip("DocumentReviewStrip", [](const Json& spec, GalleryContext& context) -> QWidget* {
    const DocumentPtr document = context.container().read(workspaceProvider)->activeDocument();
    auto* host = new ReviewStripHost;
    const QString state = str(spec, "state", QStringLiteral("findings"));
    host->reviewer->mode = state;
    DocumentReview& review = host->reviewer->review;
    review = DocumentReview{.revision = QStringLiteral("g1"), .complete = true, .pdfComplete = true};
    if (state != u"clean") {
        review.issues = {
            galleryIssue(0, "Rossi & Associati S.r.l.", "Forma societaria da verificare.", QStringLiteral("k0"), false, true),
            galleryIssue(2, "ai sensi dell’art. 1341", "Rinvio normativo da completare con il comma.", QStringLiteral("k1"), true),
            galleryIssue(3, "entro e non oltre", "Espressione ridondante: basta «entro».", QStringLiteral("k2"), true),
        };
        review.pdfIssues = {QStringLiteral("La tabella di pagina 4 esce dal margine destro.")};
        if (state == u"long")
            for (int i = 0; i < 8; ++i)
                review.issues.push_back(galleryIssue(5 + i, "il conduttore", "Maiuscola iniziale come nel resto del contratto.",
                                                     QStringLiteral("m%1").arg(i), i % 2 == 0));
    }
    host->container = std::make_unique<ProviderContainer>(ContainerOptions{
        .overrides = {documentReviewerProvider.overrideWithValue(std::shared_ptr<DocumentReviewer>(host->reviewer))},
        .scheduler = &host->clock});
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    host->strip = new DocumentReviewStrip(*host->container);
    layout->addWidget(host->strip);
    layout->addStretch(1);
    host->strip->setDocument(document);
    // Not over the findings' header when it shows, which would show its hover.
    QCursor::setPos(QPoint(-1000, -1000));
    context.afterShow([host, state] {
        DocumentReviewStrip* strip = host->strip;
        QDeadlineTimer deadline(20000);
        while (state != u"running" && strip->shown() == DocumentReviewStrip::Shown::running && !deadline.hasExpired()) {
            host->clock.advance(1000);
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        }
        if (state == u"open" || state == u"long") {
            if (state == u"open")
                host->container->notifier(confirmedTermsProvider)->confirm(QStringLiteral("g1"), QStringLiteral("k1"));
            strip->setExpanded(true);
            QDeadlineTimer settle(2000);
            while (!settle.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    });
    return host;
});

// The library; "thread": false for no active thread.
const Registrar libraryTab("LibraryTab", [](const Json& spec, GalleryContext& context) -> QWidget* {
    ProviderContainer& c = context.container();
    if (!flag(spec, "thread", true))
        c.notifier(workspaceProvider)->selectThread(std::nullopt);
    auto* tab = new LibraryTab(c);
    context.afterShow([&context, tab] { awaitThumbnails(context, tab); });
    return tab;
});

} // namespace
} // namespace quillory::gallery
