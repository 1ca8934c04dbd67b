/*
 * Checks what happens to files dropped on the chat: which are attached, to which session, and what
 * the notice says about the rest. FileDropTest creates real files in a temporary folder, and
 * showChat opens a thread and wraps its ChatView in a FileDrop. The tests then call dropPaths
 * directly or send drag and drop events to a widget, and read the result from the session's
 * attachments, the notice and the prompt's draft. The last test needs no window and checks only
 * the text built from a LeftOut.
 */
#include "chat_fixture.h"

#include "features/agent/attachments/attachment_operations.h"
#include "features/workspace/ui_notifier.h"
#include "ui/chat/chat_view.h"
#include "ui/chat/composer/composer.h"
#include "ui/chat/file_drop.h"
#include "ui/chat/show_left_out.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace quillory {
namespace {

using testing::ChatFixture;

class FileDropTest : public ChatFixture {
protected:
    void SetUp() override
    {
        ChatFixture::SetUp();
        ASSERT_TRUE(files.isValid());
    }
    // Creates the parent folders too, so a name may hold a subfolder, as in cartella/uno.pdf.
    // Every file gets the same nine bytes, which the default size keeps as they are; the cases
    // therefore differ only in name and size.
    QString file(const QString& name, qint64 size = 9)
    {
        const QString path = QDir(files.path()).filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.7\n");
        // Sparse: the size counts, nothing is written.
        f.resize(size);
        return path;
    }
    // The path of a file that is not created, for the cases where reading has to fail.
    QString missing(const QString& name) { return QDir(files.path()).filePath(name); }
    // A folder holding the files; its path.
    QString folder(const QString& name, const QStringList& names)
    {
        for (const QString& n : names)
            file(name + QLatin1Char('/') + n);
        return QDir(files.path()).filePath(name);
    }

    // A drag from the file manager entering a widget, then dropped on it.
    static bool dragOnto(QWidget* target, const QStringList& paths, bool drop = true)
    {
        // Carries the paths both as URLs and as plain text. The text is what a prompt field could
        // insert by itself, so a drop on the field shows who handled it.
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        mime.setText(paths.join(u'\n'));
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        // Without a drop the drag is left open, so the caller can look at the overlay and then end
        // the drag itself.
        if (!drop)
            return enter.isAccepted();
        // Sent even when the enter event was refused, so a refusing target is also tested against
        // a drop that comes all the same. The return value speaks of the enter event alone.
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        return enter.isAccepted();
    }
    QStringList attached(const QString& key)
    {
        QStringList names;
        for (const AgentAttachment& a : session(key)->attachments)
            names << a.name();
        return names;
    }
    // Opens the thread in the app's state before the view is built, because the drop target
    // follows that state. The view is kept in chatView so that tests can reach its composer.
    FileDrop* showChat(const QString& threadId)
    {
        container->notifier(uiProvider)->openThread(threadId);
        chatView = new ChatView(*container, thread(threadId));
        return show(new FileDrop(*container, chatView));
    }

