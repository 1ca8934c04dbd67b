#include "ui/panel/document_review_strip.h"

#include "features/workspace/document_review_providers.h"
#include "panel_fixture.h"

#include <QPushButton>
#include <QTest>

namespace quillory::testing {
namespace {

// Answers each review with the next scripted result once the test lets it go.
class ScriptedReviewer : public DocumentReviewer {
public:
    Task<DocumentReview> reviewDocument(DocumentPtr, std::optional<QByteArray>) override
    {
        ++calls;
        Completer<> gate;
        gates.push_back(gate);
        co_await gate.future();
        if (fail)
            throw AppException(QStringLiteral("Servizio non raggiungibile"));
        co_return result;
    }
    void release()
    {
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
    void open(DocumentReview result, bool fail = false)
    {
        reviewer->result = std::move(result);
        reviewer->fail = fail;
        begin({documentReviewerProvider.overrideWithValue(std::shared_ptr<DocumentReviewer>(reviewer))});
        strip = showView(new DocumentReviewStrip(*container), QSize(480, 300));
        strip->setDocument(container->read(workspaceProvider)->activeDocument());
    }
    void finish()
    {
        reviewer->release();
        ASSERT_TRUE(waitUntil([&] { return strip->shown() != DocumentReviewStrip::Shown::running; }));
    }
    static DocumentReview complete(QList<LanguageIssue> issues, QStringList pdfIssues = {})
    {
        return DocumentReview{.revision = QStringLiteral("r1"), .complete = true, .issues = std::move(issues),
                              .pdfComplete = true, .pdfIssues = std::move(pdfIssues)};
    }

    std::shared_ptr<ScriptedReviewer> reviewer = std::make_shared<ScriptedReviewer>();
    DocumentReviewStrip* strip = nullptr;
};

TEST_F(Strip, NoFindingsIsCleanEvenWhenIncomplete)
{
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

} // namespace
} // namespace quillory::testing
