/*
 * Runs DocumentToolExecutor against a fake host and checks both what a tool call does to the
 * host's document and the exact Italian sentence it answers with. Calls go through runTool, which
 * parses the arguments, awaits the executor and returns its ToolResult; the tests then look at the
 * host, which holds the current document, the labels of the undo steps and the documents opened.
 * Successful edits and refusals are run from tables with a new host for each row, while reading,
 * creating, attached images and exporting have tests of their own.
 */
#include "features/agent/tools/document_tool_executor.h"
#include "features/agent/tools/tool_spec.h"

#include "features/workspace/review/document_review.h"
#include "support/await_task.h"
#include "support/scan_picture.h"
#include "tool_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillory {
namespace {

using testing::FakeToolHost;

// Makes a new executor for each call, so several calls in one test are tied together by the host
// they share, as when a block is updated and another is then removed. The arguments must be valid
// JSON text, since they are parsed here and not by the executor.
ToolResult runTool(const std::shared_ptr<FakeToolHost>& host, const QString& name, const char* arguments)
{
    DocumentToolExecutor executor(host);
    return testing::awaitTask(executor.execute(AgentToolCall{QStringLiteral("call-1"), name, json::parse(arguments)}));
}

// Counts from 0, while the tools' arguments count pages and blocks from 1: blockAt(after, 1, 0) is
// what a call names as page 2, block 1. The sentences the tools answer with count from 1 as well.
const DocBlock& blockAt(const DocumentPtr& document, int page, int block)
{
    // Nothing checks the range, so the page and the block must exist. The reference points into
    // the document and may dangle once another call has put a new document in the host, unless
    // something else still holds the old one.
    return *document->pages()[std::size_t(page)]->blocks()[std::size_t(block)];
}

// One row of the table of successful calls: the tool, its arguments as JSON text, and what must
// come of them. The summary is compared as a whole, leftovers note included.
struct SuccessCase {
    const char* tool;
    const char* arguments;
    QString summary;
    // A page number counted from 1, or nothing when the change is not tied to a page, as with
    // set_theme or a replace_text without "page". After delete_page it is the page before the
    // deleted one, but at least 1: deleting 3 gives 2, deleting 2 gives 1, and deleting 1 gives 1.
    std::optional<int> focus;
    // The change the tool must have made (before, after).
    std::function<void(const DocumentPtr&, const DocumentPtr&)> check;
};

TEST(DocumentTools, eachToolChangesTheDocumentAndSaysWhatItDid)
{
    // Each row starts from the fixture's own document of three pages, so no row builds on another
    // and rows can be moved or added freely. The numbers in the sentences, such as page 4 for an
    // added page or ×4 for names left over, follow from that document and have to change with it.
    const std::vector<SuccessCase> cases = {
        {"add_page", R"({"page":{"title":"Allegati","layout":"premium","blocks":[{"type":"paragraph","text":"A"}, 3]}})",
         QStringLiteral("Aggiunta la pagina 4"), 4,
         [](const DocumentPtr&, const DocumentPtr& after) {
             // Without "position" the page goes to the end: three pages become four, the new one
             // at index 3. A failed ASSERT leaves only this lambda, which is enough to keep the
             // lines below from reading a page that is not there.
             ASSERT_EQ(after->pages().size(), 4u);
             EXPECT_EQ(after->pages()[3]->title(), "Allegati");
             EXPECT_EQ(after->pages()[3]->layout(), PageLayout::premium);
             EXPECT_EQ(after->pages()[3]->blocks().size(), 1u); // the number is not a block
         }},
        {"add_page", R"({"page":{"title":"Indice"},"position":1})", QStringLiteral("Aggiunta la pagina 1"), 1,
         [](const DocumentPtr&, const DocumentPtr& after) { EXPECT_EQ(after->pages()[0]->title(), "Indice"); }},
        {"delete_page", R"({"page":3})", QStringLiteral("Eliminata la pagina 3"), 2,
         [](const DocumentPtr&, const DocumentPtr& after) {
             ASSERT_EQ(after->pages().size(), 2u);
             EXPECT_EQ(after->pages()[1]->id(), "p2");
         }},
        {"delete_page", R"({"page":1})", QStringLiteral("Eliminata la pagina 1"), 1,
         [](const DocumentPtr&, const DocumentPtr& after) { EXPECT_EQ(after->pages()[0]->id(), "p2"); }},
        {"delete_page", R"({"page":2.9})", QStringLiteral("Eliminata la pagina 2"), 1,
         [](const DocumentPtr&, const DocumentPtr& after) { EXPECT_EQ(after->pages()[1]->id(), "p3"); }},
        {"update_page", R"({"page":2,"title":"Fatti nuovi","layout":"twoColumn","blocks":[{"type":"heading","text":"H","level":2}]})",
         QStringLiteral("Aggiornata la pagina 2"), 2,
         [](const DocumentPtr&, const DocumentPtr& after) {
             // The blocks given replace the page's own as a whole and are not added to them: page
             // 2 had two blocks and now has the one heading.
             const DocPage& page = *after->pages()[1];
             EXPECT_EQ(page.title(), "Fatti nuovi");
             EXPECT_EQ(page.layout(), PageLayout::twoColumn);
             ASSERT_EQ(page.blocks().size(), 1u);
             EXPECT_EQ(page.blocks()[0]->kind(), BlockKind::heading);
         }},
        {"update_page", R"({"page":3,"layout":"diagonal"})", QStringLiteral("Aggiornata la pagina 3"), 3,
         [](const DocumentPtr& before, const DocumentPtr& after) {
             // An unknown layout does not fail the call: the page reads as standard afterwards.
             // Title and blocks are not named in the arguments, so they stay as they were.
             EXPECT_EQ(after->pages()[2]->layout(), PageLayout::standard);
             EXPECT_EQ(after->pages()[2]->title(), "Conclusioni");
             EXPECT_EQ(after->pages()[2]->blocks().size(), before->pages()[2]->blocks().size());
         }},
        {"replace_text", R"({"find":"contratto","replace":"accordo"})", QStringLiteral("Sostituita 1 occorrenza"),
         std::nullopt,
         [](const DocumentPtr&, const DocumentPtr& after) {
             // The text is replaced letter for letter and the words around it are not mended, so
             // the article stays "Il" before "accordo".
             EXPECT_EQ(blockAt(after, 1, 0).plainText(), "Il accordo con Alfa Servizi è del 2020 (Alfa [x]).");
         }},
        {"replace_text", R"({"find":"Alfa","replace":"Beta","page":3})",
         QStringLiteral("Sostituite 2 occorrenze. Ancora nel documento: \"Alfa\" ×4. Se è lo stesso nome o testo, "
                        "sostituisci anche questo."),
         3,
         [](const DocumentPtr&, const DocumentPtr& after) {
             // "Alfa" stands six times in the document: the two on page 3 are replaced, and the
             // four elsewhere are what the sentence reports as left.
             EXPECT_EQ(blockAt(after, 2, 0).plainText(), "Beta deve pagare.");
             // A "page" keeps the change out of the metadata. The next row leaves it out, and the
             // client is changed too; there the search is for "Alfa Servizi", but the leftovers
             // are counted for "Alfa", a name inside it: six less the two replaced is four again.
             EXPECT_EQ(after->metadata().client(), "Alfa Servizi");
         }},
        {"replace_text", R"({"find":"Alfa Servizi","replace":"Beta Servizi"})",
         QStringLiteral("Sostituite 2 occorrenze. Ancora nel documento: \"Alfa\" ×4. Se è lo stesso nome o testo, "
                        "sostituisci anche questo."),
         std::nullopt,
         [](const DocumentPtr&, const DocumentPtr& after) { EXPECT_EQ(after->metadata().client(), "Beta Servizi"); }},
        // A search text with "[" reports only itself, not the names inside it.
        {"replace_text", R"({"find":"Alfa [x]","replace":"Beta","page":3})",
         QStringLiteral("Sostituita 1 occorrenza. Ancora nel documento: \"Alfa [x]\" ×1. Se è lo stesso nome o testo, "
                        "sostituisci anche questo."),
         3, nullptr},
        {"insert_block", R"({"page":1,"block":{"type":"quote","text":"Q","author":"A"},"position":1})",
         QStringLiteral("Inserito un blocco a pagina 1"), 1,
         [](const DocumentPtr&, const DocumentPtr& after) {
             // Position 1 is the front of the page, index 0 here, and the page's two blocks move
             // down to make three.
             EXPECT_EQ(blockAt(after, 0, 0).kind(), BlockKind::quote);
             EXPECT_EQ(after->pages()[0]->blocks().size(), 3u);
         }},
        {"insert_block", R"({"page":2,"block":{"type":"callout","title":"N","text":"T"}})",
         QStringLiteral("Inserito un blocco a pagina 2"), 2,
         [](const DocumentPtr&, const DocumentPtr& after) { EXPECT_EQ(blockAt(after, 1, 2).kind(), BlockKind::callout); }},
        {"update_block", R"({"page":2,"block":1,"content":{"id":"other","type":"paragraph","text":"Nuovo testo"}})",
         QStringLiteral("Aggiornato il blocco 1 a pagina 2"), 2,
         [](const DocumentPtr&, const DocumentPtr& after) {
             // The id inside "content" is not taken: the block keeps f1, so that whatever names
             // the block by its id still finds it.
             EXPECT_EQ(blockAt(after, 1, 0).id(), "f1");
             EXPECT_EQ(blockAt(after, 1, 0).plainText(), "Nuovo testo");
         }},
        {"remove_block", R"({"page":3,"block":2})", QStringLiteral("Rimosso il blocco 2 da pagina 3"), 3,
         [](const DocumentPtr&, const DocumentPtr& after) {
             ASSERT_EQ(after->pages()[2]->blocks().size(), 1u);
             EXPECT_EQ(blockAt(after, 2, 0).id(), "c1");
         }},
        {"add_table", R"({"page":3,"columns":["Fase",2],"rows":[["Analisi","10"]],"caption":"Costi","position":1})",
         QStringLiteral("Aggiunta una tabella a pagina 3"), 3,
         [](const DocumentPtr&, const DocumentPtr& after) {
             // On a reference a dynamic_cast to the wrong type throws std::bad_cast, so a block of
             // another kind fails the test here and is not read as a table.
             const auto& table = dynamic_cast<const TableBlock&>(blockAt(after, 2, 0));
             // A heading that is a number is turned into text, 2 into "2". Columns that are no
             // list at all are refused, as a later test shows.
             EXPECT_EQ(table.columns(), (QStringList{QStringLiteral("Fase"), QStringLiteral("2")}));
             EXPECT_EQ(table.rows().size(), 1);
             EXPECT_EQ(table.caption(), "Costi");
         }},
        // The same columns on another page are another table.
        {"add_table", R"({"page":1,"columns":["Voce","Importo"],"rows":[]})", QStringLiteral("Aggiunta una tabella a pagina 1"),
         1, [](const DocumentPtr&, const DocumentPtr& after) { EXPECT_EQ(after->pages()[0]->blocks().size(), 3u); }},
        {"add_image", R"({"page":2,"caption":"Firma"})", QStringLiteral("Aggiunta un'immagine a pagina 2"), 2,
         [](const DocumentPtr&, const DocumentPtr& after) {
             const auto& image = dynamic_cast<const ImageBlock&>(blockAt(after, 1, 2));
             // With no attachment named, the block is made all the same, without data and with a
             // height of 200.
             EXPECT_FALSE(image.data().has_value());
             EXPECT_EQ(image.height(), 200.0);
             EXPECT_EQ(image.caption(), "Firma");
         }},
        {"change_layout", R"({"page":1,"layout":"premium"})", QStringLiteral("Impaginazione aggiornata a pagina 1"), 1,
         [](const DocumentPtr&, const DocumentPtr& after) {
             EXPECT_EQ(after->pages()[0]->layout(), PageLayout::premium);
             EXPECT_EQ(after->pages()[0]->title(), "Copertina");
         }},
        {"change_layout", R"({"page":1})", QStringLiteral("Impaginazione aggiornata a pagina 1"), 1,
         [](const DocumentPtr&, const DocumentPtr& after) { EXPECT_EQ(after->pages()[0]->layout(), PageLayout::standard); }},
        {"set_theme", R"({"accent":"#112233","brandName":"Studio Bianchi"})", QStringLiteral("Tema aggiornato"),
         std::nullopt,
         [](const DocumentPtr&, const DocumentPtr& after) {
             // The six hex digits get an alpha byte of FF in front: #112233 becomes 0xFF112233.
             EXPECT_EQ(after->theme().accent(), 0xFF112233u);
             EXPECT_EQ(after->theme().brandName(), "Studio Bianchi");
         }},
        {"set_theme", R"({})", QStringLiteral("Tema aggiornato"), std::nullopt,
         [](const DocumentPtr& before, const DocumentPtr& after) {
             EXPECT_NE(before, after); // applied even when nothing changed
             EXPECT_EQ(after->theme().accent(), before->theme().accent());
             EXPECT_EQ(after->theme().brandName(), before->theme().brandName());
         }},
        {"update_metadata", R"({"title":"Parere Beta","author":"Avv. Neri","status":"approved"})",
         QStringLiteral("Dati aggiornati"), std::nullopt,
         [](const DocumentPtr&, const DocumentPtr& after) {
             EXPECT_EQ(after->metadata().title(), "Parere Beta");
             EXPECT_EQ(after->metadata().author(), "Avv. Neri");
             // The client is not among the arguments and so keeps its value: update_metadata
             // writes the members it is given and leaves the others.
             EXPECT_EQ(after->metadata().client(), "Alfa Servizi");
             // A status the model knows is taken over. One it does not know, "final" in the next
             // row, does not fail the call, and the document then reads as in review.
             EXPECT_EQ(after->metadata().status(), DocumentStatus::approved);
         }},
        {"update_metadata", R"({"status":"final"})", QStringLiteral("Dati aggiornati"), std::nullopt,
         [](const DocumentPtr&, const DocumentPtr& after) { EXPECT_EQ(after->metadata().status(), DocumentStatus::review); }},
    };
    for (const SuccessCase& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.arguments);
        auto host = std::make_shared<FakeToolHost>();
        // Held on to for the comparison below. An edit puts a new document in the host and leaves
        // this one as it was, so a change shows as another pointer, and the checks can set the old
        // values beside the new.
        const DocumentPtr before = host->document;
        const ToolResult result = runTool(host, QString::fromLatin1(c.tool), c.arguments);
        EXPECT_TRUE(result.ok) << result.summary.toStdString();
        EXPECT_EQ(result.summary, c.summary);
        EXPECT_EQ(result.focus, c.focus);
        // An edit answers with its sentence and perhaps a page; data is for tools such as
        // read_document, create_document and export_pdf, which have something to hand back.
        EXPECT_FALSE(result.data.has_value());
        // One undo step, labelled with the summary before any leftovers note.
        ASSERT_EQ(host->labels.size(), 1);
        EXPECT_TRUE(c.summary.startsWith(host->labels.front()));
        EXPECT_NE(host->document, before);
        // The row that replaces "Alfa [x]" has no check, and calling an empty std::function would
        // throw.
        if (c.check)
            c.check(before, host->document);
    }
}