    QTemporaryDir files;
    ChatView* chatView = nullptr;
};

// The files of all cases are created while the table is built, before the first drop. Each notice
// line gives the full count but at most three names: five files read as (5) with x1, x2, x3 and an
// ellipsis, while three files are all named without one.
TEST_F(FileDropTest, DropsAttachWhatTheyCanAndListTheRestInOneNotice)
{
    FileDrop* drop = showChat(QStringLiteral("ta"));
    struct Case {
        const char* what;
        QStringList paths;
        QStringList attached;
        QString notice;
    };
    // One byte over the limit, the smallest size that must be refused. The file is sparse, so it
    // costs no real disk space.
    const qint64 overLimit = kMaxAttachmentBytes + 1;
    const Case cases[] = {
        {"five unsupported: three names and an ellipsis, the count five",
         {file("x1.exe"), file("x2.exe"), file("x3.zip"), file("x4.exe"), file("x5.rtf")},
         {},
         QStringLiteral("Documenti non allegati (5): x1.exe, x2.exe, x3.zip…. Formati accettati: pdf, p7m, docx, txt, "
                        "png, jpg, jpeg.")},
        {"exactly three unreadable: all three, no ellipsis",
         {missing("a.pdf"), missing("b.docx"), missing("c.txt")},
         {},
         QStringLiteral("Documenti non letti (3): a.pdf, b.docx, c.txt. Forse sono aperti in un altro programma: "
                        "chiudili e riprova.")},
        {"mixed: the good one attached, one line per reason, in order",
         {file("grande.pdf", overLimit), file("atto.pdf"), file("virus.exe"), file("Scan.JPG")},
         {"atto.pdf", "Scan.JPG"},
         QStringLiteral("Documenti non allegati (1): virus.exe. Formati accettati: pdf, p7m, docx, txt, png, jpg, jpeg.\n"
                        "Documenti troppo grandi (1): grande.pdf. Si allegano al massimo 140 MB per volta, contando "
                        "quelli già allegati.")},
        {"a folder: its files, checked one by one",
         {folder("cartella", {"uno.pdf", "due.zip"})},
         {"uno.pdf"},
         QStringLiteral("Documenti non allegati (1): due.zip. Formati accettati: pdf, p7m, docx, txt, png, jpg, jpeg.")},
        {"all good: no notice", {file("ok.txt")}, {"ok.txt"}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messenger->hideNotice();
        // Attachments already present count towards the size limit and would show up in the next
        // comparison: atto.pdf of the mixed case would still be listed in the folder case.
        controller().updateSession(QStringLiteral("ta"), [](const SessionState& s) {
            return s.copyWith({.attachments = QList<AgentAttachment>()});
        });
        drop->dropPaths(c.paths);
        EXPECT_FALSE(drop->isDragging());
        QStringList expected = c.attached;
        // Compared right after dropPaths, without settling. In the mixed case Scan.JPG must be
        // attached, so the extension is matched without regard to case, and grande.pdf comes
        // second in the notice though it was dropped first, as the lines follow the reasons and
        // not the paths.
        EXPECT_EQ(attached(QStringLiteral("ta")), expected);
        EXPECT_EQ(notice().value_or(QString()), c.notice);
    }
}

TEST_F(FileDropTest, FilesDraggedOverThePromptFieldGoToTheDropAreaNotIntoTheText)
{
    FileDrop* drop = showChat(QStringLiteral("ta"));
    // The events go to the field, the innermost widget, so the FileDrop around it has to catch
    // them before the field treats them as text.
    QWidget* field = chatView->composer()->field();
    const QString path = file("parere.pdf");

    // Entering shows the overlay, which lets the pointer through.
    EXPECT_TRUE(dragOnto(field, {path}, false));
    EXPECT_TRUE(drop->isDragging());
    EXPECT_TRUE(drop->overlay()->isVisible());
    EXPECT_TRUE(drop->overlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(drop->overlay()->geometry(), drop->rect());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(field, &leave);
    EXPECT_FALSE(drop->isDragging());

    dragOnto(field, {path});
    EXPECT_FALSE(drop->isDragging()) << "a drop always ends the drag";
    EXPECT_EQ(attached(QStringLiteral("ta")), QStringList{"parere.pdf"});
    EXPECT_EQ(draft(QStringLiteral("ta")), QString()) << "the path is not typed into the prompt";
}

// The wrapped view remains that of thread ta throughout, so only the app's state can move the
// target: first the open thread, then the draft, then nothing in the settings.
TEST_F(FileDropTest, TheTargetIsTheActiveThreadTheNewChatDraftOrNothingOutsideTheChat)
{
    FileDrop* drop = showChat(QStringLiteral("ta"));
    EXPECT_EQ(drop->targetKey(), QStringLiteral("ta"));

    container->notifier(uiProvider)->openThread(std::nullopt);
    ChatFixture::settle();
    EXPECT_EQ(drop->targetKey(), kDraftThreadId);
    dragOnto(drop, {file("bozza.pdf")});
    EXPECT_EQ(attached(kDraftThreadId), QStringList{"bozza.pdf"});
    EXPECT_EQ(session(kDraftThreadId)->attachments.front().status(), AttachmentStatus::local)
        << "the draft uploads nothing until the chat starts";

    container->notifier(uiProvider)->show(AppSection::settings);
    ChatFixture::settle();
    EXPECT_FALSE(drop->targetKey());
    EXPECT_FALSE(dragOnto(drop, {file("altro.pdf")})) << "outside the chat the drag is refused";
    EXPECT_FALSE(drop->isDragging());
    // The refused file must reach neither the draft, which keeps its one attachment, nor the
    // thread that was open before.
    EXPECT_EQ(attached(kDraftThreadId), QStringList{"bozza.pdf"});
    EXPECT_TRUE(attached(QStringLiteral("ta")).isEmpty());
}

TEST(LeftOutText, NamesEachReasonInTheLocaleAndNothingWhenNothingWasLeftOut)
{
    const LeftOut none;
    EXPECT_EQ(leftOutText(*testing::english(), none), QString());
    showLeftOut(nullptr, *testing::english(), LeftOut{.unsupported = {"a.exe"}}); // no notice area: nothing
    // Four unsupported files pass the limit of three names, so the text must shorten them and
    // still count 4. The other two reasons stay below it and are listed in full.
    const LeftOut all{.unsupported = {"a.exe", "b.exe", "c.exe", "d.exe"},
                      .tooLarge = {"big.pdf"},
                      .unreadable = {"x.pdf", "y.pdf"}};
    EXPECT_EQ(leftOutText(*testing::english(), all),
              QStringLiteral("Not attached (4): a.exe, b.exe, c.exe…. Accepted: pdf, p7m, docx, txt, png, jpg, jpeg.\n"
                             "Files too large (1): big.pdf. At most 140 MB can be attached at a time, counting those "
                             "already attached.\n"
                             "Files not read (2): x.pdf, y.pdf. They may be open in another program: close them and try "
                             "again."));
}

} // namespace
} // namespace quillory
