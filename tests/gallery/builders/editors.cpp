// The document editor and the review and source tabs, each in its states.

#include "gallery.h"

#include "core/async/scheduler.h"
#include "core/state/state.h"
#include "features/access/desktop_credentials.h"
#include "features/agent/data/agent_client_provider.h"
#include "features/agent/data/http_agent_client.h"
#include "features/agent/session/agent_controller.h"
#include "features/document/model/new_id.h"
#include "features/storage/local_store_provider.h"
#include "features/workspace/active_document_provider.h"
#include "features/workspace/first_run_workspace_provider.h"
#include "features/workspace/viewer/pdf_viewer_controller.h"
#include "features/workspace/review/review_request.h"
#include "features/document/export/snapshot_store.h"
#include "features/workspace/workspace_notifier.h"
#include "l10n/l10n_provider.h"
#include "storage/workspace_builders.h"
#include "support/agent_service_routes.h"
#include "support/await_task.h"
#include "support/memory_vault.h"
#include "support/service_double.h"
#include "ui/common/page_thumbnail.h"
#include "ui/document/block_row.h"
#include "ui/document/outline_editor.h"
#include "ui/document/page_card.h"
#include "ui/pdf/pdf_page_view.h"
#include "ui/document/synced_text_field.h"
#include "ui/panel/review_tab.h"
#include "ui/panel/source_tab.h"
#include "ui_pdf/pdf_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEnterEvent>
#include <QLineEdit>
#include <QTemporaryDir>