TEST(DocumentTools, readDocumentAnswersWithTheDocumentJson)
{
    auto host = std::make_shared<FakeToolHost>();
    const ToolResult three = runTool(host, QStringLiteral("read_document"), "{}");
    EXPECT_TRUE(three.ok);
    EXPECT_EQ(three.summary, "Lette 3 pagine");
    ASSERT_TRUE(three.data.has_value());
    // The data is the whole document, just as toJson gives it. Reading must leave no undo label
    // behind, since a label stands for an edit.
    EXPECT_EQ(*three.data, host->document->toJson());
    EXPECT_TRUE(host->labels.isEmpty());

    auto single = std::make_shared<FakeToolHost>(testing::onePageDocument());
    EXPECT_EQ(runTool(single, QStringLiteral("read_document"), "{}").summary, "Lette 1 pagine");
}

TEST(DocumentTools, createDocumentOpensANewDocumentInTheThread)
{
    auto host = std::make_shared<FakeToolHost>();
    // Title and subtitle carry spaces at both ends, which must be trimmed. The second page has a
    // layout and no blocks, and the line break in the raw string falls between two JSON members,
    // where it is mere white space.
    const ToolResult result = runTool(host, QStringLiteral("create_document"),
        R"({"title":"  Ricorso  ","subtitle":" TAR ","client":"Gamma","author":"Avv. Neri","brandName":"Studio",
            "pages":[{"title":"Uno","blocks":[{"type":"paragraph","text":"x"}]},{"title":"Due","layout":"cover"}]})");
    ASSERT_TRUE(result.ok) << result.summary.toStdString();
    EXPECT_EQ(result.summary, "Creato un documento di 2 pagine");
    EXPECT_EQ(result.focus, 1);
    ASSERT_EQ(host->opened.size(), 1u);
    const DocumentPtr created = host->opened.front();
    EXPECT_EQ(*result.data, (Json{{"documentId", json::toStd(created->id())}}));
    // The id is made during the call, so the test can check only its form: 36 characters, the
    // length of a UUID with its hyphens and without braces.
    EXPECT_EQ(created->id().size(), 36);
    // The project comes through the host that has a document; the host without one, further down,
    // leads to an empty project id.
    EXPECT_EQ(created->projectId(), "proj-1");
    EXPECT_EQ(created->metadata().title(), "Ricorso");
    EXPECT_EQ(created->metadata().subtitle(), "TAR");
    EXPECT_EQ(created->metadata().author(), "Avv. Neri");
    EXPECT_EQ(created->metadata().status(), DocumentStatus::draft);
    // No accent was given, so this is the default colour; the brand name beside it was given.
    EXPECT_EQ(created->theme().accent(), 0xFF4A7CFFu);
    EXPECT_EQ(created->theme().brandName(), "Studio");
    ASSERT_EQ(created->pages().size(), 2u);
    EXPECT_EQ(created->pages()[1]->layout(), PageLayout::cover);
    EXPECT_FALSE(created->pages()[0]->id().isEmpty());
    // A new document is handed to the host to open, not applied as an edit to the current one, so
    // no undo step may appear.
    EXPECT_TRUE(host->labels.isEmpty());

    // Without a document in the thread, and with one page.
    auto empty = std::make_shared<FakeToolHost>(nullptr);
    // The accent is a number this time: 255 is 0x0000FF, and with the alpha byte in front it reads
    // 0xFF0000FF. An empty object is enough for a page, whereas an empty list of pages is refused.
    const ToolResult one =
        runTool(empty, QStringLiteral("create_document"), R"({"title":"Nota","accent":255,"pages":[{}]})");
    EXPECT_EQ(one.summary, "Creato un documento di 1 pagina");
    ASSERT_EQ(empty->opened.size(), 1u);
    EXPECT_EQ(empty->opened.front()->projectId(), "");
    EXPECT_EQ(empty->opened.front()->theme().accent(), 0xFF0000FFu);
}

