/*
 * Runs the document export from end to end against a scripted HTTP service, with real rendering, a
 * real agent client and a save dialog that answers by script. Control passes from the render to
 * the review request, then to the dialog and last to the file, and the tests stop it at these
 * stages and check that the later ones did nothing. The fixture's closures read its members when
 * they are called, so a test can change the current document or the confirmed terms while an
 * export is under way. Each scenario must be set up before the export starts. The last two tests
 * need no service and check the providers for confirmed terms and for the reviewer in a bare
 * container.
 */
#include "protocol_fixture.h"

#include "core/platform/file_system_exception.h"
#include "features/document/render/pdf_font_set.h"
#include "features/document/render/pdf_renderer.h"
#include "features/workspace/review/document_review_providers.h"
#include "features/document/export/pdf_export.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPdfDocument>

using namespace quillory;
using namespace quillory::testing;

namespace {

// Answers the save dialog as a user would; `whileOpen` runs while it is open.
class ScriptedDialog : public SaveFileDialog {
public:
    // The name is recorded first and `answer` is read last, so the hook can still change the
    // answer. Nothing is awaited in between, so the hook has finished before the export sees a
    // path.
    Task<std::optional<QString>> askSavePath(QString suggestedName) override
    {
        suggested.push_back(suggestedName);
        if (whileOpen)
            whileOpen();
        co_return answer;
    }
    // An empty value plays the user who cancels.
    std::optional<QString> answer;
    std::function<void()> whileOpen;
    // Stays empty while the dialog has not been asked, which is how a test shows that an export
    // stopped earlier.
    std::vector<QString> suggested;
};

// A file that cannot be opened and an empty file both give an empty array, so compare only with
// content that is not empty.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT leaves this function only, and the calling test goes on. The destructor of QFile
// closes the file, so the bytes are flushed on return.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives -1 for bytes that do not load as a PDF, a value no real page count can equal. The buffer
// is declared before the reader so that it is destroyed after it, because the reader works on it
// through a pointer.
int pdfPages(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument reader;
    reader.load(&buffer);
    return reader.status() == QPdfDocument::Status::Ready ? reader.pageCount() : -1;
}

// Path, offset, rule and text matter beyond this reply: together with the revision they form the
// key under which a finding is confirmed.
Json issue(const char* text, bool blocking)
{
    return Json{{"page", 1}, {"text", text}, {"message", "Verifica"}, {"path", "pages.0"}, {"offset", 4}, {"rule", "r"},
        {"blocking", blocking}};
}

class ExportTest : public ProtocolTest {
protected:
    // The base class goes first, because it starts the service whose address makeClient needs and
    // sets the short limits that the client is given.
    void SetUp() override
    {
        ProtocolTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        QFile file(QStringLiteral(QUILLORY_SOURCE_DIR "/tests/fixtures/documents/memo_without_brand.json"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        document = QuillDocument::fromJsonText(file.readAll());
        // The same object as `document`, so the export finds its document unchanged until a test
        // assigns something else.
        current = document;
        client = makeClient();
        dialog = std::make_shared<ScriptedDialog>();
        // Has no suffix on purpose: the file to expect for this answer is `atto.pdf`.
        dialog->answer = folder.filePath(QStringLiteral("atto"));
    }

    ExportService service_()
    {
        ExportSources sources;
        sources.renderPdf = [this](DocumentPtr doc) {
            ++renders;
            // Loaded at the first render and then shared by later ones, in other tests of the
            // process too.
            static const PdfFontSet fonts = PdfFontSet::load(QStringLiteral(QUILLORY_TEST_DATA_DIR));
            return PdfRenderer(fonts).renderInBackground(std::move(doc));
        };
        sources.reviewer = [this]() -> std::shared_ptr<DocumentReviewer> {
            if (!reviewerConnected)
                throw DocumentReviewFailure(DocumentReviewFailure::noReviewer());
            return client;
        };
        sources.confirmed = [this] { return confirmed; };
        // Gives null when nothing is open or the id differs, otherwise whatever `current` points
        // to at that moment. The export can therefore ask again later and get another answer.
        sources.currentDocument = [this](const QString& id) { return current && current->id() == id ? current : nullptr; };
        sources.dialog = dialog;
        return ExportService(sources);
    }

    // The status is 200 whatever the content, so a refused export is due to what the review says
    // and not to a failed request.
    void reviewAnswers(const Json& reply) { service.reply("POST", QStringLiteral("/v1/documents/review"), ScriptedReply::json(200, reply)); }

    // The export's outcome: the path, "none", or the failure's message.
    QString exportNow()
    {
        try {
            // The temporary service lives until the end of this full expression, so it is still
            // there while the task is awaited.
            const std::optional<QString> path = awaitTask(service_().exportDocument(document));
            return path ? *path : QStringLiteral("none");
        } catch (const AppException& e) {
            return e.message();
        }
    }

    // Belongs to one test and is deleted with the fixture, so a check for an empty folder sees
    // only that test's files.
    QTemporaryDir folder;
    DocumentPtr document;
    DocumentPtr current;
    std::shared_ptr<HttpAgentClient> client;
    std::shared_ptr<ScriptedDialog> dialog;
    // Keys have the form revision:path:offset:rule:text.
    QSet<QString> confirmed;
    bool reviewerConnected = true;
    int renders = 0;
};

const QString kHeldBack = QStringLiteral("Esportazione sospesa: completa la verifica e correggi i rilievi nel documento.");

// Each reply fails in one respect and would pass in the others, so a refusal can be traced to that
// respect. A missing layout part counts as not checked, not as passed.
TEST_F(ExportTest, RefusedForEachReasonOfTheGateWithoutAskingOrWriting)
{
    const struct {
        const char* name;
        Json reply;
    } cases[] = {
        {"language check incomplete", Json{{"revision", "r"}, {"complete", false}, {"issues", Json::array()},
                                          {"pdf", Json{{"complete", true}}}}},
        {"layout check incomplete", Json{{"revision", "r"}, {"complete", true}, {"issues", Json::array()},
                                        {"pdf", Json{{"complete", false}}}}},
        {"no layout part", Json{{"revision", "r"}, {"complete", true}, {"issues", Json::array()}}},
        {"a layout finding", Json{{"revision", "r"}, {"complete", true}, {"issues", Json::array()},
                                 {"pdf", Json{{"complete", true}, {"issues", Json::array({"Testo fuori margine."})}}}}},
        {"an unconfirmed blocking finding", Json{{"revision", "r"}, {"complete", true}, {"issues", Json::array({issue("Sig.", true)})},
                                                {"pdf", Json{{"complete", true}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reviewAnswers(c.reply);
        EXPECT_EQ(exportNow(), kHeldBack);
        // The list is not cleared between cases, so this also covers the earlier ones.
        EXPECT_TRUE(dialog->suggested.empty());
        EXPECT_TRUE(QDir(folder.path()).isEmpty());
    }
}

TEST_F(ExportTest, WritesAValidPdfWhenTheGateOpensAndReplacesAnOldFileOnlyAfterTheDialog)
{
    reviewAnswers(Json{{"revision", "r9"}, {"complete", true}, {"issues", Json::array({issue("Sig.", true), issue("5%", false)})},
        {"pdf", Json{{"complete", true}, {"issues", Json::array()}}}});
    // Built from the first finding: revision r9, path pages.0, offset 4, rule r, text Sig. The
    // second finding stays unconfirmed and must not hold the export back, because it is not
    // blocking.
    confirmed.insert(QStringLiteral("r9:pages.0:4:r:Sig."));
    const QString target = folder.filePath(QStringLiteral("atto.pdf"));
    writeFile(target, "old content");
    QByteArray seenWhileOpen;
    // Reads the target in the middle of the export, which shows that the old file is untouched
    // until the user has answered.
    dialog->whileOpen = [&] { seenWhileOpen = readFile(target); };

    EXPECT_EQ(exportNow(), target);
    EXPECT_EQ(seenWhileOpen, "old content");
    EXPECT_EQ(dialog->suggested, std::vector<QString>{document->fileName()});
    const QByteArray written = readFile(target);
    EXPECT_TRUE(written.startsWith("%PDF"));
    EXPECT_EQ(pdfPages(written), int(document->pages().size()));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"atto.pdf"}); // no temporary file left
    // The export reviewed the PDF it wrote.
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(service.requests().last().json()["pdf"].get<std::string>())), written);
}

// Only the end of the name counts, and its case does not: `MAIUSCOLO.PDF` stays as it is, while
// `doppio.pdf.txt` becomes `doppio.pdf.txt.pdf`.
TEST_F(ExportTest, AChosenPathGetsThePdfSuffixOnlyWhenItLacksIt)
{
    reviewAnswers(cleanReview("r"));
    const struct {
        QString chosen;
        QString written;
    } cases[] = {
        {folder.filePath("senza"), folder.filePath("senza.pdf")},
        {folder.filePath("MAIUSCOLO.PDF"), folder.filePath("MAIUSCOLO.PDF")},
        {folder.filePath("doppio.pdf.txt"), folder.filePath("doppio.pdf.txt.pdf")},
    };
    for (const auto& c : cases) {
        dialog->answer = c.chosen;
        EXPECT_EQ(exportNow(), c.written);
        EXPECT_TRUE(QFile::exists(c.written));
    }
}

TEST_F(ExportTest, CancelledDialogWritesNothing)
{
    reviewAnswers(cleanReview("r"));
    dialog->answer = std::nullopt;
    EXPECT_EQ(exportNow(), "none");
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(ExportTest, AnEditDuringTheReviewOrTheDialogStopsTheExport)
{
    // The review request itself reports the edit: the workspace moved on while the service worked.
    service.on("POST", QStringLiteral("/v1/documents/review"), [this](const RecordedRequest&) {
        current = document->copyWith(QStringLiteral("other-project"));
        return ScriptedReply::json(200, cleanReview("r"));
    });
    // This text differs from the one expected after the dialog, so the two messages tell which of
    // the two checks stopped the export.
    EXPECT_EQ(exportNow(), QStringLiteral("Il documento è stato modificato durante la verifica. Ripeti l’esportazione."));
    EXPECT_TRUE(dialog->suggested.empty());

    // Without this the second export would already stop at the check after the review and would
    // not reach the dialog.
    current = document;
    // Takes the place of the handler above, which would change the document again.
    reviewAnswers(cleanReview("r"));
    dialog->whileOpen = [this] { current = nullptr; }; // removed while the dialog is open
    EXPECT_EQ(exportNow(), QStringLiteral("Il documento è stato modificato. Ripeti l’esportazione della versione aggiornata."));
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(ExportTest, WithoutAReviewingServiceItEndsAfterTheRender)
{
    reviewerConnected = false;
    EXPECT_EQ(exportNow(), QStringLiteral("Collega il server per verificare il documento prima dell’esportazione."));
    // One render and no request: the reviewer is asked for after the PDF exists and before
    // anything is sent.
    EXPECT_EQ(renders, 1);
    EXPECT_TRUE(service.requests().isEmpty());
}

// The inner folder keeps the `.part` folder from being empty, so a plain directory removal could
// not clear the way for the temporary file.
TEST_F(ExportTest, AFailedWriteLeavesTheOldFileIntact)
{
    reviewAnswers(cleanReview("r"));
    const QString target = folder.filePath(QStringLiteral("atto.pdf"));
    writeFile(target, "old content");
    // A folder where the temporary file must go: its write fails (also for root).
    ASSERT_TRUE(QDir().mkpath(target + QStringLiteral(".part/inner")));
    // Does not use exportNow, which would reduce the exception to its text and hide its type.
    try {
        awaitTask(service_().exportDocument(document));
        ADD_FAILURE() << "the export succeeded";
    } catch (const FileSystemException& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_EQ(readFile(target), "old content");
}

// The revision is put before the key, so `r1` and `p:1:x:a` give `r1:p:1:x:a`. Terms of an earlier
// revision are kept, hence two entries after confirming for `r2`.
TEST(ConfirmedTermsNotifier, GrowsAndTellsListeners)
{
    ProviderContainer container;
    int heard = 0;
    Subscription s = container.listen(confirmedTermsProvider, [&](const QSet<QString>*, const QSet<QString>&) { ++heard; });
    EXPECT_TRUE(container.read(confirmedTermsProvider).isEmpty());
    const QSet<QString> next = container.notifier(confirmedTermsProvider)->confirm(QStringLiteral("r1"), QStringLiteral("p:1:x:a"));
    EXPECT_EQ(next, QSet<QString>{QStringLiteral("r1:p:1:x:a")});
    container.notifier(confirmedTermsProvider)->confirm(QStringLiteral("r2"), QStringLiteral("k"));
    EXPECT_EQ(container.read(confirmedTermsProvider).size(), 2);
    // A call for the initial value on subscribing would make this three.
    EXPECT_EQ(heard, 2); // each confirmation
}

TEST(ReviewerProvider, WithoutABoundServiceFailsWithTheConnectText)
{
    ProviderContainer container;
    try {
        container.read(documentReviewerProvider);
        ADD_FAILURE();
    } catch (const DocumentReviewFailure& e) {
        EXPECT_EQ(e.message(), "Collega il server per verificare il documento prima dell’esportazione.");
    }
}

} // namespace
