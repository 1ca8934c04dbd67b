/*
 * Shows the chat composer in a host widget and checks what the user would see: the activity line
 * of a running agent, the height of the prompt field and the size of its text. ComposerTest builds
 * a Composer whose callbacks write into the fixture, and setSession changes the session through
 * the controller and settles before anything is read. The height test resizes the host pixel by
 * pixel and waits for the field's fit to finish. The size test paints the field into an image and
 * compares the typed words with the placeholder, across rebuilt views, theme switches and a
 * restart.
 */
#include "chat_fixture.h"

#include "features/workspace/viewer/viewer_notifier.h"
#include "features/workspace/workspace_notifier.h"
#include "ui/chat/composer/activity_line.h"
#include "ui/chat/composer/attachment_chip.h"
#include "ui/chat/choice_menu.h"
#include "ui/chat/composer/composer.h"
#include "ui/chat/composer/document_picker.h"
#include "ui/chat/composer/prompt_field.h"
#include "ui/chat/composer/send_button.h"
#include "ui/chat/new_chat_view.h"
#include "ui/common/elapsed_time.h"
#include "ui/common/toolbar_button.h"

#include <QScrollBar>

namespace quillory {
namespace {

using testing::ChatFixture;

// The composer's callbacks capture the fixture, so a composer must not be used after its test. A
// text is added to sent before accept is returned, so refused texts are recorded too.
class ComposerTest : public ChatFixture {
protected:
    Composer* composerFor(const QString& key, std::optional<QString> documentId = std::nullopt,
                          QString projectId = QStringLiteral("p1"))
    {
        return show(new Composer(*container, {.key = key,
                                              .onSend = [this](const QString& text) {
                                                  sent << text;
                                                  // Read at each send, so a test may change accept
                                                  // after the composer is built.
                                                  return accept;
                                              },
                                              .documentId = documentId,
                                              .projectId = projectId,
                                              .onDocument = [this](std::optional<QString> id) {
                                                  // A call without an id is recorded as none, which
                                                  // tells a cleared choice from no call at all.
                                                  chosen << id.value_or(QStringLiteral("none"));
                                              }}));
    }
    void setSession(const QString& key, SessionState::Change change)
    {
        controller().updateSession(key, [&](const SessionState& s) { return s.copyWith(change); });
        settle();
    }
    // A new attachment is taken to be local already, so withStatus is needed only for the other
    // statuses.
    static AgentAttachment attachment(const QString& name, const QString& mime, AttachmentStatus status)
    {
        AgentAttachment a(name, mime, "x");
        return status == AttachmentStatus::local ? a : a.withStatus(status);
    }