TEST(DocumentTools, addImageTakesTheBytesOfAnImageAttachment)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray png = testing::pngBytes();
    const QString path = dir.filePath(QStringLiteral("firma.png"));
    {
        // The inner block closes the file, which writes out what is still buffered, before the
        // tool opens it by its path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png);
    }
    auto host = std::make_shared<FakeToolHost>();
    host->attachments = {
        AgentAttachment(QStringLiteral("logo.png"), QStringLiteral("image/png"), png),
        // Uploaded: the attachment no longer holds its bytes, the file does.
        AgentAttachment(QStringLiteral("firma.png"), QStringLiteral("image/png"), png, path)
            .withStatus(AttachmentStatus::ready, QStringLiteral("firma.png")),
    };
    const ToolResult inline_ = runTool(host, QStringLiteral("add_image"),
                                       R"({"page":1,"attachment":"logo.png","height":120.5,"position":1})");
    ASSERT_TRUE(inline_.ok) << inline_.summary.toStdString();
    // Position 1 puts the image at the front. This reference is done with before the next call,
    // which puts another document in the host.
    const auto& first = dynamic_cast<const ImageBlock&>(blockAt(host->document, 0, 0));
    EXPECT_EQ(first.data(), png);
    EXPECT_EQ(first.height(), 120.5);

    const ToolResult uploaded = runTool(host, QStringLiteral("add_image"), R"({"page":1,"attachment":"firma.png"})");
    ASSERT_TRUE(uploaded.ok) << uploaded.summary.toStdString();
    // The page had two blocks and the first image made it three, so an image without a position
    // lands at index 3.
    const auto& second = dynamic_cast<const ImageBlock&>(blockAt(host->document, 0, 3));
    EXPECT_EQ(second.data(), png);
}

