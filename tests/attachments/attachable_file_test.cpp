/*
 * Checks how offered files, whether paths, folders or content in memory, are sorted into
 * attachments and into the three lists of names left out. The fixture builds files in a temporary
 * folder, readAttachable is called with the number of attachments still allowed and the bytes
 * still allowed, and the tests compare names, types, bytes and paths in the result. Most of the
 * rules sit in one table whose rows state which list each name must end in. A last test covers the
 * filter text shown by the file picker.
 */
#include "features/agent/attachments/attachable_file.h"
#include "features/agent/attachments/attachment_picker.h"
#include "l10n/app_localizations.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include "support/qt_print.h"

namespace quillory {
namespace {

class AttachableFileTest : public ::testing::Test {
public:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& relative) const { return QDir(dir.path()).filePath(relative); }

    // A file of that size on disk (sparse, so 40 MiB costs nothing).
    QString write(const QString& relative, qint64 size = 4)
    {
        const QString full = path(relative);
        // Opening a QFile for writing does not create folders, so a name such as drop/sub/scan.jpg
        // needs its parents made first.
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile file(full);
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not
        // compile in a function that returns a QString.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return full;
    }

    QTemporaryDir dir;
};

QStringList namesOf(const QList<AgentAttachment>& attachments)
{
    QStringList out;
    for (const AgentAttachment& a : attachments)
        out << a.name();
    return out;
}

// Builds a file that exists only in memory. The claimed size is kept apart from the real length,
// so a case can make them disagree: liar.txt claims 5 bytes but holds 50, and must be left out
// against a budget of 10 without using up the room ok.txt needs.
AttachableFile content(const char* name, qint64 size, std::optional<qint64> claimed = std::nullopt)
{
    AttachableFile file;
    file.name = QString::fromLatin1(name);
    file.content = QByteArray(size, 'x');
    file.size = claimed;
    return file;
}

TEST_F(AttachableFileTest, DroppedFolderGivesItsSupportedFilesInPathOrderWithoutFollowingLinks)
{
    write(QStringLiteral("drop/report.pdf"));
    write(QStringLiteral("drop/notes.TXT"));
    write(QStringLiteral("drop/photo.heic"));
    write(QStringLiteral("drop/sub/scan.jpg"));
    write(QStringLiteral("outside/secret.pdf"));
    // Both links lead out of the dropped folder. Their names must appear in none of the lists
    // below, neither as attachments nor as files left out.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside/secret.pdf")), path(QStringLiteral("drop/linked.pdf"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside")), path(QStringLiteral("drop/linked-folder"))));

    const AttachableRead read = readAttachable({AttachableFile::atPath(path(QStringLiteral("drop")))}, 300, 1000);
    // The order is that of the paths, so sub/scan.jpg comes after report.pdf, while the names
    // carry no folder. The upper-case extension of notes.TXT still counts as text.
    EXPECT_EQ(namesOf(read.attachments),
        QStringList({QStringLiteral("notes.TXT"), QStringLiteral("report.pdf"), QStringLiteral("scan.jpg")}));
    EXPECT_EQ(read.leftOut.unsupported, QStringList({QStringLiteral("photo.heic")}));
    EXPECT_TRUE(read.leftOut.tooLarge.isEmpty());
    EXPECT_TRUE(read.leftOut.unreadable.isEmpty());
    ASSERT_EQ(read.attachments.size(), 3);
    const AgentAttachment& notes = read.attachments[0];
    EXPECT_EQ(notes.mimeType(), QStringLiteral("text/plain"));
    EXPECT_EQ(notes.path(), path(QStringLiteral("drop/notes.TXT")));
    EXPECT_TRUE(notes.bytes().isEmpty()) << "a file on disk is read only at upload";
    EXPECT_EQ(notes.status(), AttachmentStatus::local);
    EXPECT_EQ(read.attachments[2].mimeType(), QStringLiteral("image/jpeg"));
    EXPECT_FALSE(read.attachments[0].sameSelection(read.attachments[1]));
}

// One set of offered files, the room and budget left, and what becomes of
// each name.
struct LimitCase {
    const char* name;
    std::function<QList<AttachableFile>(AttachableFileTest&)> files;
    // How many more attachments may be added. Files beyond it are reported in tooLarge, the same
    // list as files of too many bytes.
    int room;
    // Bytes that content held in memory may still take. Files on disk are not charged against it.
    qint64 budget;
    QStringList attached;
    QStringList unsupported;
    QStringList tooLarge;
    QStringList unreadable;
};

TEST_F(AttachableFileTest, FilesAreCheckedAgainstTypeCountSizeAndBudget)
{
    const auto S = [](const char* s) { return QString::fromLatin1(s); };
    const LimitCase cases[] = {
        {"only one more may be added",
            [](AttachableFileTest& t) {
                // A braced list is evaluated from left to right, so the files are written and
                // offered as a, b, c. With room for one, a.pdf is kept and the other two are left
                // out.
                return QList<AttachableFile>{AttachableFile::atPath(t.write(QStringLiteral("a.pdf"))),
                    AttachableFile::atPath(t.write(QStringLiteral("b.pdf"))),
                    AttachableFile::atPath(t.write(QStringLiteral("c.pdf")))};
            },
            1, 0, {S("a.pdf")}, {}, {S("b.pdf"), S("c.pdf")}, {}},
        {"per-file limit on disk: one byte over, and exactly at it",
            [](AttachableFileTest& t) {
                // Sizes are set around the constant itself, so the case holds if the limit
                // changes. A budget of 0 shows again that disk files do not draw on it.
                return QList<AttachableFile>{AttachableFile::atPath(t.write(QStringLiteral("over.pdf"), kMaxAttachmentBytes + 1)),
                    AttachableFile::atPath(t.write(QStringLiteral("limit.pdf"), kMaxAttachmentBytes))};
            },
            300, 0, {S("limit.pdf")}, {}, {S("over.pdf")}, {}},
        {"files on disk do not spend the budget",
            [](AttachableFileTest& t) {
                return QList<AttachableFile>{AttachableFile::atPath(t.write(QStringLiteral("big.pdf"), 5000))};
            },
            300, 10, {S("big.pdf")}, {}, {}, {}},
        {"content in memory within the budget, then over it",
            [](AttachableFileTest&) {
                // 6 + 4 bytes use up the budget of 10 exactly and are both accepted; the next
                // single byte is already too much.
                return QList<AttachableFile>{content("one.png", 6), content("two.png", 4), content("three.png", 1)};
            },
            300, 10, {S("one.png"), S("two.png")}, {}, {S("three.png")}, {}},
        {"content larger than the size it came with",
            [](AttachableFileTest&) { return QList<AttachableFile>{content("liar.txt", 50, 5), content("ok.txt", 5)}; },
            300, 10, {S("ok.txt")}, {}, {S("liar.txt")}, {}},
        {"content over the per-file limit",
            [](AttachableFileTest&) {
                // Only the claimed size is over the limit, the content being empty, so the claim
                // alone is enough to leave the file out and the test need not allocate that much
                // memory.
                AttachableFile huge;
                huge.name = QStringLiteral("huge.pdf");
                huge.size = kMaxAttachmentBytes + 1;
                huge.content = QByteArray();
                return QList<AttachableFile>{huge};
            },
            300, kAttachmentBudgetBytes, {}, {}, {S("huge.pdf")}, {}},
        {"types: no dot, unknown, upper case, every table entry",
            [](AttachableFileTest&) {
                // The last extension decides, so atto.pdf.p7m is taken as a p7m. A name that ends
                // in a dot has an empty extension and counts as unsupported, like one with no dot.
                return QList<AttachableFile>{content("Makefile", 1), content("archive.zip", 1), content("SCAN.JPEG", 1),
                    content("a.pdf", 1), content("b.p7m", 1), content("c.docx", 1), content("d.txt", 1), content("e.png", 1),
                    content("f.jpg", 1), content("atto.pdf.p7m", 1), content("trailing.", 1)};
            },
            300, 100,
            {S("SCAN.JPEG"), S("a.pdf"), S("b.p7m"), S("c.docx"), S("d.txt"), S("e.png"), S("f.jpg"), S("atto.pdf.p7m")},
            {S("Makefile"), S("archive.zip"), S("trailing.")}, {}, {}},
        {"a path that names nothing and no content",
            [](AttachableFileTest& t) {
                // path() only composes the name and writes nothing, so gone.pdf does not exist.
                // The file offered after it must still be read.
                return QList<AttachableFile>{AttachableFile::atPath(t.path(QStringLiteral("gone.pdf"))), content("kept.txt", 1)};
            },
            300, 10, {S("kept.txt")}, {}, {}, {S("gone.pdf")}},
        {"names from paths split at both separators",
            [](AttachableFileTest&) {
                // No name is set, so it has to come from the last part of the path, and
                // backslashes must split it on every platform.
                AttachableFile windows;
                windows.path = QStringLiteral("C:\\Pratiche\\Rossi\\ricorso.pdf");
                windows.content = QByteArray("x");
                return QList<AttachableFile>{windows};
            },
            300, 10, {S("ricorso.pdf")}, {}, {}, {}},
    };
    // The files are made inside the loop because the table holds functions, not files. All cases
    // write into the same temporary folder, so a file name reused between them would be
    // overwritten.
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const AttachableRead read = readAttachable(c.files(*this), c.room, c.budget);
        EXPECT_EQ(namesOf(read.attachments), c.attached);
        EXPECT_EQ(read.leftOut.unsupported, c.unsupported);
        EXPECT_EQ(read.leftOut.tooLarge, c.tooLarge);
        EXPECT_EQ(read.leftOut.unreadable, c.unreadable);
        EXPECT_EQ(read.leftOut.isEmpty(), c.unsupported.isEmpty() && c.tooLarge.isEmpty() && c.unreadable.isEmpty());
    }
}