    QStringList sent;
    QStringList chosen;
    bool accept = true;
};

// One composer goes through three busy phases and back to idle, so each case also checks that the
// one before left nothing behind: the detail set while working must be gone while waiting.
TEST_F(ComposerTest, ActivityLineShowsThePhaseMarkTextsAndElapsedTimeAndFoldsWhenIdle)
{
    Composer* composer = composerFor(QStringLiteral("ta"));
    ActivityLine* line = composer->activity();
    EXPECT_EQ(line->height(), 0) << "idle: an empty line";
    // activity is what the session holds, shownActivity what the line must display. They differ
    // only in the first case, where a session without an activity still shows "Sto lavorando".
    struct Case {
        AgentPhase phase;
        std::optional<QString> activity;
        QString detail;
        QString shownActivity;
        bool waitingMark;
    };
    const Case cases[] = {
        {AgentPhase::thinking, std::nullopt, {}, QStringLiteral("Sto lavorando"), false},
        {AgentPhase::working, QStringLiteral("Aggiorno la tabella"), QStringLiteral("Blocco 3 della pagina 2"),
         QStringLiteral("Aggiorno la tabella"), false},
        {AgentPhase::waiting, QStringLiteral("In attesa della tua approvazione"), {},
         QStringLiteral("In attesa della tua approvazione"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownActivity.toStdString());
        // 65000 ms ago is 60 s plus 5 s, hence the "1 min 5 s" expected below.
        setSession(QStringLiteral("ta"), {.phase = c.phase, .activity = c.activity, .activityDetail = c.detail,
                                          .startedAt = DateTime::now().addMillis(-65000)});
        // The texts are measured only at the full height, since in a line still unfolding they
        // could stick out.
        ASSERT_TRUE(testing::waitUntil([&] { return line->height() == line->targetHeight(); }));
        EXPECT_EQ(line->activityText(), c.shownActivity);
        EXPECT_EQ(line->detailText(), c.detail);
        EXPECT_EQ(line->showsWaitingMark(), c.waitingMark);
        EXPECT_EQ(line->showsSpinner(), !c.waitingMark);
        EXPECT_TRUE(line->elapsed()->isTicking()) << "the time runs in every busy phase";
        EXPECT_EQ(line->elapsed()->text(), QStringLiteral("1 min 5 s"));
        // Every text of the line lies inside it: nothing is cut off (the
        // live region that says the status aloud shows nothing).
        for (QWidget* w : line->findChildren<QWidget*>())
            if (w->isVisible() && !w->objectName().isEmpty() && !w->size().isEmpty()) {
                // Mapped to the line's coordinates, because findChildren also returns nested
                // widgets, whose geometry is relative to their own parent.
                const QRect inLine(w->mapTo(line, QPoint(0, 0)), w->size());
                EXPECT_TRUE(line->rect().contains(inLine)) << w->objectName().toStdString();
            }
    }
    setSession(QStringLiteral("ta"), {.phase = AgentPhase::idle, .activity = noText()});
    ASSERT_TRUE(testing::waitUntil([&] { return line->height() == 0; }));
    EXPECT_FALSE(line->elapsed()->isTicking());
}

// Counts the resizes a widget goes through.
class ResizeCount : public QObject {
public:
    explicit ResizeCount(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            ++count;
        // False passes the event on; true would keep the resize from the widget being counted.
        return false;
    }
};

// Text at the limit is the hard case: a scroll bar that appears can narrow the text and wrap it
// into one more line, and one that goes widens it again. A fit that followed each change could go
// back and forth without end, so the test bounds the number of resizes and then looks for a height
// that stays.
TEST_F(ComposerTest, ThePromptFieldSettlesAtEveryWidthWithTextAtTheEdgeOfItsEightLines)
{
    Composer* composer = composerFor(QStringLiteral("ta"));
    PromptField* field = composer->field();
    ResizeCount resizes(field);
    // The field once its fit has run: the resizes that took, and whether a
    // further turn of the loop changes anything.
    auto settleField = [&](const char* what, int width) {
        // The counter is not reset, so the resizes of this fit are a difference: 12 before and 14
        // after make 2.
        const int before = resizes.count;
        // The fit runs from the event loop, so the loop is turned until none is pending. A failed
        // ASSERT leaves only this lambda, which is why the callers check for failures themselves.
        ASSERT_TRUE(testing::waitUntil([&] {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            return !field->fitPending();
        })) << what << " at " << width;
        const int taken = resizes.count - before;
        EXPECT_LE(taken, 4) << what << " at " << width << ": the height keeps changing";
        const int height = field->height();
        settle();
        EXPECT_FALSE(field->fitPending()) << what << " at " << width;
        EXPECT_EQ(field->height(), height) << what << " at " << width;
        // With a limit of eight, nine lines show as 8 with the scroll bar, exactly eight show
        // without it, and the clamp never lets the field show less than one line.
        const int lines = field->textLines();
        EXPECT_EQ(field->height(), field->sizeHint().height()) << what << " at " << width;
        EXPECT_EQ(field->shownLines(), std::clamp(lines, 1, PromptField::maxLines)) << what << " at " << width;
        EXPECT_EQ(field->verticalScrollBar()->isVisible(), lines > PromptField::maxLines)
            << what << " at " << width << ": " << lines << " lines";
    };
    auto words = [](int n) { return QStringLiteral("clausola ").repeated(n).trimmed(); };
    // As the window widens, the text that fills eight lines grows: n words
    // are one too many for eight lines at this width.
    int n = 1;
    for (int width = 300; width <= 1600; ++width) {
        host->resize(width, 320);
        ASSERT_NO_FATAL_FAILURE(settleField("the window resized", width));
        // Returns a bool, so no ASSERT macro can stand in it; the HasFailure check after the
        // search stops the test instead.
        auto tooMany = [&] {
            field->setPlainText(words(n));
            settleField("the text set", width);
            return field->textLines() > PromptField::maxLines;
        };
        // n carries over between widths and only grows, so the search goes on from the last edge
        // instead of starting at one word.
        while (!tooMany())
            ++n;
        ASSERT_FALSE(::testing::Test::HasFailure()) << "at " << width;
        for (int k : {n - 1, n}) {
            field->setPlainText(words(k));
            ASSERT_NO_FATAL_FAILURE(settleField("the edge text", width));
        }
        // Typing over the edge and back, as the user does (at fewer widths:
        // it goes through the same fit).
        if (width % 10 == 0) {
            // The field still holds the n words of the loop's last turn. A space and an x are
            // typed, so two Backspaces restore that text.
            field->moveCursor(QTextCursor::End);
            type(field, QStringLiteral(" x"));
            settleField("typed over the edge", width);
            pressKey(field, Qt::Key_Backspace);
            pressKey(field, Qt::Key_Backspace);
            settleField("deleted back", width);
        }
        ASSERT_FALSE(::testing::Test::HasFailure()) << "at " << width;
        // The next width starts from a text at the edge.
        field->setPlainText(words(n));
    }
}

// The box of what is drawn in the field over its surface: the text, or
// the placeholder while the field is empty. Without the focus, so that no
// cursor is drawn.
QRect inkOf(QWidget* field)
{
    field->clearFocus();
    QCoreApplication::processEvents();
    const QColor backdrop = ThemeColors::of().surface;
    const QImage image = testing::paintedOver(*field, backdrop);
    // A null rectangle adds nothing to a union, so the first pixel found becomes the box. Without
    // any ink the result stays empty.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Leaves out faint pixels, such as the soft edges of glyphs: 20 off in each channel
            // sums to 60 and does not count, 21 in each makes 63 and does.
            if (std::abs(c.red() - backdrop.red()) + std::abs(c.green() - backdrop.green())
                    + std::abs(c.blue() - backdrop.blue()) > 60)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// The order of the steps matters: compare ends with the placeholder's words typed in the field,
// and that is the draft which the next rebuild has to bring back.
TEST_F(ComposerTest, TypedTextIsAsLargeAsThePlaceholderAfterADraftIsRestoredAThemeSwitchAndARestart)
{
    // field casts to the type that build creates in the same entry, so the two must be changed
    // together.
    struct Screen {
        const char* name;
        std::function<QWidget*(QWidget*)> build;
        std::function<PromptField*(QWidget*)> field;
    };
    const Screen screens[] = {
        {"new chat", [this](QWidget* parent) { return new NewChatView(*container, parent); },
         [](QWidget* w) { return static_cast<NewChatView*>(w)->composer()->field(); }},
        {"thread", [this](QWidget* parent) {
             return new Composer(*container, {.key = QStringLiteral("ta"), .onSend = [](const QString&) { return false; },
                                              .projectId = QStringLiteral("p1")}, parent);
         },
         [](QWidget* w) { return static_cast<Composer*>(w)->field(); }},
    };
    QWidget* view = nullptr;
    auto rebuild = [&](const Screen& s) {
        delete view;
        view = s.build(host.get());
        show(view);
    };
    // The placeholder drawn, then the same words typed: the same size, the
    // same font. The field ends holding the words, as a draft.
    auto compare = [&](const Screen& s, const char* when) {
        SCOPED_TRACE(std::string(s.name) + ", " + when);
        PromptField* field = s.field(view);
        // The placeholder is drawn only in an empty field, so its box is taken before the words
        // are typed.
        field->clear();
        settle();
        const QString words = field->placeholderText();
        const QRect placeholder = inkOf(field);
        ASSERT_FALSE(placeholder.isEmpty());
        type(field, words);
        settle();
        const QRect typed = inkOf(field);
        EXPECT_NEAR(typed.width(), placeholder.width(), 2) << "the line's width";
        EXPECT_NEAR(typed.height(), placeholder.height(), 2) << "the line's height";
        const QFont text = field->document()->defaultFont();
        const QFont hint = field->viewport()->font();
        EXPECT_EQ(text.family(), hint.family());
        EXPECT_EQ(QFontInfo(text).pixelSize(), QFontInfo(hint).pixelSize());
        EXPECT_EQ(QFontMetrics(text).height(), QFontMetrics(hint).height());
    };
    // What the field shows of a draft typed before matches its placeholder.
    auto compareRestored = [&](const Screen& s, const char* when) {
        SCOPED_TRACE(std::string(s.name) + ", " + when);
        PromptField* field = s.field(view);
        // Has to run before compare, which clears the field and types the words itself and so
        // would hide a lost draft.
        ASSERT_EQ(field->toPlainText(), field->placeholderText()) << "the draft is back";
        const QFont text = field->document()->defaultFont();
        EXPECT_EQ(QFontInfo(text).pixelSize(), QFontInfo(field->viewport()->font()).pixelSize());
        const QRect typed = inkOf(field);
        // The draft hides the placeholder, so the width comes from the font. The advance includes
        // the blank space beside the outer glyphs, hence a wider tolerance than in compare.
        const double expected = QFontMetricsF(field->viewport()->font()).horizontalAdvance(field->placeholderText());
        EXPECT_NEAR(typed.width(), expected, 3);
    };
    for (const Screen& s : screens) {
        rebuild(s);
        compare(s, "at start");
        rebuild(s);
        compareRestored(s, "the draft restored");
        compare(s, "typed again in the restored draft");
        // The view is kept through the switch, so this tests a living field and not a newly built
        // one.
        testing::useTheme(Brightness::dark);
        settle();
        compareRestored(s, "after the switch to dark");
        compare(s, "in the dark theme");
        testing::useTheme(Brightness::light);
        settle();
        compare(s, "back in the light theme");
        // The view goes before begin() and is built after it, when the build function reads
        // container anew. The null pointer turns the delete in rebuild into a no-op.
        delete view;
        view = nullptr;
        begin();
        rebuild(s);
        compare(s, "after a restart");
        delete view;
        view = nullptr;
    }
}

} // namespace
} // namespace quillory