TEST(DocumentTools, addImageTakesAScanTooLargeForQtToDecodeWhole)
{
    // A 600-dpi colour scan, uploaded: its bytes are read back from the file.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = testing::ScanPicture::writeTo(QDir(dir.path()));
    auto host = std::make_shared<FakeToolHost>();
    // The attachment's own bytes are empty here, so the picture can come only from the file at the
    // path.
    host->attachments = {AgentAttachment(QStringLiteral("scansione.jpg"), QStringLiteral("image/jpeg"), QByteArray(), path)
                             .withStatus(AttachmentStatus::ready, QStringLiteral("scansione.jpg"))};
    const ToolResult added = runTool(host, QStringLiteral("add_image"), R"({"page":1,"attachment":"scansione.jpg"})");
    ASSERT_TRUE(added.ok) << added.summary.toStdString();
    // Index 2 is the place behind the page's two blocks. The data is compared byte for byte, not
    // by how the picture looks.
    EXPECT_EQ(dynamic_cast<const ImageBlock&>(blockAt(host->document, 0, 2)).data(), testing::ScanPicture::red());
}

// One row for expectRefusals. It has no focus and no check, because a refusal must come without a
// page and without a change.
struct RefusalCase {
    const char* tool;
    const char* arguments;
    QString summary;
};

