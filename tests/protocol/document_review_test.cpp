#include "features/workspace/review/document_review.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace quillory;

namespace {

DocumentReview review(const char* text) { return DocumentReview::fromJson(json::parse(std::string_view(text))); }

TEST(DocumentReviewReply, ReadsEveryMember)
{
    const DocumentReview r = review(R"({
        "revision": "r1", "complete": true, "extra": 1,
        "issues": [
            {"page": 0, "text": "Sig.", "message": "Abbreviazione", "path": "metadata.title", "offset": 4,
             "rule": "abbr", "spelling": false, "blocking": true, "protected": null},
            {"page": 3, "text": "5%", "message": "Cifra", "path": null, "rule": 2.5, "protected": true}
        ],
        "pdf": {"complete": true, "issues": ["Il testo esce dal margine a pagina 2."]}
    })");
    EXPECT_EQ(r.revision, "r1");
    EXPECT_TRUE(r.complete);
    ASSERT_EQ(r.issues.size(), 2);
    EXPECT_EQ(r.issues[0].page, 0);
    EXPECT_EQ(r.issues[0].key, "metadata.title:4:abbr:Sig.");
    EXPECT_EQ(r.issues[0].blocking, true);
    EXPECT_EQ(r.issues[0].protected_, std::nullopt);
    EXPECT_EQ(r.issues[1].key, "null:null:2.5:5%");
    EXPECT_EQ(r.issues[1].blocking, std::nullopt);
    EXPECT_EQ(r.issues[1].protected_, true);
    EXPECT_TRUE(r.pdfComplete);
    EXPECT_EQ(r.pdfIssues, QStringList{"Il testo esce dal margine a pagina 2."});
}

TEST(DocumentReviewReply, OnlyTheJsonValueTrueCountsAsComplete)
{
    EXPECT_FALSE(review(R"({"revision":"r","complete":"true","issues":[]})").complete);
    EXPECT_FALSE(review(R"({"revision":"r","complete":1,"issues":[],"pdf":{"complete":"true"}})").pdfComplete);
    const DocumentReview noPdf = review(R"({"revision":"r","complete":true,"issues":[]})");
    EXPECT_FALSE(noPdf.pdfComplete);
    EXPECT_TRUE(noPdf.pdfIssues.isEmpty());
    EXPECT_FALSE(noPdf.canExportWith({}));
    EXPECT_FALSE(review(R"({"revision":"r","complete":true,"issues":[],"pdf":null})").pdfComplete);
}

TEST(DocumentReviewReply, RefusesAnUnreadableReply)
{
    const char* cases[] = {
        R"([])",
        R"({"complete":true,"issues":[]})",
        R"({"revision":5,"issues":[]})",
        R"({"revision":"r"})",
        R"({"revision":"r","issues":{}})",
        R"({"revision":"r","issues":[1]})",
        R"({"revision":"r","issues":[{"text":"a","message":"m"}]})",
        R"({"revision":"r","issues":[{"page":1.5,"text":"a","message":"m"}]})",
        R"({"revision":"r","issues":[{"page":1,"message":"m"}]})",
        R"({"revision":"r","issues":[{"page":1,"text":"a"}]})",
        R"({"revision":"r","issues":[{"page":1,"text":"a","message":"m","blocking":"yes"}]})",
        R"({"revision":"r","issues":[{"page":1,"text":"a","message":"m","protected":1}]})",
        R"({"revision":"r","issues":[],"pdf":true})",
        R"({"revision":"r","issues":[],"pdf":{"issues":"x"}})",
        R"({"revision":"r","issues":[],"pdf":{"issues":["ok",3]}})",
    };
    for (const char* c : cases)
        EXPECT_THROW(review(c), DocumentReviewReadError) << c;
}

TEST(ExportGate, OpensOnlyWhenEveryConditionHolds)
{
    const char* passing = R"({"revision":"r1","complete":true,"pdf":{"complete":true},"issues":[
        {"page":1,"text":"a","message":"m","path":"p","offset":1,"rule":"x","blocking":false},
        {"page":1,"text":"b","message":"m","path":"p","offset":2,"rule":"x"},
        {"page":1,"text":"c","message":"m","path":"p","offset":3,"rule":"x","blocking":null,"protected":true}]})";
    const char* blocking = R"({"revision":"r1","complete":true,"pdf":{"complete":true},"issues":[
        {"page":2,"text":"d","message":"m","path":"p","rule":"y","blocking":true}]})";
    const char* blockingOtherRevision = R"({"revision":"r2","complete":true,"pdf":{"complete":true},"issues":[
        {"page":2,"text":"d","message":"m","path":"p","rule":"y","blocking":true}]})";
    const QString confirmed = QStringLiteral("r1:p:null:y:d");
    const struct {
        const char* reply;
        QSet<QString> confirmed;
        bool open;
    } cases[] = {
        {passing, {}, true},
        {blocking, {}, false},
        {blocking, {confirmed}, true},
        {blocking, {QStringLiteral("p:null:y:d")}, false},
        {blockingOtherRevision, {confirmed}, false},
        {R"({"revision":"r","complete":false,"pdf":{"complete":true},"issues":[]})", {}, false},
        {R"({"revision":"r","complete":true,"pdf":{"complete":false},"issues":[]})", {}, false},
        {R"({"revision":"r","complete":true,"pdf":{"complete":true,"issues":["margine"]},"issues":[]})",
            {QStringLiteral("r:margine")}, false},
    };
    for (const auto& c : cases) {
        const DocumentReview r = review(c.reply);
        EXPECT_EQ(r.canExportWith(c.confirmed), c.open) << c.reply;
        if (c.open) {
            EXPECT_NO_THROW(r.requireExport(c.confirmed));
        } else {
            try {
                r.requireExport(c.confirmed);
                ADD_FAILURE() << "export allowed: " << c.reply;
            } catch (const DocumentReviewFailure& f) {
                EXPECT_EQ(f.message(), "Esportazione sospesa: completa la verifica e correggi i rilievi nel documento.");
            }
        }
    }
}

} // namespace