TEST_F(AttachableFileTest, ContentKeepsItsBytesAndTheTypeItCameWith)
{
    // A type that came with the content wins over the one its extension would give; note.txt,
    // which came without a type, gets text/plain from its name.
    AttachableFile typed = content("scan.png", 3);
    typed.type = QStringLiteral("image/x-custom");
    const AttachableRead read = readAttachable({typed, content("note.txt", 2)}, 300, 100);
    ASSERT_EQ(read.attachments.size(), 2);
    EXPECT_EQ(read.attachments[0].mimeType(), QStringLiteral("image/x-custom"));
    EXPECT_EQ(read.attachments[0].bytes(), QByteArray("xxx"));
    EXPECT_EQ(read.attachments[0].path(), std::nullopt);
    EXPECT_EQ(read.attachments[1].mimeType(), QStringLiteral("text/plain"));
}

TEST(AttachmentPickerTest, FilterNamesTheLabelAndEveryAttachableExtension)
{
    const AppLocalizationsIt it;
    const AppLocalizationsEn en;
    EXPECT_EQ(attachableFilter(it.attachmentPickerLabel()),
        QStringLiteral("Documenti e immagini (*.pdf *.p7m *.docx *.txt *.png *.jpg *.jpeg)"));
    EXPECT_EQ(en.attachmentPickerLabel(), QStringLiteral("Documents & images"));
}

} // namespace
} // namespace quillory