// Every refusal leaves the document as it was and reaches no operation.
void expectRefusals(const std::shared_ptr<FakeToolHost>& prototype, const std::vector<RefusalCase>& cases)
{
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.arguments);
        // Each row works on its own copy, so a row that did change something would not spoil those
        // after it. The attachments set on the prototype come along, and the rows for add_image
        // need them.
        auto host = std::make_shared<FakeToolHost>(*prototype);
        const DocumentPtr before = host->document;
        const ToolResult result = runTool(host, QString::fromLatin1(c.tool), c.arguments);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.summary, c.summary);
        EXPECT_FALSE(result.focus.has_value());
        EXPECT_FALSE(result.data.has_value());
        // The very same pointer is asked for, not just equal content: a refused call may not put
        // even an unchanged copy in the host, as set_theme with no arguments does when it
        // succeeds.
        EXPECT_EQ(host->document, before);
        EXPECT_TRUE(host->labels.isEmpty());
        EXPECT_TRUE(host->opened.empty());
    }
}

TEST(DocumentTools, refusalsSayWhyAndChangeNothing)
{
    // Shared by the calls with page 4 and page 4.7: the fraction is cut off, just as 2.9 means
    // page 2 among the successes. A page written as text, "2", is not converted and counts as
    // missing.
    const QString noPage4 = QStringLiteral("La pagina 4 non esiste (3 pagine). \"page\" è un numero di pagina; i blocchi "
                                           "di una pagina si numerano a parte con \"block\".");
    auto host = std::make_shared<FakeToolHost>();
    // The two fail at different points: note.txt for its type, and finta.png, whose name and type
    // say image, only once its bytes are looked at.
    host->attachments = {AgentAttachment(QStringLiteral("note.txt"), QStringLiteral("text/plain"), "testo"),
                         AgentAttachment(QStringLiteral("finta.png"), QStringLiteral("image/png"), "non un'immagine")};
    // Before it refuses, replace_text looks beyond the page it was given: "Alfa" is not on page 1,
    // so the answer names pages 2 and 3, and "Consulenza" is found only in the document's own
    // data. "inesistente" is nowhere and gets the short sentence with or without "page", and a
    // missing "find" is treated as an empty text. A table is refused when the page already has one
    // with the same columns, and the answer points to that block.
    expectRefusals(host, {
        {"format_disk", "{}", QStringLiteral("Strumento sconosciuto \"format_disk\".")},
        {"create_document", "{}", QStringLiteral("Manca il titolo.")},
        {"create_document", R"({"title":"   ","pages":[{}]})", QStringLiteral("Manca il titolo.")},
        {"create_document", R"({"title":"Nota"})", QStringLiteral("Un documento deve avere almeno una pagina.")},
        {"create_document", R"({"title":"Nota","pages":[]})", QStringLiteral("Un documento deve avere almeno una pagina.")},
        {"create_document", R"({"title":"Nota","pages":[{},"due"]})", QStringLiteral("Atteso un oggetto, ricevuto un testo.")},
        {"add_page", R"({"page":2})", QStringLiteral("Atteso un oggetto, ricevuto un numero.")},
        {"add_page", R"({})", QStringLiteral("Atteso un oggetto, ricevuto niente.")},
        {"delete_page", R"({})", QStringLiteral("Manca \"page\".")},
        {"delete_page", R"({"page":"2"})", QStringLiteral("Manca \"page\".")},
        {"delete_page", R"({"page":0})",
         QStringLiteral("La pagina 0 non esiste (3 pagine). \"page\" è un numero di pagina; i blocchi di una pagina si "
                        "numerano a parte con \"block\".")},
        {"delete_page", R"({"page":4})", noPage4},
        {"update_page", R"({"page":4.7,"title":"x"})", noPage4},
        {"update_page", R"({"page":1,"blocks":[{"type":"paragraph"},[]]})", QStringLiteral("Atteso un oggetto, ricevuto un elenco.")},
        {"insert_block", R"({"page":1})", QStringLiteral("Atteso un oggetto, ricevuto niente.")},
        {"insert_block", R"({"page":9,"block":{}})", QStringLiteral("La pagina 9 non esiste (3 pagine). \"page\" è un "
                                                                  "numero di pagina; i blocchi di una pagina si numerano "
                                                                  "a parte con \"block\".")},
        {"update_block", R"({"block":1,"content":{}})", QStringLiteral("Manca \"page\".")},
        {"update_block", R"({"page":2,"content":{}})", QStringLiteral("Manca \"block\".")},
        {"update_block", R"({"page":2,"block":3,"content":{}})", QStringLiteral("Il blocco 3 non esiste a pagina 2 (2 blocchi).")},
        {"update_block", R"({"page":2,"block":1,"content":"testo"})", QStringLiteral("Atteso un oggetto, ricevuto un testo.")},
        {"remove_block", R"({"page":3,"block":0})", QStringLiteral("Il blocco 0 non esiste a pagina 3 (2 blocchi).")},
        {"add_table", R"({"page":2,"columns":["Voce","Importo"],"rows":[["Spese","5"]]})",
         QStringLiteral("La pagina 2 ha già questa tabella (blocco 2). Per aggiungere righe chiama update_block sul "
                        "blocco 2 con tutte le righe.")},
        {"add_image", R"({"page":1,"attachment":"manca.png"})", QStringLiteral("Allegato \"manca.png\" non trovato.")},
        {"add_image", R"({"page":1,"attachment":"note.txt"})",
         QStringLiteral("L'allegato \"note.txt\" non è un'immagine: si possono inserire solo immagini (PNG o JPEG).")},
        {"add_image", R"({"page":1,"attachment":"finta.png"})",
         QStringLiteral("Impossibile leggere l'immagine \"finta.png\": chiedi all'utente di allegarla di nuovo.")},
        {"set_theme", R"({"accent":"blue"})", QStringLiteral("Colore non valido \"blue\".")},
        {"set_theme", R"({"accent":true})", QStringLiteral("Colore non valido \"true\".")},
        {"replace_text", R"({"find":"inesistente","replace":"x"})", QStringLiteral("\"inesistente\" non trovato.")},
        {"replace_text", R"({"replace":"x"})", QStringLiteral("\"\" non trovato.")},
        {"replace_text", R"({"find":"inesistente","replace":"x","page":2})", QStringLiteral("\"inesistente\" non trovato.")},
        {"replace_text", R"({"find":"Alfa","replace":"Beta","page":1})",
         QStringLiteral("\"Alfa\" non è a pagina 1: è a pagina 2, 3. Ometti \"page\" per sostituirlo ovunque.")},
        {"replace_text", R"({"find":"Consulenza","replace":"Parere","page":2})",
         QStringLiteral("\"Consulenza\" non è a pagina 2: è solo nel titolo, nel sottotitolo o nel cliente del "
                        "documento. Ometti \"page\" per sostituirlo ovunque.")},
        {"replace_text", R"({"find":"Alfa","replace":"Beta","page":5})",
         QStringLiteral("La pagina 5 non esiste (3 pagine). \"page\" è un numero di pagina; i blocchi di una pagina si "
                        "numerano a parte con \"block\".")},
    });
}

