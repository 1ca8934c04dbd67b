/*
 * Tests a source tab that shows a cited source either as its original PDF or as extracted text,
 * and the quote search behind its highlight. The search is checked on plain strings from a table
 * of cases. The tab tests drive a real HTTP client against a local service double. Its two routes
 * read `hold`, `pages` and `fileBytes` at each request, so a test sets these before the request
 * they should affect. Most tests then open a tab, wait for it to leave its loading screen, and
 * check widgets found by object name and the number of requests the service recorded.
 */
#include "ui_editors/editors_fixture.h"

#include "features/access/desktop_credentials.h"
#include "features/agent/data/agent_client_provider.h"
#include "features/agent/data/http_agent_client.h"
#include "features/workspace/viewer/pdf_viewer_controller.h"
#include "support/agent_service_routes.h"
#include "support/await_task.h"
#include "support/memory_vault.h"
#include "support/qt_print.h"
#include "support/service_double.h"
#include "ui/common/toolbar_button.h"
#include "ui/panel/source_highlight.h"
#include "ui/panel/source_tab.h"
#include "ui_pdf/pdf_fixture.h"
#include "support/signed_in_service.h"

#include <QTextEdit>

namespace quillory::testing {
namespace {

TEST(SourceHighlight, TheQuoteIsFoundInTheLineItselfWhateverItsCase)
{
    struct Case {
        const char* name;
        const char* text;
        const char* quote;
        std::optional<QuoteMatch> match;
    };
    const Case cases[] = {
        {"other case", "Primo rigo\nIl CANONE è dovuto", "canone è", QuoteMatch{1, 3, 8}},
        {"accents in another case", "PERCHÉ IL CONDUTTORE", "perché il", QuoteMatch{0, 0, 9}},
        {"trimmed quote", "abc def", "  def \n", QuoteMatch{0, 4, 3}},
        {"first line that holds it", "x canone\ncanone", "canone", QuoteMatch{0, 2, 6}},
        {"not found", "Il canone è dovuto", "locazione", std::nullopt},
        {"across a line break", "Il canone\nè dovuto", "canone è", std::nullopt},
        {"only white space", "Il canone", "   ", std::nullopt},
        // "İ" lower-cases to two code units: positions in a lower-cased copy
        // would be one off from here on.
        {"a line whose lower case is longer", "\u0130stanbul: il contratto", "contratto", QuoteMatch{0, 13, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QuoteMatch> found = findQuote(QString::fromUtf8(c.text), QString::fromUtf8(c.quote));
        // Must be an ASSERT: it ends the test when only one side has a match, so `c.match` is
        // never dereferenced empty below.
        ASSERT_EQ(found.has_value(), c.match.has_value());
        if (found) {
            EXPECT_EQ(found->line, c.match->line);
            EXPECT_EQ(found->start, c.match->start);
            EXPECT_EQ(found->length, c.match->length);
            // Cuts the match out of the untouched line, so the numbers are checked against the
            // text itself and not only against the table. In the "İ" case the slice at 13 reads
            // "contratto"; a start taken from a lower-cased copy would be 14 and read "ontratto".
            const QString line = QString::fromUtf8(c.text).split('\n').at(found->line);
            EXPECT_EQ(line.mid(found->start, found->length).toLower(), QString::fromUtf8(c.quote).trimmed().toLower());
        }
    }
}

// The tab against the service double over real HTTP: each page of the
// source answers with its own text, held back until the test releases it
// when `hold` is set; the file route answers with `fileBytes` (404 when empty).
class SourceTabTest : public EditorsFixture, public SignedInService {
protected:
    // The order matters: the service must run before its base URL goes into the client, and the
    // client must exist before `begin` puts it in place of the app's own through the provider
    // override.
    void SetUp() override
    {
        EditorsFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(startService());
        // The lambda captures `this`, so `pages` and `hold` are read when a request arrives, and a
        // test can still change them after SetUp. The page number is echoed in the text, which
        // lets a test tell whose answer is on show.
        service.on("GET", QStringLiteral("/v1/sessions/{id}/source"), [this](const RecordedRequest& r) {
            const int page = r.queryValue(QStringLiteral("page")).toInt();
            const Json body{{"name", json::toStd(r.queryValue(QStringLiteral("name")))},
                            {"page", page},
                            {"pages", pages},
                            {"text", json::toStd(QStringLiteral("Pagina %1\nIl CANONE è dovuto il primo del mese.").arg(page))},
                            {"hasOriginal", true}};
            // With `hold` set, page 2 waits for the gate "page2", so a test can let the answers
            // out in any order, whatever order they were asked in.
            if (!hold)
                return ScriptedReply::json(200, body);
            // The head goes at once; the body waits for the test.
            return ScriptedReply::stream(200, "application/json")
                .waitFor(QStringLiteral("page%1").arg(page))
                .write(QByteArray::fromStdString(body.dump()));
        });
        service.on("GET", QStringLiteral("/v1/sessions/{id}/source/file"), [this](const RecordedRequest&) {
            return fileBytes.isEmpty() ? ScriptedReply::json(404, Json::object())
                                       : ScriptedReply::text(200, fileBytes, "application/pdf");
        });
        AgentClientLimits limits;
        limits.sourceHead = std::chrono::milliseconds(5000);
        limits.sourceBody = std::chrono::milliseconds(5000);
        client = std::make_shared<HttpAgentClient>(
            AgentServerConfig(service.baseUrl(), QStringLiteral("key-1")), *credentials,
            [this]() -> const AppLocalizations& { return *l10n; }, limits);
        begin({}, {agentClientProvider.overrideWithValue(std::shared_ptr<AgentClient>(client))});
    }
    // The client is closed only once the fixture has been torn down; the member's shared pointer
    // keeps it alive until then.
    void TearDown() override
    {
        EditorsFixture::TearDown();
        client->close();
        restoreHome();
    }

    SourceTab* tab(SourceTab::Inputs inputs)
    {
        return showView(new SourceTab(*container, std::move(inputs)), QSize(520, 700));
    }
    // The session is always "ta", the one the request counters below look for. The quote comes
    // before the name, so a test that needs another name has to pass a quote, if only an empty
    // one.
    static SourceTab::Inputs citation(int page, QString quote = {}, QString name = QStringLiteral("perizia.pdf"),
                                      QString id = {})
    {
        return {QStringLiteral("ta"), std::move(name), page, std::move(quote), std::move(id)};
    }
    // Returns at once if the tab isn't loading, so after `next()` or `setInputs()` it waits only
    // when the tab has already gone back to its loading screen. A timeout ends this helper alone:
    // the calling test goes on and fails again at its own checks.
    static void settle(SourceTab* t)
    {
        ASSERT_TRUE(QTest::qWaitFor([t] { return t->screen() != SourceTab::Screen::loading; }, 5000));
    }
    int sourceRequests() const { return count(QStringLiteral("/v1/sessions/ta/source")); }
    int fileRequests() const { return count(QStringLiteral("/v1/sessions/ta/source/file")); }
    // Compares whole paths, so a request for ".../source/file" isn't counted as one for
    // ".../source".
    int count(const QString& path) const
    {
        int n = 0;
        for (const RecordedRequest& r : service.requests())
            n += r.path == path;
        return n;
    }
    // Reads the "text" property, which spares a cast to the widget's own class. A widget that
    // isn't there gives an empty string, the same as one without text.
    static QString shown(SourceTab* t, const char* name)
    {
        auto* w = t->findChild<QWidget*>(QString::fromLatin1(name));
        return w ? w->property("text").toString() : QString();
    }

    std::shared_ptr<const AppLocalizations> l10n = italian();
    std::shared_ptr<HttpAgentClient> client;
    bool hold = false;
    // The page count the service reports, which decides where the tab's next button stops. A test
    // that serves a PDF keeps it equal to the pages in `fileBytes`.
    int pages = 3;
    QByteArray fileBytes;
};

TEST_F(SourceTabTest, ACitationWithAnIdAsksForItsHash)
{
    auto* t = tab(citation(1, {}, QStringLiteral("perizia.pdf"), QStringLiteral("ab12")));
    settle(t);
    // Guards `first()` below, which must not be called on an empty list.
    ASSERT_GE(service.requests().size(), 1);
    EXPECT_EQ(service.requests().first().queryValue(QStringLiteral("name")), QStringLiteral("sha256:ab12"));
}

// `fileBytes` stays empty here, so the file route answers 404 and the tab falls back to the
// extracted text. The quote differs from the page in case and outer spaces, and is still found in
// the second line, index 1.
TEST_F(SourceTabTest, TextModeHighlightsTheQuoteAndStepsThroughPages)
{
    auto* t = tab(citation(1, QStringLiteral(" canone È dovuto ")));
    settle(t);
    EXPECT_EQ(t->screen(), SourceTab::Screen::text);
    EXPECT_EQ(shown(t, "sourceKind"), "Testo estratto · impaginazione originale non riprodotta");
    EXPECT_EQ(shown(t, "sourceTitle"), "Perizia, pagina 1");
    EXPECT_FALSE(t->previousButton()->isEnabled());
    EXPECT_TRUE(t->nextButton()->isEnabled());
    auto* text = t->findChild<QTextEdit*>("sourcePageText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->property("highlightLine").toInt(), 1);
    EXPECT_EQ(text->toPlainText(), "Pagina 1\nIl CANONE è dovuto il primo del mese.");
    ASSERT_NE(t->findChild<QWidget*>("sourceQuote"), nullptr);
    EXPECT_EQ(fileRequests(), 1); // no bytes held: the file was asked for, and failed

    t->next();
    settle(t);
    EXPECT_EQ(t->currentPage(), 2);
    EXPECT_EQ(fileRequests(), 2) << "still no bytes held: ask for the file again";
    t->next();
    settle(t);
    EXPECT_EQ(t->currentPage(), 3);
    EXPECT_FALSE(t->nextButton()->isEnabled());
    EXPECT_TRUE(t->previousButton()->isEnabled());
}

TEST_F(SourceTabTest, AQuoteOfWhiteSpaceIsNoQuote)
{
    auto* t = tab(citation(1, QStringLiteral("   ")));
    settle(t);
    EXPECT_EQ(t->findChild<QWidget*>("sourceQuote"), nullptr);
    // Asks whether the property was set at all: `toInt()` would turn a missing one into 0, which
    // is also the index of the first line.
    EXPECT_FALSE(t->findChild<QTextEdit*>("sourcePageText")->property("highlightLine").isValid());
}

// The tab asks for page 1 and then, before any answer, for page 2. Whichever body arrives first,
// page 2 must be the one on show.
TEST_F(SourceTabTest, OnlyTheLatestOfOverlappingRequestsLands)
{
    hold = true;
    for (const bool latestFirst : {true, false}) {
        SCOPED_TRACE(latestFirst ? "newer answers first" : "older answers first");
        // The counts waited for below start from 1 in each round, so the requests of the round
        // before must go.
        service.clearRequests();
        auto* t = tab(citation(1));
        // The first request has to reach the service before the inputs change, or the two might
        // not overlap.
        ASSERT_TRUE(QTest::qWaitFor([this] { return sourceRequests() == 1; }, 5000));
        t->setInputs(citation(2, QStringLiteral("canone")));
        ASSERT_TRUE(QTest::qWaitFor([this] { return sourceRequests() == 2; }, 5000));
        service.release(latestFirst ? "page2" : "page1");
        service.release(latestFirst ? "page1" : "page2");
        ASSERT_TRUE(QTest::qWaitFor([t] { return t->screen() == SourceTab::Screen::text; }, 5000));
        QTest::qWait(50); // room for the older answer to arrive too
        EXPECT_EQ(t->currentPage(), 2);
        EXPECT_TRUE(t->findChild<QTextEdit*>("sourcePageText")->toPlainText().startsWith("Pagina 2"));
        delete t;
    }
}

TEST_F(SourceTabTest, TheSameSourceAtAnotherPageReusesItsPdfAnotherSourceFetchesItsOwn)
{
    fileBytes = samplePdf(3);
    auto* t = tab(citation(1));
    settle(t);
    EXPECT_EQ(t->screen(), SourceTab::Screen::pdf);
    EXPECT_EQ(shown(t, "sourceKind"), "Documento originale · sola lettura");
    EXPECT_EQ(fileRequests(), 1);
    // Waited for separately, since the tab can be on its PDF screen before the viewer has opened
    // the document.
    ASSERT_TRUE(QTest::qWaitFor([t] { return t->controller()->pageCount() == 3; }, 5000));

    t->setInputs(citation(3, QStringLiteral("canone")));
    settle(t);
    EXPECT_EQ(t->screen(), SourceTab::Screen::pdf);
    EXPECT_EQ(fileRequests(), 1) << "the held PDF serves the new page";
    ASSERT_TRUE(QTest::qWaitFor([t] { return t->controller()->currentPage() == 3; }, 5000));

    // The double serves the same bytes under any name, so only the request count shows that the
    // new source was fetched.
    t->setInputs(citation(1, {}, QStringLiteral("contratto.pdf")));
    settle(t);
    EXPECT_EQ(fileRequests(), 2);
}

TEST_F(SourceTabTest, TheHeaderNamesThePageTheViewerShows)
{
    pages = 6;
    fileBytes = samplePdf(6);
    auto* t = tab(citation(2, QStringLiteral("canone"), QStringLiteral("contratto_di_locazione.pdf")));
    settle(t);
    ASSERT_EQ(t->screen(), SourceTab::Screen::pdf);
    ASSERT_TRUE(QTest::qWaitFor([t] { return t->controller()->currentPage() == 2; }, 5000));
    EXPECT_EQ(shown(t, "sourceTitle"), "Contratto di locazione, pagina 2");
    ASSERT_NE(t->findChild<QWidget*>("sourceQuote"), nullptr);

    // Each click waits for its page before the next one, so every title and the hidden quote are
    // checked for pages 3, 4 and 5 in turn.
    for (const int page : {3, 4, 5}) {
        t->nextButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([t, page] { return t->currentPage() == page; }, 5000)) << page;
        EXPECT_EQ(shown(t, "sourceTitle"), QStringLiteral("Contratto di locazione, pagina %1").arg(page));
        EXPECT_TRUE(t->findChild<QWidget*>("sourceQuote")->isHidden()) << "the quote belongs to page 2";
    }
    EXPECT_EQ(t->controller()->currentPage(), 5);
    t->previousButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([t] { return t->currentPage() == 4; }, 5000));
    EXPECT_EQ(shown(t, "sourceTitle"), "Contratto di locazione, pagina 4");
    EXPECT_EQ(fileRequests(), 1) << "the viewer turns the pages: nothing is asked again";
}

TEST_F(SourceTabTest, APdfTheViewerCannotOpenFallsBackToTheTextWithoutANewRequest)
{
    fileBytes = "%PDF-1.4 not really";
    auto* t = tab(citation(1));
    const QString extracted = QStringLiteral("Testo estratto · impaginazione originale non riprodotta");
    // Waits for the label and not with `settle()`, which could return on the PDF screen before the
    // viewer has given up on the bytes.
    ASSERT_TRUE(QTest::qWaitFor([t, extracted] { return shown(t, "sourceKind") == extracted; }, 5000));
    const int requests = int(service.requests().size());
    EXPECT_TRUE(t->pdfLoadFailed());
    EXPECT_EQ(t->screen(), SourceTab::Screen::text);
    EXPECT_EQ(int(service.requests().size()), requests);
    t->next();
    settle(t);
    // Unlike after a 404, where each new page asks for the file again, bytes that arrived but
    // can't be opened are not asked for twice.
    EXPECT_EQ(fileRequests(), 1) << "bytes are held: the next page comes without the file";
}

TEST_F(SourceTabTest, AGoneSourceAndAFailedRequestOfferTryAgain)
{
    // Takes the place of the handler from SetUp. A 404 leads to the "unavailable" screen, and the
    // 500 set further down to the "failed" one.
    service.reply("GET", QStringLiteral("/v1/sessions/{id}/source"), ScriptedReply::json(404, Json::object()));
    auto* t = tab(citation(1));
    settle(t);
    EXPECT_EQ(t->screen(), SourceTab::Screen::unavailable);
    EXPECT_NE(t->findChild<QWidget*>("sourceUnavailable"), nullptr);

    service.reply("GET", QStringLiteral("/v1/sessions/{id}/source"), ScriptedReply::json(500, Json{{"detail", "Guasto."}}));
    t->retry();
    settle(t);
    EXPECT_EQ(t->screen(), SourceTab::Screen::failed);
    const auto texts = t->findChildren<QWidget*>();
    bool sawMessage = false;
    // Searches every widget for the message, so the test doesn't depend on the label's name. The
    // text expected is the tab's own, not the "Guasto." in the reply; widgets without a "text"
    // property compare as empty.
    for (QWidget* w : texts)
        sawMessage |= w->property("text").toString() == "Non riesco ad aprire la fonte. Controlla la connessione e riprova.";
    EXPECT_TRUE(sawMessage);
}

} // namespace
} // namespace quillory::testing
