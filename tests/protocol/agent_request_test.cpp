#include "features/agent/data/agent_request.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace quillory;

namespace {

TEST(RunRequest, WritesEveryMemberInWireOrder)
{
    const DocumentPtr doc = QuillDocument::fromJsonText(
        std::string_view(R"({"id":"d1","projectId":"p1","metadata":{"title":"Atto"},"pages":[]})"));
    AgentRequest request;
    request.sessionId = QStringLiteral("t 1");
    request.prompt = QStringLiteral("Riassumi «il contratto»");
    request.document = doc;
    request.currentPage = 3;
    request.attachments = {AgentAttachment(QStringLiteral("a.pdf"), QStringLiteral("application/pdf"), QByteArray("%PDF-1")),
        AgentAttachment(QStringLiteral("b.txt"), QStringLiteral("text/plain"), QByteArray("ciao"))
            .withStatus(AttachmentStatus::ready, QStringLiteral("b (1).txt")),
        AgentAttachment(QStringLiteral("c.png"), QStringLiteral("image/png"), {}, QStringLiteral("/tmp/c.png"))};
    request.history = {{QStringLiteral("user"), QStringLiteral("Ciao")}, {QStringLiteral("assistant"), QStringLiteral("Salve")}};

    const Json out = request.toJson();
    std::vector<std::string> keys;
    for (auto it = out.begin(); it != out.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"sessionId", "prompt", "document", "currentPage", "attachments", "history"}));
    EXPECT_EQ(out["sessionId"], "t 1");
    EXPECT_EQ(out["prompt"], "Riassumi «il contratto»");
    EXPECT_EQ(out["document"], doc->toJson());
    EXPECT_EQ(json::dump(out["currentPage"]), "3");
    EXPECT_EQ(json::dump(out["attachments"]),
        R"([{"name":"a.pdf","mimeType":"application/pdf","data":"JVBERi0x"},)"
        R"({"name":"b (1).txt","mimeType":"text/plain","data":""},)"
        R"({"name":"c.png","mimeType":"image/png","data":""}])");
    EXPECT_EQ(json::dump(out["history"]), R"([{"role":"user","text":"Ciao"},{"role":"assistant","text":"Salve"}])");
}

TEST(RunRequest, WithoutADocumentCarriesNulls)
{
    AgentRequest request;
    request.sessionId = QStringLiteral("t");
    request.prompt = QStringLiteral("p");
    EXPECT_EQ(json::dump(request.toJson()),
        R"({"sessionId":"t","prompt":"p","document":null,"currentPage":null,"attachments":[],"history":[]})");
}

TEST(Attachment, ReadyDropsTheBytesAndKeepsTheSelection)
{
    const AgentAttachment local(QStringLiteral("a.pdf"), QStringLiteral("application/pdf"), QByteArray("xyz"));
    const AgentAttachment uploading = local.withStatus(AttachmentStatus::uploading);
    EXPECT_EQ(uploading.bytes(), QByteArray("xyz"));
    const AgentAttachment ready = uploading.withStatus(AttachmentStatus::ready, QStringLiteral("a.pdf"), QStringLiteral("ok"));
    EXPECT_TRUE(ready.bytes().isEmpty());
    EXPECT_EQ(ready.summary(), QStringLiteral("ok"));
    const AgentAttachment failed = ready.withStatus(AttachmentStatus::failed);
    EXPECT_EQ(failed.serverName(), QStringLiteral("a.pdf")); // kept when not given
    EXPECT_EQ(failed.summary(), QStringLiteral("ok"));
    EXPECT_TRUE(failed.sameSelection(local));
    const AgentAttachment other(QStringLiteral("a.pdf"), QStringLiteral("application/pdf"), QByteArray("xyz"));
    EXPECT_FALSE(other.sameSelection(local));
}

TEST(UploadAnswer, ReadsTheCardWithItsDefaults)
{
    const AttachmentCard card = AttachmentCard::fromJson(
        json::parse(std::string_view(R"({"name":"a.pdf","pages":3.7,"kind":"PDF","notes":["firmato",2,true],"new":true})")));
    EXPECT_EQ(card.name, "a.pdf");
    EXPECT_EQ(card.pages, 3);
    EXPECT_EQ(card.kind, "PDF");
    EXPECT_EQ(card.notes, (QStringList{"firmato", "2", "true"}));
    EXPECT_TRUE(card.readable);
    EXPECT_TRUE(card.isNew);
    const AttachmentCard empty = AttachmentCard::fromJson(Json::object());
    EXPECT_EQ(empty.pages, 0);
    EXPECT_FALSE(empty.isNew);
    for (const char* bad : {R"({"name":4})", R"({"pages":"3"})", R"({"readable":"yes"})", R"({"notes":"x"})", R"([])"})
        EXPECT_THROW(AttachmentCard::fromJson(json::parse(std::string_view(bad))), JsonError) << bad;
}

} // namespace