TEST(DocumentTools, argumentsOfTheWrongTypeAreRefusedAsInvalid)
{
    auto host = std::make_shared<FakeToolHost>();
    // The sentences have one form: the prefix, the argument's name, the type it must have and the
    // type it got. An accent of the wrong type is not among them: it has a sentence of its own
    // about the colour, in the test above.
    expectRefusals(host, {
        {"update_metadata", R"({"title":5})",
         QStringLiteral("Argomenti non validi: \"title\" deve essere un testo, ricevuto un numero.")},
        {"update_metadata", R"({"client":["a"]})",
         QStringLiteral("Argomenti non validi: \"client\" deve essere un testo, ricevuto un elenco.")},
        {"set_theme", R"({"brandName":false})",
         QStringLiteral("Argomenti non validi: \"brandName\" deve essere un testo, ricevuto un valore vero/falso.")},
        {"replace_text", R"({"find":{"a":1},"replace":"x"})",
         QStringLiteral("Argomenti non validi: \"find\" deve essere un testo, ricevuto un oggetto.")},
        {"update_page", R"({"page":1,"blocks":{"type":"paragraph"}})",
         QStringLiteral("Argomenti non validi: \"blocks\" deve essere un elenco, ricevuto un oggetto.")},
        {"add_table", R"({"page":1,"columns":"A|B","rows":[]})",
         QStringLiteral("Argomenti non validi: \"columns\" deve essere un elenco, ricevuto un testo.")},
        {"add_table", R"({"page":1,"columns":["A"],"rows":[],"caption":7})",
         QStringLiteral("Argomenti non validi: \"caption\" deve essere un testo, ricevuto un numero.")},
        {"add_image", R"({"page":1,"height":"alta"})",
         QStringLiteral("Argomenti non validi: \"height\" deve essere un numero, ricevuto un testo.")},
        {"create_document", R"({"title":"Nota","pages":{"title":"x"}})",
         QStringLiteral("Argomenti non validi: \"pages\" deve essere un elenco, ricevuto un oggetto.")},
    });
    // A block the document model cannot read: its own words follow the prefix.
    auto blockHost = std::make_shared<FakeToolHost>();
    // The block is an object and so passes the check that turns away a number or a list; what
    // fails is the number where its text should be, when the block itself is read.
    const ToolResult result =
        runTool(blockHost, QStringLiteral("insert_block"), R"({"page":1,"block":{"type":"paragraph","text":5}})");
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.summary.startsWith(QStringLiteral("Argomenti non validi: "))) << result.summary.toStdString();
    // The prefix is 22 characters long with its last space, so anything above that means a reason
    // follows it.
    EXPECT_GT(result.summary.size(), 22);
    EXPECT_TRUE(blockHost->labels.isEmpty());
}