namespace quillory::gallery {
namespace {

// Builds the document editor, the review tab and the source tab in the state a spec names. The
// first two use the gallery's own container, whose workspace is changed before the widget is
// created; the source tab gets a separate container fed by an in-process service. Steps that need
// the widget on screen are handed to context.afterShow. Background work is awaited with waitFor,
// which checks its condition first, then alternates scheduler time and Qt events until it holds or
// the timeout passes. It reports no timeout, so the caller carries on with whatever state was
// reached.
template<typename Condition>
void waitFor(GalleryContext& context, Condition condition, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition() && !deadline.hasExpired()) {
        // Both kinds of progress are needed: timers on the gallery's scheduler move only when it
        // is advanced, while replies and queued signals arrive through Qt's event loop. The
        // deadline runs on real time, whatever the scheduler's clock says.
        context.scheduler().advance(1000);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
}

// One block of each kind, with fresh ids on each call so that no two blocks share one. The order
// matters to the editor's "row" key: index 0 is the heading, 3 the table and 7 the image.
BlockList everyKind()
{
    // The literals hold characters such as the euro sign, so they are decoded as UTF-8.
    auto metric = [](const char* l, const char* v, const char* d) {
        return Metric(QString::fromUtf8(l), QString::fromUtf8(v), QString::fromUtf8(d));
    };
    // Some blocks are deliberately uneven: the table's second row has two cells under three
    // columns, and two of the metrics have an empty third value.
    return BlockList{
        std::make_shared<const HeadingBlock>(newId(), QStringLiteral("Condizioni economiche"), 2),
        std::make_shared<const ParagraphBlock>(
            newId(), QStringLiteral("Il corrispettivo è dovuto in quattro rate trimestrali anticipate, entro il quinto "
                                    "giorno del trimestre di riferimento.")),
        std::make_shared<const BulletListBlock>(
            newId(), QStringList{QStringLiteral("Canone annuo"), QStringLiteral("Spese condominiali a carico del conduttore")}),
        std::make_shared<const TableBlock>(
            newId(), QStringList{QStringLiteral("Voce"), QStringLiteral("Importo"), QStringLiteral("Scadenza")},
            QList<QStringList>{{QStringLiteral("Canone"), QStringLiteral("€ 12.000"), QStringLiteral("31/01")},
                               {QStringLiteral("Deposito"), QStringLiteral("€ 3.000")}},
            QStringLiteral("Tabella 1")),
        std::make_shared<const MetricsBlock>(
            newId(), QList<Metric>{metric("Canone", "€ 12k", "+4%"), metric("Durata", "6 anni", ""),
                                   metric("Rate", "4", "")}),
        std::make_shared<const QuoteBlock>(newId(), QStringLiteral("Pacta sunt servanda."), QStringLiteral("Brocardo")),
        std::make_shared<const CalloutBlock>(newId(), QStringLiteral("Nota"),
                                             QStringLiteral("Verificare l'aggiornamento ISTAT.")),
        std::make_shared<const ImageBlock>(newId(), std::nullopt, QStringLiteral("Planimetria"), 180.0),
    };
}

// A table of 50 columns and three rows.
BlockPtr wideTable()
{
    QStringList columns;
    // Starts with three empty rows, so the loop can append to rows[r] while it goes column by
    // column.
    QList<QStringList> rows(3);
    for (int c = 0; c < 50; ++c) {
        columns << QStringLiteral("Voce %1").arg(c + 1);
        // The second number is padded to three digits: row 0, column 7 gives "€ 1.070", and row 2,
        // column 49 gives "€ 3.490".
        for (int r = 0; r < 3; ++r)
            rows[r] << QStringLiteral("€ %1.%2").arg(r + 1).arg(c * 10, 3, 10, QLatin1Char('0'));
    }
    return std::make_shared<const TableBlock>(newId(), columns, rows, QStringLiteral("Rate per voce"));
}

// The editor of the active document. "state": "ready" (default), "every"
// (a first page with a block of every kind, the pointer over one row; "row"
// picks another row), "typing" (a field with typing not yet committed),
// "none" (no document), "wide_table" (a table of 50 columns), "long"
// (5,000 pages, scrolled to the middle).
const Registrar outlineEditor("OutlineEditor", [](const Json& spec, GalleryContext& context) -> QWidget* {
    ProviderContainer& c = context.container();
    const QString state = str(spec, "state", QStringLiteral("ready"));
    const auto workspace = c.notifier(workspaceProvider);
    // Switches to the second thread of the workspace, so the workspace needs at least two.
    if (state == u"none")
        workspace->selectThread(context.workspace().threads.at(1));
    // Replaces the blocks of the first page; its title and layout are not part of the operation.
    // The document must be active at this point, since its id says where the change goes.
    if (state == u"every") {
        const DocumentPtr doc = c.read(activeDocumentProvider);
        workspace->apply({UpdatePage{.pageIndex = 0, .blocks = everyKind()}}, doc->id());
    }
    if (state == u"wide_table") {
        const DocumentPtr doc = c.read(activeDocumentProvider);
        workspace->apply({UpdatePage{.pageIndex = 0, .blocks = BlockList{wideTable()}}}, doc->id());
    }
    if (state == u"long") {
        const DocumentPtr doc = c.read(activeDocumentProvider);
        std::vector<DocOperation> pages;
        // Starts at the current page count and fills up to 5,000, so the numbering carries on:
        // with three pages there already, the first one added is "Sezione 4".
        for (int i = int(doc->pages().size()); i < 5000; ++i)
            pages.push_back(AddPage{.page = std::make_shared<const DocPage>(
                                        newId(), QStringLiteral("Sezione %1").arg(i + 1), PageLayout::standard,
                                        BlockList{std::make_shared<const HeadingBlock>(newId(), QStringLiteral("Articolo %1").arg(i + 1), 2),
                                                  std::make_shared<const ParagraphBlock>(
                                                      newId(), QStringLiteral("Le parti convengono quanto segue."))})});
        // The pages are applied as one batch, so the workspace takes one change instead of
        // thousands.
        workspace->apply(pages, doc->id());
    }
    const int hoveredRow = integer(spec, "row", 3);
    auto* editor = new OutlineEditor(c);
    // Runs after this builder has returned, so the state and the row are captured by value.
    context.afterShow([editor, state, hoveredRow] {
        // Page indices start at zero: 2499 is page 2,500 of 5,000.
        if (state == u"long")
            editor->revealPage(2499);
        // Without a document there may be no card, and front() on an empty list is undefined.
        if (editor->pageCards().empty())
            return;
        PageCard* card = editor->pageCards().front();
        if (state == u"typing") {
            auto* title = card->titleField();
            // The text goes straight into the line edit and nothing here commits it, so the field
            // shows typing that is still pending.
            title->input()->setFocus();
            title->lineEdit()->setText(title->text() + QStringLiteral(" (bozza)"));
        }
        // The row must exist: the default 3 needs at least four rows. A number past the end leaves
        // the page without a hovered row.
        if (state == u"every" && int(card->rows().size()) > hoveredRow) {
            // No real pointer is involved, so the row is sent an enter event directly. sendEvent
            // delivers it before returning, which is why the event can live on the stack.
            QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
            QCoreApplication::sendEvent(static_cast<QWidget*>(card->rows()[std::size_t(hoveredRow)]), &enter);
        }
    });
    return editor;
});

// A turn of the active thread that changed its document: page two edited,
// a layout changed, a page removed and one added.
void recordTurn(GalleryContext& context, bool keepVersions)
{
    ProviderContainer& c = context.container();
    const auto workspace = c.notifier(workspaceProvider);
    // A document of a few pages, so that the turn has several kinds of change.
    for (const char* title : {"Premesse", "Oggetto", "Allegati"})
        workspace->apply({AddPage{.page = std::make_shared<const DocPage>(
                              newId(), QString::fromUtf8(title), PageLayout::standard,
                              BlockList{std::make_shared<const HeadingBlock>(newId(), QString::fromUtf8(title), 1),
                                        std::make_shared<const ParagraphBlock>(
                                            newId(), QStringLiteral("Le parti dichiarano di conoscere e accettare "
                                                                    "quanto previsto dal presente atto."))})}},
                         c.read(activeDocumentProvider)->id());
    // Read again after the pages were added, so that the "before" version contains them. The
    // pointer keeps this version, and the page list taken from it below, alive while the workspace
    // moves on.
    const DocumentPtr doc = c.read(activeDocumentProvider);
    auto snapshots = c.read(snapshotStoreProvider);
    const QString before = snapshots->put(doc);
    const PageList& pages = doc->pages();
    std::vector<DocOperation> ops;
    // The edits touch pages 0 and 1, so they are left out of a shorter document. The title and
    // blocks of page 1 change in one operation, the layout of page 0 in another, which gives the
    // review different kinds of change.
    if (pages.size() >= 2) {
        ops.push_back(UpdatePage{.pageIndex = 1,
                                 .title = pages.at(1)->title() + QStringLiteral(" e definizioni"),
                                 .blocks = BlockList{std::make_shared<const HeadingBlock>(newId(), pages.at(1)->title(), 1),
                                                     std::make_shared<const ParagraphBlock>(
                                                         newId(), QStringLiteral("Le parti convengono quanto segue, "
                                                                                 "fermo restando ogni diritto di recesso."))}});
        ops.push_back(UpdatePage{.pageIndex = 0, .layout = PageLayout::twoColumn});
    }
    // The index is that of the last page before the batch. The updates ahead of it do not change
    // the count, so with five pages index 4 is still the last one.
    ops.push_back(DeletePage{std::int64_t(pages.size()) - 1});
    ops.push_back(AddPage{.page = std::make_shared<const DocPage>(
                              newId(), QStringLiteral("Firme"), PageLayout::standard,
                              BlockList{std::make_shared<const ParagraphBlock>(newId(), QStringLiteral("Luogo e data"))})});
    workspace->apply(ops, doc->id());
    // For the missing case the "after" side gets a handle that no put here returned. The "before"
    // version is stored either way.
    const QString after = keepVersions ? snapshots->put(c.read(activeDocumentProvider)) : QStringLiteral("gone@1");
    const QString thread = context.workspace().threads.front();
    // Both turns point to the same pair of versions and differ in prompt, times and tool count.
    // This one started an hour ago and ran for 100 seconds.
    TurnRecord earlier{.id = newId(), .prompt = QStringLiteral("Aggiungi le premesse"),
                       .startedAt = DateTime::now().addMillis(-3600 * 1000), .endedAt = DateTime::now().addMillis(-3500 * 1000), .tools = 1,
                       .changes = {TurnChange{doc->id(), before, after}}};
    // Started two minutes ago and ended one minute ago, so it is the later of the two; its longer
    // prompt gives the tab more text to fit.
    TurnRecord turn{.id = newId(), .prompt = QStringLiteral("Riscrivi le premesse e aggiungi la pagina delle firme, "
                                                            "con luogo e data in fondo al documento"),
                    .startedAt = DateTime::now().addMillis(-120 * 1000), .endedAt = DateTime::now().addMillis(-60 * 1000), .tools = 3,
                    .changes = {TurnChange{doc->id(), before, after}}};
    // Replaces the thread's list of turns, oldest first, and copies the rest of the session as it
    // is.
    c.notifier(agentProvider)->updateSession(thread, [&](const SessionState& s) {
        return s.copyWith({.turns = QList<TurnRecord>{earlier, turn}});
    });
}

// The review tab of the active thread. "state": "turn" (default), "empty",
// "missing" (the turn's versions are gone); "row": the selected row.
const Registrar reviewTab("ReviewTab", [](const Json& spec, GalleryContext& context) -> QWidget* {
    const QString state = str(spec, "state", QStringLiteral("turn"));
    // The turn is recorded before the tab is created, so the tab finds it from the start. The
    // empty state records nothing.
    if (state != u"empty")
        recordTurn(context, state != u"missing");
    auto* tab = new ReviewTab(context.container(), context.workspace().threads.front());
    tab->selectRow(integer(spec, "row", 0));
    context.afterShow([&context, tab] {
        // The page pictures render in the background.
        waitFor(context, [tab] {
            // The thumbnails are looked up anew at each check, so ones created during the wait
            // count too. Any state but loading counts as done, and a tab without thumbnails passes
            // at once.
            for (auto* thumb : tab->findChildren<PageThumbnail*>())
                if (thumb->state() == PageThumbnail::State::loading)
                    return false;
            return true;
        });
    });
    return tab;
});

// What the source tab is shown with: a container of its own whose agent
// client talks to a service double in this process.
struct SourceBench : QObject {
    // Members are destroyed in reverse order, so the service, declared first, goes last, after the
    // credentials and the client that were built on it.
    testing::ServiceDouble service;
    std::unique_ptr<DesktopCredentials> credentials;
    std::shared_ptr<const AppLocalizations> l10n;
    std::shared_ptr<HttpAgentClient> client;
    // The container gets this scheduler, not the gallery's, so waitFor does not advance it.
    FakeScheduler scheduler;
    std::unique_ptr<ProviderContainer> container;
    ~SourceBench() override
    {
        // The container goes first because it holds the client and points at the scheduler. The
        // client is then closed while the service and the credentials still exist; it is null if
        // the bench is dropped before the client was made.
        container.reset();
        if (client)
            client->close();
    }
};

// The source tab. "state": "text" (default), "pdf", "loading", "gone",
// "failed", "empty" (a page without text); "quote": the cited passage;
// "next": presses of "Next passage" once it shows.
const Registrar sourceTab("SourceTab", [](const Json& spec, GalleryContext& context) -> QWidget* {
    const QString state = str(spec, "state", QStringLiteral("text"));
    auto* bench = new SourceBench;
    bench->l10n = context.l10nPtr();
    // Must come before baseUrl() is read for the client's configuration below.
    bench->service.listen();
    testing::installAgentRoutes(bench->service);
    // The default quote occurs word for word in this text, within one line. Changing one means
    // changing the other, or the cited passage has no match.
    const QString text = state == u"empty" ? QString() : QStringLiteral(
        "Art. 4 – Canone\n"
        "Il canone annuo di locazione è convenuto in euro dodicimila, da pagarsi in quattro rate trimestrali "
        "anticipate.\n"
        "Il conduttore non potrà in nessun caso ritardare il pagamento del canone oltre venti giorni dalla "
        "scadenza, e ciò costituirà motivo di risoluzione del contratto.\n"
        "Art. 5 – Aggiornamento\n"
        "Il canone sarà aggiornato annualmente nella misura del 75% della variazione ISTAT.");
    if (state == u"gone") {
        bench->service.reply("GET", QStringLiteral("/v1/sessions/{id}/source"), testing::ScriptedReply::json(404, Json::object()));
    } else if (state == u"failed") {
        bench->service.reply("GET", QStringLiteral("/v1/sessions/{id}/source"),
                             testing::ScriptedReply::json(500, Json{{"detail", "Guasto."}}));
    } else {
        // Page 2 of 4 agrees with the page the tab is opened on and with the four-page sample PDF.
        // Only the "pdf" state says that an original exists; the others offer the text alone.
        testing::ScriptedReply reply = testing::ScriptedReply::json(
            200, Json{{"name", "Contratto di locazione.pdf"}, {"page", 2}, {"pages", 4}, {"text", json::toStd(text)},
                      {"hasOriginal", state == u"pdf"}});
        // Held before its head: a body sent whole ends the request however
        // the rest of the reply waits.
        if (state == u"loading")
            reply.headDelay(-1);
        bench->service.reply("GET", QStringLiteral("/v1/sessions/{id}/source"), reply);
        bench->service.reply("GET", QStringLiteral("/v1/sessions/{id}/source/file"),
                             testing::ScriptedReply::text(200, testing::samplePdf(4), "application/pdf"));
    }
    // The key is kept in a vault in memory, so the desktop's own credential store is not touched.
    // Each task is awaited in turn, because the client built next relies on credentials that are
    // already saved.
    bench->credentials = std::make_unique<DesktopCredentials>(std::make_shared<testing::MemoryVault>());
    testing::awaitTask(bench->credentials->initialize());
    testing::awaitTask(bench->credentials->save(QStringLiteral("key-1"), true, true));
    // The callback holds its own share of the localizations, so the reference it returns stays
    // valid as long as the callback does.
    bench->client = std::make_shared<HttpAgentClient>(
        AgentServerConfig(bench->service.baseUrl(), QStringLiteral("key-1")), *bench->credentials,
        [l10n = bench->l10n]() -> const AppLocalizations& { return *l10n; });
    // The smallest workspace the tab can work in: one project and one active thread, whose id is
    // the one passed to SourceTab below.
    auto stored = std::make_shared<StoredWorkspace>();
    stored->projects = {std::make_shared<const Project>(QStringLiteral("p1"), QStringLiteral("Studio"))};
    stored->threads = {{QStringLiteral("ta"), testing::makeThread(QStringLiteral("ta"), QStringLiteral("p1"))}};
    stored->activeThreadId = QStringLiteral("ta");
    // Replaces what would reach outside the bench: the local store is null, the review request
    // does nothing, and the agent client is the one wired to the service double. The scheduler is
    // passed as a plain pointer, so the bench must outlive the container.
    bench->container = std::make_unique<ProviderContainer>(ContainerOptions{
        .overrides = {localStoreProvider.overrideWithValue(std::shared_ptr<LocalStore>()),
                      firstRunWorkspaceProvider.overrideWithValue(StoredWorkspacePtr(stored)),
                      reviewRequestProvider.overrideWithValue(ReviewRequest([](ProviderContainer&, const DocumentPtr&) {})),
                      l10nProvider.overrideWithValue(bench->l10n),
                      agentClientProvider.overrideWithValue(std::shared_ptr<AgentClient>(bench->client))},
        .scheduler = &bench->scheduler});
    auto* tab = new SourceTab(*bench->container,
                              {QStringLiteral("ta"), QStringLiteral("Contratto di locazione.pdf"), 2,
                               str(spec, "quote", QStringLiteral("non potrà in nessun caso ritardare il pagamento")), {}});
    // The tab now owns the bench. Qt deletes children in the base class destructor, after
    // SourceTab's own destructor has run, so the container the tab refers to is still there while
    // the tab goes away.
    bench->setParent(tab);
    // The page's reply is in before the tab is shown: a window gives its
    // first focusable child the focus when it is activated, so a retry
    // button that came before the activation would have it and one that
    // came after would not, as the reply happened to race the show.
    if (state != u"loading")
        waitFor(context, [tab] { return tab->screen() != SourceTab::Screen::loading; });
    const int steps = integer(spec, "next", 0);
    context.afterShow([&context, tab, state, steps] {
        if (state == u"loading")
            return;
        // The PDF has to be opened before any press, since the loop below starts from the page the
        // tab shows.
        if (state == u"pdf")
            waitFor(context, [tab] { return tab->controller()->pageCount() > 0; });
        // "next": that many presses of "Next passage".
        for (int i = 0; i < steps; ++i) {
            // Noted before the press so that the wait can tell that the tab has moved on and
            // finished loading. A press that leaves the page number unchanged uses up the full ten
            // seconds before the next one.
            const int page = tab->currentPage();
            tab->next();
            waitFor(context, [tab, page] { return tab->currentPage() != page && tab->screen() != SourceTab::Screen::loading; });
        }
        // The view exists only when a PDF is shown, so in the other states this finds nothing and
        // there is no wait.
        if (auto* pdf = tab->findChild<PdfPageView*>())
            waitFor(context, [pdf] { return pdf->isSettled(); });
        // Handles events the last change has queued, such as layout and repaint requests, before
        // the picture is taken.
        QCoreApplication::processEvents();
    });
    return tab;
});

} // namespace
} // namespace quillory::gallery
