/*
 * Drives DocumentReviewStrip with a reviewer whose answers the test scripts and lets go by hand.
 * open() stores the scripted result, puts the reviewer behind its provider, shows the strip and
 * hands it the active document. The review then waits on a gate until finish() or
 * failEveryAttempt() releases it, so the running state can be checked before the outcome. The
 * strip and the test share one reviewer object, which lets a test change the result between
 * reviews. The cases cover failure with retries, clean, findings, and confirmations bound to a
 * revision.
 */
#include "ui/panel/document_review_strip.h"

#include "features/workspace/review/document_review_providers.h"
#include "panel_fixture.h"

#include <QPushButton>
#include <QTest>

namespace quillory::testing {
namespace {

// Answers each review with the next scripted result once the test lets it go.
class ScriptedReviewer : public DocumentReviewer {
public:
    // Both arguments are ignored: the answer depends only on `fail` and `result`. The call is
    // counted before it suspends, so `calls` includes a review that still waits.
    Task<DocumentReview> reviewDocument(DocumentPtr, std::optional<QByteArray>) override
    {
        ++calls;
        // The gate lives only in gates: dropped unreleased at the end of a
        // test, it cancels the review rather than leave it suspended.
        Task<> held = [this] {
            Completer<> gate;
            gates.push_back(gate);
            return gate.future();
        }();
        co_await std::move(held);
        // Read after the gate opens, so what counts is the value at release time, not the one at
        // the call.
        if (fail)
            throw AppException(QStringLiteral("Servizio non raggiungibile"));
        // A copy: QCoro moves from an lvalue handed to co_return.
        co_return DocumentReview(result);
    }
    void release()
    {
        // The list is emptied before a gate is completed: a resumed review could lead to another
        // call that pushes a new gate, which must not change the vector being walked and has to
        // wait for the next release.
        auto open = std::move(gates);
        gates.clear();
        for (auto& g : open)
            g.complete();
    }
    int calls = 0;
    bool fail = false;
    DocumentReview result;
    std::vector<Completer<>> gates;
};

// Left out, `blocking` and `protectedText` stay unset rather than false. Page 0 is the one the
// strip titles as the document's title and data instead of a page number.
LanguageIssue issue(int page, QString text, QString key, std::optional<bool> blocking = {}, std::optional<bool> protectedText = {})
{
    LanguageIssue i;
    i.page = page;
    i.text = std::move(text);
    i.message = QStringLiteral("Forma da verificare.");
    i.key = std::move(key);
    i.blocking = blocking;
    i.protected_ = protectedText;
    return i;
}

class Strip : public PanelFixture {
protected:
    // The override takes the pointer held by `reviewer` at this moment, so a test that wants a new
    // reviewer must replace it before calling open().
    void open(DocumentReview result, bool fail = false)
    {
        reviewer->result = std::move(result);
        reviewer->fail = fail;
        begin({documentReviewerProvider.overrideWithValue(std::shared_ptr<DocumentReviewer>(reviewer))});
        strip = showView(new DocumentReviewStrip(*container), QSize(480, 300));
        strip->setDocument(container->read(workspaceProvider)->activeDocument());
    }
    // Lets the review that waits answer (it asks once the PDF is rendered).
    void finish()
    {
        // Waiting for the gate comes first: a release with no gate stored would do nothing, and
        // the wait after it would run out.
        ASSERT_TRUE(waitUntil([&] { return !reviewer->gates.empty(); }));
        reviewer->release();
        ASSERT_TRUE(waitUntil([&] { return strip->shown() != DocumentReviewStrip::Shown::running; }));
    }
    // Fails the review and each of the container's retries of it, which
    // read as running until they are spent.
    void failEveryAttempt()
    {
        // The bound of 20 lies above the 11 attempts expected, so a strip that never reaches
        // failed ends the loop instead of hanging the test.
        for (int attempt = 0; attempt < 20 && strip->shown() != DocumentReviewStrip::Shown::failed; ++attempt) {
            EXPECT_EQ(strip->shown(), DocumentReviewStrip::Shown::running);
            ASSERT_TRUE(waitUntil([&] { return !reviewer->gates.empty(); }));
            reviewer->release();
            // After a failed attempt there are two ways on: the strip has given up, or a retry is
            // pending in the scheduler, which the test then runs itself.
            ASSERT_TRUE(waitUntil([&] {
                return strip->shown() == DocumentReviewStrip::Shown::failed || scheduler.pendingCount() > 0;
            }));
            if (strip->shown() != DocumentReviewStrip::Shown::failed)
                scheduler.runNext();
        }
    }
    // Both the language part and the PDF part count as done. The revision r1 becomes the first
    // half of a confirmation's key, as in "r1:k3".
    static DocumentReview complete(QList<LanguageIssue> issues, QStringList pdfIssues = {})
    {
        return DocumentReview{.revision = QStringLiteral("r1"), .complete = true, .issues = std::move(issues),
                              .pdfComplete = true, .pdfIssues = std::move(pdfIssues)};
    }