TEST(DocumentTools, withoutADocumentOnlyCreateDocumentRuns)
{
    auto host = std::make_shared<FakeToolHost>(nullptr);
    // The names come from the catalogue, so a tool added there is tried without a change here.
    // Each gets the same arguments, whether it takes a page or not, since the lack of a document
    // must be reported before they matter.
    for (const ToolSpec& spec : documentToolSpecs()) {
        if (spec.name == QLatin1String("create_document"))
            continue;
        const ToolResult result = runTool(host, spec.name, R"({"page":1})");
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.summary, "Nessun documento aperto.") << spec.name.toStdString();
    }
    // An unknown name gets this answer too: with no document open, that is what is reported, ahead
    // of the name.
    EXPECT_EQ(runTool(host, QStringLiteral("format_disk"), "{}").summary, "Nessun documento aperto.");
    EXPECT_EQ(host->exports, 0);
}

TEST(DocumentTools, everyDocumentToolOfTheCatalogueReachesItsOwnWork)
{
    for (const ToolSpec& spec : documentToolSpecs()) {
        auto host = std::make_shared<FakeToolHost>();
        // With no arguments a call may well fail for want of one, and that is accepted. The one
        // answer ruled out is that the tool is unknown, which would mean that the catalogue offers
        // a name the executor does not handle.
        const ToolResult result = runTool(host, spec.name, "{}");
        EXPECT_NE(result.summary, QStringLiteral("Strumento sconosciuto \"%1\".").arg(spec.name)) << spec.name.toStdString();
    }
}

