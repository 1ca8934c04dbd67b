#include "chat_fixture.h"

#include "ui/access/access_form.h"
#include "ui/chat/chat_view.h"
#include "ui/chat/composer/composer.h"
#include "ui/chat/new_chat_view.h"
#include "ui/common/prompt_for_text.h"
#include "ui/document/synced_text_field.h"
#include "ui/sidebar/app_sidebar.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QUrl>

#include <functional>

namespace quillory {
namespace {

using testing::ChatFixture;

// Data whose owner has gone between announcing its text and handing it
// over, as the clipboard of a program that has ended answers.
class VanishedOwner : public QMimeData {
public:
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString& format) const override { return format == u"text/plain"; }

protected:
    QVariant retrieveData(const QString&, QMetaType) const override { return {}; }
};

struct ClipboardCase {
    const char* name;
    // The data on the clipboard; none: the clipboard cleared.
    std::function<QMimeData*()> data;
    // Whether the data announces text (the paste entry and a drag are
    // offered on that, without fetching the data).
    bool offered;
    // What the paste inserts into a multi-line field and into a one-line one.
    QString multiLine;
    QString oneLine;
};

const std::vector<ClipboardCase>& clipboardCases()
{
    static const std::vector<ClipboardCase> cases = {
        {"nothing ever copied", nullptr, false, {}, {}},
        {"data without a format", [] { return new QMimeData; }, false, {}, {}},
        {"owner ended", [] { return new VanishedOwner; }, true, {}, {}},
        {"only an image", [] {
             auto* d = new QMimeData;
             d->setImageData(QImage(8, 8, QImage::Format_RGB32));
             return d;
         }, false, {}, {}},
        // A list of files is no text for a prompt (dropped, it attaches
        // them); a one-line field of Qt's own reads it as its addresses.
        {"only URLs", [] {
             auto* d = new QMimeData;
             d->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/contratto.pdf"))});
             return d;
         }, false, {}, QStringLiteral("file:///tmp/contratto.pdf")},
        {"plain text", [] {
             auto* d = new QMimeData;
             d->setText(QStringLiteral("clausola 4"));
             return d;
         }, true, QStringLiteral("clausola 4"), QStringLiteral("clausola 4")},
    };
    return cases;
}

void putClipboardCase(const ClipboardCase& c)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    if (c.data)
        clipboard->setMimeData(c.data());
}

// A text field of the program: the widget that takes the keys and its text.
struct PasteField {
    QString name;
    QWidget* input;
    bool multiLine;
};

QString pastedText(const PasteField& f)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(f.input))
        return plain->toPlainText();
    if (auto* rich = qobject_cast<QTextEdit*>(f.input))
        return rich->toPlainText();
    return qobject_cast<QLineEdit*>(f.input)->text();
}

void clearPasteField(const PasteField& f)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(f.input))
        plain->clear();
    else if (auto* rich = qobject_cast<QTextEdit*>(f.input))
        rich->clear();
    else
        qobject_cast<QLineEdit*>(f.input)->clear();
}

QMenu* pasteMenuOf(const PasteField& f)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(f.input))
        return plain->createStandardContextMenu();
    if (auto* rich = qobject_cast<QTextEdit*>(f.input))
        return rich->createStandardContextMenu();
    return qobject_cast<QLineEdit*>(f.input)->createStandardContextMenu();
}

// The entry that pastes: the one with the paste shortcut (its text is
// translated).
QAction* pasteEntryOf(const QMenu& menu)
{
    const QString key = QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction* a : menu.actions())
        if (a->text().endsWith(key))
            return a;
    return nullptr;
}

// Where a drag over the field arrives: the viewport of a text edit.
QWidget* pasteDropTarget(const PasteField& f)
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(f.input))
        return area->viewport();
    return f.input;
}

class TextFieldPasteTest : public ChatFixture {
protected:
    std::vector<PasteField> everyField()
    {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        auto* newChat = new NewChatView(*container, page);
        column->addWidget(newChat);
        auto* chat = new ChatView(*container, thread(QStringLiteral("ta")), page);
        column->addWidget(chat);
        auto* area = new SyncedTextField(scheduler, {.value = QString(), .onCommit = [](const QString&) {},
                                                     .multiline = true}, page);
        column->addWidget(area);
        auto* line = new SyncedTextField(scheduler, {.value = QString(), .onCommit = [](const QString&) {}}, page);
        column->addWidget(line);
        auto* access = new AccessForm(*container, {}, page);
        column->addWidget(access);
        auto* sidebar = new AppSidebar(*container, page);
        column->addWidget(sidebar);
        auto* prompt = new PromptDialog(QStringLiteral("Rinomina"), {}, *testing::italian(), page);
        show(page);
        return {
            {QStringLiteral("new-chat prompt"), newChat->composer()->field(), true},
            {QStringLiteral("thread composer"), chat->composer()->field(), true},
            {QStringLiteral("editor's multi-line field"), area->textEdit(), true},
            {QStringLiteral("editor's one-line field"), line->lineEdit(), false},
            {QStringLiteral("access key"), access->keyField(), false},
            {QStringLiteral("sidebar filter"), sidebar->filterField(), false},
            {QStringLiteral("rename dialog"), prompt->field(), false},
        };
    }
};

TEST_F(TextFieldPasteTest, EveryFieldTakesOnlyTextFromTheClipboardAndADropAndNeverFails)
{
    const std::vector<PasteField> fields = everyField();
    for (const PasteField& f : fields)
        for (const ClipboardCase& c : clipboardCases()) {
            SCOPED_TRACE(f.name.toStdString() + " / " + c.name);
            const QString expected = f.multiLine ? c.multiLine : c.oneLine;

            // Ctrl+V.
            clearPasteField(f);
            putClipboardCase(c);
            f.input->setFocus();
            pressKey(f.input, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(pastedText(f), expected) << "Ctrl+V";

            // The context menu's paste entry, offered only with text.
            clearPasteField(f);
            putClipboardCase(c);
            std::unique_ptr<QMenu> menu(pasteMenuOf(f));
            QAction* paste = pasteEntryOf(*menu);
            ASSERT_NE(paste, nullptr);
            if (f.multiLine) {
                EXPECT_EQ(paste->isEnabled(), c.offered) << "the paste entry";
            }
            paste->trigger();
            EXPECT_EQ(pastedText(f), expected) << "the paste entry";

            // A drag and drop of the same data, through the hooks the
            // middle-click paste also goes through.
            clearPasteField(f);
            std::unique_ptr<QMimeData> data(c.data ? c.data() : new QMimeData);
            QWidget* target = pasteDropTarget(f);
            const QPoint at = target->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &enter);
            if (enter.isAccepted()) {
                QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(target, &drop);
            }
            if (f.multiLine) {
                EXPECT_EQ(enter.isAccepted(), c.offered) << "the drag";
                EXPECT_EQ(pastedText(f), c.multiLine) << "the drop";
            } else {
                EXPECT_TRUE(pastedText(f).isEmpty() || pastedText(f) == c.oneLine) << "the drop";
            }
        }
    QGuiApplication::clipboard()->clear();
}

} // namespace
} // namespace quillory