    std::shared_ptr<ScriptedReviewer> reviewer = std::make_shared<ScriptedReviewer>();
    DocumentReviewStrip* strip = nullptr;
};

TEST_F(Strip, RunningThenFailedWithARetry)
{
    open(complete({}), true);
    EXPECT_EQ(strip->shown(), DocumentReviewStrip::Shown::running);
    EXPECT_EQ(strip->text(), QStringLiteral("Verifico italiano e impaginazione…"));
    failEveryAttempt();
    EXPECT_EQ(strip->shown(), DocumentReviewStrip::Shown::failed);
    EXPECT_EQ(reviewer->calls, 11) << "the first attempt and ten retries";
    EXPECT_EQ(strip->text(), QStringLiteral("Verifica non completata. L’esportazione resta sospesa."));
    ASSERT_TRUE(strip->retryButton()->isVisible());
    EXPECT_EQ(strip->retryButton()->text(), QStringLiteral("Riprova"));

    // The next attempt reads the flag once its gate opens, so it must be cleared before finish()
    // releases it.
    reviewer->fail = false;
    strip->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return strip->shown() == DocumentReviewStrip::Shown::running; }));
    EXPECT_EQ(reviewer->calls, 12) << "the review ran again";
    finish();
    EXPECT_EQ(strip->shown(), DocumentReviewStrip::Shown::clean);
    EXPECT_EQ(strip->text(), QStringLiteral("Controlli automatici completati: nessun rilievo rilevato."));
}

TEST_F(Strip, NoFindingsIsCleanEvenWhenIncomplete)
{
    // With both lists of findings empty the strip ends as clean, although `complete` is false.
    DocumentReview incomplete{.revision = QStringLiteral("r1"), .complete = false};
    open(incomplete);
    finish();
    EXPECT_EQ(strip->shown(), DocumentReviewStrip::Shown::clean);
}

TEST_F(Strip, TitlesEntriesAndConfirmation)
{
    struct Case {
        const char* name;
        DocumentReview review;
        QString title;
    };
    // The title turns on whether something blocks: a lone issue with blocking false gets the
    // milder one, while an issue with blocking true or a layout finding, which has no such flag,
    // gets the one about the export.
    const Case cases[] = {
        {"non-blocking only", complete({issue(2, QStringLiteral("ai sensi"), QStringLiteral("k1"), false)}),
         QStringLiteral("Riferimenti da rileggere")},
        {"one blocking", complete({issue(2, QStringLiteral("ai sensi"), QStringLiteral("k1"), true)}),
         QStringLiteral("Correzioni da verificare prima dell’esportazione")},
        {"a layout finding", complete({}, {QStringLiteral("La tabella esce dal margine.")}),
         QStringLiteral("Correzioni da verificare prima dell’esportazione")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reviewer = std::make_shared<ScriptedReviewer>();
        // The strip was built on *container, so its window goes first and the container after it,
        // the order TearDown keeps too.
        window.reset();
        container.reset();
        open(c.review);
        finish();
        EXPECT_EQ(strip->shown(), DocumentReviewStrip::Shown::findings);
        EXPECT_EQ(strip->text(), c.title);
        EXPECT_EQ(strip->subtitle(), QStringLiteral("Correggi nel testo. Conferma soltanto i passaggi che ritieni corretti."));
        EXPECT_FALSE(strip->isExpanded()) << "collapsed at first";
    }
}

TEST_F(Strip, KeepTextConfirmsForThisRevisionOnly)
{
    open(complete({issue(0, QStringLiteral("Rossi S.p.A."), QStringLiteral("k0"), false, true),
                   issue(3, QStringLiteral("ex art."), QStringLiteral("k3"), true)},
                  {}));
    finish();
    strip->setExpanded(true);
    // The rows are fetched once and the same button is read again after its click, so confirming
    // has to update that button in place and keep it alive.
    const auto rows = strip->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].title, QStringLiteral("Titolo e dati del documento · «Rossi S.p.A.»"));
    EXPECT_EQ(rows[0].subtitle,
              QStringLiteral("Forma da verificare. Citazione o dato originale: verificare senza alterarne il senso."));
    EXPECT_FALSE(rows[0].button) << "not blocking";
    EXPECT_EQ(rows[1].title, QStringLiteral("Pagina 3 · «ex art.»"));
    ASSERT_TRUE(rows[1].button);
    EXPECT_EQ(rows[1].button->text(), QStringLiteral("Mantieni testo"));
    EXPECT_EQ(strip->text(), QStringLiteral("Correzioni da verificare prima dell’esportazione"));

    rows[1].button->click();
    EXPECT_EQ(rows[1].button->text(), QStringLiteral("Confermato"));
    EXPECT_FALSE(rows[1].button->isEnabled());
    // The confirmed issue was the only blocking one, so the title falls back to the one for
    // references to reread.
    EXPECT_EQ(strip->text(), QStringLiteral("Riferimenti da rileggere"));
    EXPECT_TRUE(strip->isExpanded()) << "confirming keeps the list open";
    EXPECT_TRUE(container->read(confirmedTermsProvider).contains(QStringLiteral("r1:k3")));

    // An edit makes a new document value with its own review: running again,
    // and the old confirmation does not count for the new revision.
    reviewer->result.revision = QStringLiteral("r2");
    workspace().apply({UpdateMetadata{.title = QStringLiteral("Rivisto")}});
    strip->setDocument(container->read(workspaceProvider)->activeDocument());
    EXPECT_EQ(strip->shown(), DocumentReviewStrip::Shown::running);
    finish();
    EXPECT_EQ(strip->text(), QStringLiteral("Correzioni da verificare prima dell’esportazione"));
    EXPECT_FALSE(strip->isExpanded());
}

} // namespace
} // namespace quillory::testing