TEST(DocumentTools, blocksOfAOnePageDocumentIgnorePage)
{
    auto host = std::make_shared<FakeToolHost>(testing::onePageDocument());
    // There is no page 7, but with a single page there is nothing to choose, so the call goes to
    // page 1 and both the sentence and the focus say 1. In the document of three pages a number
    // out of range is refused.
    const ToolResult updated = runTool(host, QStringLiteral("update_block"),
                                       R"({"page":7,"block":2,"content":{"type":"heading","text":"Fine"}})");
    EXPECT_EQ(updated.summary, "Aggiornato il blocco 2 a pagina 1");
    EXPECT_EQ(updated.focus, 1);
    EXPECT_EQ(blockAt(host->document, 0, 1).kind(), BlockKind::heading);
    // The content brought no id, and the block keeps the one it had while its kind changes to
    // heading.
    EXPECT_EQ(blockAt(host->document, 0, 1).id(), "o2");
    // "page" may be left out altogether here, where update_block on three pages answers that it is
    // missing.
    const ToolResult removed = runTool(host, QStringLiteral("remove_block"), R"({"block":1})");
    EXPECT_EQ(removed.summary, "Rimosso il blocco 1 da pagina 1");
    ASSERT_EQ(host->document->pages()[0]->blocks().size(), 1u);
    // With the first block gone, o2 has moved up to index 0, so a call would now name it block 1.
    EXPECT_EQ(blockAt(host->document, 0, 0).id(), "o2");
    // The last page cannot go: the operation's own message reaches the agent.
    const ToolResult last = runTool(host, QStringLiteral("delete_page"), R"({"page":1})");
    EXPECT_FALSE(last.ok);
    EXPECT_EQ(last.summary, "Un documento deve avere almeno una pagina.");
}

TEST(DocumentTools, exportPdfReportsThePathOrWhyNot)
{
    auto saved = std::make_shared<FakeToolHost>();
    // This host keeps the exporter it was made with, which gives a path. The two below get
    // exporters of their own, one that gives nothing and one that throws.
    const ToolResult ok = runTool(saved, QStringLiteral("export_pdf"), "{}");
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.summary, "Salvato in /tmp/Parere Alfa.pdf");
    EXPECT_EQ(*ok.data, (Json{{"path", "/tmp/Parere Alfa.pdf"}}));
    EXPECT_FALSE(ok.focus.has_value());

    auto cancelled = std::make_shared<FakeToolHost>();
    // An export that ends without a path counts as called off: the result is not ok, and its
    // sentence has no prefix about arguments.
    cancelled->exporter = []() -> Task<std::optional<QString>> { co_return std::nullopt; };
    const ToolResult none = runTool(cancelled, QStringLiteral("export_pdf"), "{}");
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.summary, "Esportazione annullata.");

    auto refused = std::make_shared<FakeToolHost>();
    refused->exporter = []() -> Task<std::optional<QString>> {
        throw DocumentReviewFailure(QStringLiteral("La revisione non è completa."));
        // Not reached, but without a co_return the lambda would be a plain function and throw when
        // called; as a coroutine it passes the failure on through the task that is awaited.
        co_return std::nullopt;
    };
    const ToolResult gate = runTool(refused, QStringLiteral("export_pdf"), "{}");
    EXPECT_FALSE(gate.ok);
    // The failure does not escape from the executor: it becomes a result that is not ok, with the
    // same prefix as a wrong argument and then the exception's own words.
    EXPECT_EQ(gate.summary, "Argomenti non validi: La revisione non è completa.");
}

} // namespace
} // namespace quillory
