// A new user's first run, through the program's real window: the runner's
// window on the application library of the build, driven by clicks and keys
// on widgets found by their names, against the demo service (the service
// double program playing the repository's scenario) over HTTP on 127.0.0.1,
// with the key kept in a real Secret Service (a private session bus with a
// GNOME Keyring).
//
// The program holds its single-instance lock until its process ends, so each
// run of it is a process of its own: the test starts this program again for
// the first run and for the run after the restart, over the same home, data
// folder, keyring and service. The first run leaves what the second must
// find in a small file beside the data.
//
// A second test stops the program part-way (its preview still rendering, a
// prompt just sent, the reply streaming, the tool's edit just in) with
// SIGTERM or the close button, and finds it ended within seconds and what it
// had reached saved.
//
// With QUILLORY_WALK_SHOTS=<folder> the first run also saves a picture of the
// window in each theme there, after the reply has streamed with its card and
// the preview shows the edit.

#include "support/secret_service_session.h"

#include "engine_window.h"
#include "linux/stop_signals.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <utility>

#include <unistd.h>

namespace {

using quillory::runner::EngineWindow;

// Which run this process is: unset in the test itself.
constexpr const char* kPhase = "QUILLORY_WALK_PHASE";
constexpr const char* kShots = "QUILLORY_WALK_SHOTS";
// The prefix of the variables the runs take for the program.
constexpr const char* kSet = "QUILLORY_WALK_SET_";

// The template the chat starts on, and its pages.
const QString kTemplate = QStringLiteral("Proposta di consulenza");
constexpr int kTemplatePages = 5;
const QString kPrompt = QStringLiteral("Prepara una diffida ad adempiere per le due fatture non pagate");
// Words of the scenario's reply: its start, its end before the tool runs, and
// what it says once the tool's edit is in.
const QString kReplyStart = QStringLiteral("Dal contratto risulta");
const QString kReplyEnd = QStringLiteral("nella scheda qui sotto");
const QString kAfterEdit = QStringLiteral("Ho aggiunto al documento la pagina");
// The title and a sentence of the page the tool adds.
const QString kAddedTitle = QStringLiteral("Diffida ad adempiere");
const QString kAddedPage = QStringLiteral("Con la presente Alfa S.r.l. intima");

// Generous: a loaded machine may be slow, never wrong.
constexpr int kLong = 120000;

// A key of the form the sign-in form accepts, new for every walk.
QString randomKey()
{
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-");
    QString key = QStringLiteral("jlv_");
    for (int i = 0; i < 43; ++i)
        key += alphabet.at(int(QRandomGenerator::system()->bounded(alphabet.size())));
    return key;
}

QString folder() { return QString::fromLocal8Bit(qgetenv("QUILLORY_WALK_HOME")); }
QString factsFile() { return folder() + QStringLiteral("/walk.json"); }

bool waitFor(const std::function<bool()>& condition, int timeoutMs = kLong)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// What a widget shows as its text: the Qt controls' own, or the "text"
// property the application's painted labels and texts carry.
QString textOf(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->textFormat() == Qt::PlainText ||
            (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text())))
            return label->text();
        QTextDocument shown;
        shown.setHtml(label->text());
        return shown.toPlainText();
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    if (auto* line = qobject_cast<const QLineEdit*>(w))
        return line->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return plain->toPlainText();
    return w->property("text").toString();
}

// Everything shown in a widget and its visible descendants, one text a line.
QString allText(const QWidget* root)
{
    QStringList parts;
    if (const QString own = textOf(root); !own.isEmpty())
        parts << own;
    for (const QWidget* w : root->findChildren<QWidget*>())
        if (w->isVisible())
            if (const QString t = textOf(w); !t.isEmpty())
                parts << t;
    return parts.join(QLatin1Char('\n'));
}

// The program's window; its dialogs and menus are its children.
QWidget* programWindow = nullptr;

// The visible widgets of a name in the program's window, the window itself
// included (views kept aside in windows of their own are not what the user
// sees).
template<typename W = QWidget>
QList<W*> visible(const QString& name)
{
    QList<W*> found;
    if (!programWindow || !programWindow->isVisible())
        return found;
    if (programWindow->objectName() == name)
        if (auto* w = qobject_cast<W*>(programWindow))
            found << w;
    for (W* w : programWindow->findChildren<W*>(name))
        if (w->isVisible())
            found << w;
    return found;
}

template<typename W = QWidget>
W* one(const QString& name)
{
    const QList<W*> found = visible<W>(name);
    return found.isEmpty() ? nullptr : found.front();
}

// Waits for a visible widget of the name.
template<typename W = QWidget>
W* await(const QString& name, int timeoutMs = kLong)
{
    W* found = nullptr;
    waitFor([&] { return (found = one<W>(name)) != nullptr; }, timeoutMs);
    return found;
}

// Waits for the sidebar's row of the chat with this title.
QWidget* awaitChatRow(const QString& title)
{
    QWidget* row = nullptr;
    waitFor([&] {
        for (QWidget* r : visible(QStringLiteral("ChatRow")))
            if (allText(r).contains(title))
                row = r;
        return row != nullptr;
    });
    return row;
}

// The last integer in a text ("Pagina 1 di 3" -> 3).
int lastNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("(\\d+)\\D*$"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The document's page count as the preview's status bar shows it.
int previewPages()
{
    QWidget* item = one(QStringLiteral("previewPage"));
    return item ? lastNumber(allText(item)) : -1;
}

// The texts of the agent's messages, in transcript order.
QStringList agentTexts()
{
    QStringList texts;
    for (QWidget* message : visible(QStringLiteral("AgentMessage")))
        texts << allText(message);
    return texts;
}

// A click where the user sees the widget (its centre by default), given to
// its window as the platform gives it: the pointer moves there first, and
// the click lands on whatever is on top at that point. Only once the
// layouts have settled and nothing lies over it (a fading view lets no
// click through): a view just shown may still move.
void click(QWidget* w, QPoint at = {})
{
    ASSERT_TRUE(w);
    QPointer<QWidget> target(w);
    QWidget* top = w->window();
    QWindow* handle = top->windowHandle();
    ASSERT_TRUE(handle);
    QPoint point;
    const auto settledPoint = [&] {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return target->mapTo(top, at.isNull() ? target->rect().center() : at);
    };
    ASSERT_TRUE(waitFor([&] {
        if (!target)
            return false;
        point = settledPoint();
        QTest::mouseMove(handle, point);
        if (!target || settledPoint() != point)
            return false;
        QWidget* hit = top->childAt(point);
        return hit == target || target->isAncestorOf(hit) || (!hit && target == top);
    })) << "cannot reach " << (target ? target->objectName().toStdString() : std::string("a widget gone"));
    QTest::mouseClick(handle, Qt::LeftButton, {}, point);
}

// The program as main() starts it: the runner's window over the build's data
// folder (the application library and its assets).
class Program {
public:
    Program()
    {
        QApplication::setApplicationName(QStringLiteral("Quillory"));
        QElapsedTimer clock;
        clock.start();
        window_ = std::make_unique<EngineWindow>(
            quillory::engine::EngineProject::fromDataFolder(QStringLiteral(QUILLORY_BINARY_DIR "/data")), clock);
        programWindow = window_.get();
        QString error;
        started_ = window_->start(&error);
        error_ = error;
    }

    // Closes the window as the user does; the program saves first.
    ~Program()
    {
        if (window_->isVisible()) {
            window_->close();
            waitFor([&] { return !window_->isVisible(); });
        }
        programWindow = nullptr;
    }

    bool started() const { return started_; }
    QString error() const { return error_; }
    EngineWindow& window() { return *window_; }

private:
    std::unique_ptr<EngineWindow> window_;
    bool started_ = false;
    QString error_;
};

// Waits for the reply to stream to its end, and says whether it was seen
// part-way at least once (grown past its start but not yet at its end).
bool watchReplyStream(bool* sawPart)
{
    *sawPart = false;
    return waitFor([&] {
        const QStringList texts = agentTexts();
        const QString reply = texts.join(QLatin1Char('\n'));
        if (reply.contains(kReplyStart) && !reply.contains(kReplyEnd))
            *sawPart = true;
        return reply.contains(kAfterEdit) && visible(QStringLiteral("TypingCaret")).isEmpty();
    });
}

void saveShot(EngineWindow& window, const QString& name)
{
    const QString shots = QString::fromLocal8Bit(qgetenv(kShots));
    QDir().mkpath(shots);
    // The pointer across the sidebar (a row lit up before the modal picker
    // stays lit until the pointer leaves it) to the page, where it lights
    // nothing up; then the picture once fades and layouts have settled: two
    // grabs in a row alike.
    for (int y = 40; y < 300; y += 20)
        QTest::mouseMove(window.windowHandle(), QPoint(100, y));
    QTest::mouseMove(window.windowHandle(), QPoint(window.QWidget::width() - 300, window.QWidget::height() / 2));
    QImage shot = window.grab().toImage();
    EXPECT_TRUE(waitFor([&] {
        QTest::qWait(50);
        QImage next = window.grab().toImage();
        return std::exchange(shot, std::move(next)) == shot;
    })) << "the window never settled";
    EXPECT_TRUE(shot.save(QDir(shots).filePath(name))) << name.toStdString();
}

// Chooses a theme in the settings, waits for the window to take it, and
// comes back to the chat.
void chooseTheme(EngineWindow& window, const QString& choice, bool dark, const QString& chatTitle)
{
    if (!one(QStringLiteral("ThemeChoice")))
        click(await(QStringLiteral("SidebarSettings")));
    click(await<QAbstractButton>(choice));
    // As the user sees it: the sidebar's colour.
    ASSERT_TRUE(waitFor([&] {
        const QImage sidebar = window.grab(QRect(4, window.QWidget::height() / 2, 1, 1)).toImage();
        return (sidebar.pixelColor(0, 0).lightness() < 128) == dark;
    })) << choice.toStdString() << " did not take";
    if (!one(QStringLiteral("ChatView"))) {
        QWidget* row = awaitChatRow(chatTitle);
        ASSERT_TRUE(row);
        click(row);
    }
    ASSERT_TRUE(await(QStringLiteral("NormsCard")));
    ASSERT_TRUE(await(QStringLiteral("PreviewTab")));
}

// Signs in with the key of this walk, from the sign-in form a new user meets.
void signIn()
{
    auto* key = await<QLineEdit>(QStringLiteral("AccessKeyField"));
    ASSERT_TRUE(key) << "a new user meets the sign-in form";
    click(key);
    QTest::keyClicks(key, qEnvironmentVariable("QUILLORY_WALK_KEY"));
    auto* notice = await<QCheckBox>(QStringLiteral("SupervisionNoticeRead"));
    ASSERT_TRUE(notice);
    click(notice, QPoint(notice->height() / 2, notice->height() / 2));
    ASSERT_TRUE(notice->isChecked());
    auto* activate = await<QAbstractButton>(QStringLiteral("ActivateButton"));
    ASSERT_TRUE(activate);
    ASSERT_TRUE(waitFor([&] { return activate->isEnabled(); }));
    click(activate);
    ASSERT_TRUE(await(QStringLiteral("workspace"))) << "the key opens the workspace";
    EXPECT_FALSE(one(QStringLiteral("AccessKeyField")));
}

// A new document on the first template: a chat of its own with the document
// bound to it, its preview just shown (its pages not yet rendered).
void chooseTemplate()
{
    click(await(QStringLiteral("NavNewDocument")));
    ASSERT_TRUE(await(QStringLiteral("TemplatePicker")));
    QWidget* tile = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QWidget* t : visible(QStringLiteral("TemplateTile")))
            if (textOf(t->findChild<QWidget*>(QStringLiteral("TemplateTileTitle"))) == kTemplate)
                tile = t;
        return tile != nullptr;
    })) << "no template tile " << kTemplate.toStdString();
    click(tile);
    ASSERT_TRUE(waitFor([] { return !one(QStringLiteral("TemplatePicker")); }));
    ASSERT_TRUE(await(QStringLiteral("ChatView")));
    ASSERT_TRUE(await(QStringLiteral("PreviewTab")));
}

struct OpenedTemplate {
    QString documentTitle;
    int pages = -1;
};

// The chosen template's chat and document once the preview shows them whole.
OpenedTemplate awaitTemplateChat()
{
    OpenedTemplate opened;
    [&] {
        ASSERT_TRUE(waitFor([] { return !textOf(one(QStringLiteral("previewTitle"))).isEmpty(); }))
            << "the preview shows the new document";
        opened.documentTitle = textOf(one(QStringLiteral("previewTitle")));
        ASSERT_TRUE(waitFor([] { return previewPages() > 0; }));
        opened.pages = previewPages();
        EXPECT_EQ(opened.pages, kTemplatePages);
        ASSERT_TRUE(waitFor([&] {
            QWidget* header = one(QStringLiteral("ChatHeaderTitle"));
            return header && textOf(header) == kTemplate;
        })) << "the chat is named after the template";
    }();
    return opened;
}

// The prompt, typed and sent with Enter, as the transcript shows it.
void sendPrompt()
{
    auto* prompt = await<QPlainTextEdit>(QStringLiteral("agent-input"));
    ASSERT_TRUE(prompt);
    click(prompt);
    QTest::keyClicks(prompt, kPrompt);
    QTest::keyClick(prompt, Qt::Key_Return);
    ASSERT_TRUE(waitFor([] {
        QWidget* sent = one(QStringLiteral("UserMessageText"));
        return sent && textOf(sent) == kPrompt;
    })) << "the prompt shows in the transcript; the field holds \"" << prompt->toPlainText().toStdString()
        << "\", the chat shows:\n" << allText(one(QStringLiteral("ChatView"))).toStdString();
    EXPECT_TRUE(waitFor([&] { return prompt->toPlainText().isEmpty(); })) << "the field is cleared";
}

// The first run: sign in, start a chat on a template, ask, watch the reply,
// its card and the tool's edit, undo the turn from the review, export.
void firstRun()
{
    Program program;
    ASSERT_TRUE(program.started()) << program.error().toStdString();
    EngineWindow& window = program.window();
    ASSERT_TRUE(waitFor([&] { return window.isVisible(); })) << "no first frame";

    signIn();
    if (::testing::Test::HasFatalFailure())
        return;
    chooseTemplate();
    if (::testing::Test::HasFatalFailure())
        return;
    const OpenedTemplate opened = awaitTemplateChat();
    if (::testing::Test::HasFatalFailure())
        return;
    const QString title = kTemplate;
    const QString documentTitle = opened.documentTitle;
    const int pages = opened.pages;
    sendPrompt();
    if (::testing::Test::HasFatalFailure())
        return;

    // The reply streams in, its card follows, then the tool edits the
    // document and the reply goes on.
    bool sawPart = false;
    ASSERT_TRUE(watchReplyStream(&sawPart)) << agentTexts().join(QStringLiteral("\n---\n")).toStdString();
    EXPECT_TRUE(sawPart) << "the reply was never seen part-way: it did not stream";
    // The turn's messages: the reply and its card, then its words after the edit.
    const QString reply = agentTexts().join(QLatin1Char('\n'));
    for (const QString& part : {kAddedTitle, QStringLiteral("entro 30 giorni"),
                                QStringLiteral("Contratto fornitura, pagina 2"), QStringLiteral("congruo termine"),
                                QStringLiteral("PEC"), kReplyEnd})
        EXPECT_TRUE(reply.contains(part)) << part.toStdString() << " missing from:\n" << reply.toStdString();
    for (const QString& mark : {QStringLiteral("**"), QStringLiteral("## "), QStringLiteral("jelvor-source:")})
        EXPECT_FALSE(reply.contains(mark)) << "the reply shows " << mark.toStdString() << ":\n" << reply.toStdString();
    QWidget* card = await(QStringLiteral("NormsCard"));
    ASSERT_TRUE(card) << "the norms card";
    const QString cardText = allText(card);
    for (const QString& part :
         {QStringLiteral("Norme utilizzate"), QStringLiteral("Art. 1454 c.c."), QStringLiteral("Art. 1453 c.c.")})
        EXPECT_TRUE(cardText.contains(part)) << part.toStdString() << " missing from the card:\n"
                                             << cardText.toStdString();
    ASSERT_TRUE(waitFor([&] { return previewPages() == pages + 1; }))
        << "the preview shows the added page: " << previewPages() << " pages";

    if (qEnvironmentVariableIsSet(kShots)) {
        chooseTheme(window, QStringLiteral("ThemeLight"), false, title);
        saveShot(window, QStringLiteral("walk-light.png"));
        chooseTheme(window, QStringLiteral("ThemeDark"), true, title);
        saveShot(window, QStringLiteral("walk-dark.png"));
        chooseTheme(window, QStringLiteral("ThemeSystem"), false, title);
    }

    // The review of the turn, and its undo.
    click(await(QStringLiteral("panelAddTab")));
    auto* menu = await<QMenu>(QStringLiteral("panelAddTabMenu"));
    ASSERT_TRUE(menu);
    QAction* review = menu->findChild<QAction*>(QStringLiteral("panelMenu_review"));
    ASSERT_TRUE(review);
    click(menu, menu->actionGeometry(review).center());
    ASSERT_TRUE(await(QStringLiteral("ReviewTab")));
    auto* undo = await<QAbstractButton>(QStringLiteral("reviewUndoTurn"));
    ASSERT_TRUE(undo) << "the turn's changes are listed with their undo";
    EXPECT_TRUE(allText(one(QStringLiteral("ReviewTab"))).contains(kAddedTitle)) << "the changed page is named";
    ASSERT_TRUE(waitFor([&] { return undo->isEnabled(); }));
    click(undo);

    // Back to the preview: the document as it was before the turn.
    QWidget* previewTab = nullptr;
    for (QWidget* tab : visible(QStringLiteral("panelTab")))
        if (tab->property("text").toString() == documentTitle)
            previewTab = tab;
    ASSERT_TRUE(previewTab) << "the preview's tab is named after the document";
    click(previewTab);
    ASSERT_TRUE(await(QStringLiteral("PreviewTab")));
    ASSERT_TRUE(waitFor([&] { return previewPages() == pages; })) << previewPages() << " pages after the undo";

    // Export, through the save dialog, and read the PDF back.
    const QString pdf = folder() + QStringLiteral("/export/walk.pdf");
    QDir().mkpath(folder() + QStringLiteral("/export"));
    click(await(QStringLiteral("previewExport")));
    QFileDialog* dialog = nullptr;
    waitFor([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(top); d && d->isVisible())
                dialog = d;
        return dialog != nullptr;
    });
    ASSERT_TRUE(dialog) << "the save dialog";
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, pdf);
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return QFileInfo(pdf).size() > 0; })) << "nothing written to " << pdf.toStdString();
    ASSERT_TRUE(waitFor([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (allText(top).contains(QStringLiteral("Esportato in ") + pdf))
                return true;
        return false;
    })) << "the export says where the file went";
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(kLong));
    const QString exported = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(exported.simplified().contains(documentTitle.simplified(), Qt::CaseInsensitive))
        << exported.toStdString();
    EXPECT_EQ(exported.count(QLatin1Char('\f')), pages) << "one page of text per page";
    EXPECT_FALSE(exported.contains(kAddedPage)) << "the undone page was exported";

    QFile facts(factsFile());
    ASSERT_TRUE(facts.open(QIODevice::WriteOnly));
    facts.write(QJsonDocument(QJsonObject{{QStringLiteral("title"), title},
                                          {QStringLiteral("documentTitle"), documentTitle},
                                          {QStringLiteral("pages"), pages}})
                    .toJson());
}

// The run after the restart: no sign-in, the chat and its document as they
// were left.
void runAfterRestart()
{
    QFile factsIn(factsFile());
    ASSERT_TRUE(factsIn.open(QIODevice::ReadOnly)) << "the first run left nothing";
    const QJsonObject facts = QJsonDocument::fromJson(factsIn.readAll()).object();
    const QString title = facts.value(QStringLiteral("title")).toString();
    const QString documentTitle = facts.value(QStringLiteral("documentTitle")).toString();
    const int pages = facts.value(QStringLiteral("pages")).toInt();

    Program program;
    ASSERT_TRUE(program.started()) << program.error().toStdString();
    ASSERT_TRUE(waitFor([&] { return program.window().isVisible(); })) << "no first frame";
    ASSERT_TRUE(await(QStringLiteral("workspace"))) << "the stored key opens the workspace";
    EXPECT_FALSE(one(QStringLiteral("AccessKeyField"))) << "no second sign-in";

    QWidget* row = awaitChatRow(title);
    ASSERT_TRUE(row) << "the chat is in the sidebar";
    click(row);
    ASSERT_TRUE(waitFor([] {
        QWidget* sent = one(QStringLiteral("UserMessageText"));
        return sent && textOf(sent) == kPrompt;
    })) << "the prompt is in the transcript";
    ASSERT_TRUE(waitFor([] {
        const QStringList texts = agentTexts();
        const QString reply = texts.join(QLatin1Char('\n'));
        return reply.contains(kReplyStart) && reply.contains(kAfterEdit);
    })) << agentTexts().join(QStringLiteral("\n---\n")).toStdString();
    EXPECT_TRUE(await(QStringLiteral("NormsCard"))) << "with its card";

    ASSERT_TRUE(await(QStringLiteral("PreviewTab")));
    EXPECT_TRUE(waitFor([&] { return textOf(one(QStringLiteral("previewTitle"))) == documentTitle; }));
    EXPECT_TRUE(waitFor([&] { return previewPages() == pages; }))
        << "the document as it was after the undo: " << previewPages() << " pages";
}

// Where the run that stops the program mid-turn stops it, and how: "SIGTERM"
// as a session's end sends it, or else the window's close button.
constexpr const char* kStopAt = "QUILLORY_WALK_STOP_AT";
constexpr const char* kStopBy = "QUILLORY_WALK_STOP_BY";
const QString kStopping = QStringLiteral("walk: stopping");

// A run that opens the workspace (signing in on the first run), starts a chat
// on a template and stops the program at the point asked: "render" as soon
// as the preview shows (its pages still rendering), "sent" once the prompt
// is sent, "streaming" with the reply part-way, "edited" once the tool's edit
// is in the preview. Then the program's loop runs until the program ends it.
void stopMidTurn()
{
    const QString at = qEnvironmentVariable(kStopAt);
    Program program;
    ASSERT_TRUE(program.started()) << program.error().toStdString();
    EngineWindow& window = program.window();
    // As the program's main() has it.
    quillory::runner::StopSignals stopSignals([&window] { window.stop(); });
    ASSERT_TRUE(waitFor([&] { return window.isVisible(); })) << "no first frame";
    ASSERT_TRUE(waitFor([] { return one(QStringLiteral("workspace")) || one(QStringLiteral("AccessKeyField")); }));
    if (!one(QStringLiteral("workspace")))
        signIn();
    if (::testing::Test::HasFatalFailure())
        return;
    chooseTemplate();
    if (::testing::Test::HasFatalFailure())
        return;
    if (at != QLatin1String("render")) {
        const OpenedTemplate opened = awaitTemplateChat();
        if (::testing::Test::HasFatalFailure())
            return;
        sendPrompt();
        if (::testing::Test::HasFatalFailure())
            return;
        if (at == QLatin1String("streaming")) {
            ASSERT_TRUE(waitFor([] {
                const QString reply = agentTexts().join(QLatin1Char('\n'));
                return reply.contains(kReplyStart) && !reply.contains(kReplyEnd);
            })) << "never seen part-way";
        } else if (at == QLatin1String("edited")) {
            ASSERT_TRUE(waitFor([&] { return previewPages() == opened.pages + 1; })) << "the edit never came";
        } else {
            ASSERT_EQ(at, QStringLiteral("sent"));
        }
    }

    std::printf("%s\n", qPrintable(kStopping));
    std::fflush(stdout);
    const bool bySignal = qEnvironmentVariable(kStopBy) == QLatin1String("SIGTERM");
    // On the loop's first turn, as a signal or a click comes to the program.
    QTimer::singleShot(0, &window, [&window, bySignal] {
        if (bySignal)
            ::kill(::getpid(), SIGTERM);
        else
            window.close();
    });
    QTimer::singleShot(4 * EngineWindow::stopGraceMs, [] { QCoreApplication::exit(2); });
    EXPECT_EQ(QApplication::exec(), 0) << "the program did not end its loop";
    EXPECT_FALSE(window.isVisible());
}

// The program's folders, service and bus, given under names of their own:
// the tests' main() moves the usual ones to a temporary home of its own.
void takeProgramEnvironment()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString prefix = QString::fromLatin1(kSet);
    for (const QString& name : env.keys())
        if (name.startsWith(prefix))
            qputenv(name.mid(prefix.size()).toLatin1().constData(), env.value(name).toLocal8Bit());
    qunsetenv("APPDATA");
    qunsetenv("USERPROFILE");
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The texts of the files in a folder, one after the other.
QString filesOf(const QString& folder)
{
    QString all;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files))
        all += QString::fromUtf8(readAll(file.filePath())) + QLatin1Char('\n');
    return all;
}

// What a run printed, and how long it went on after it said it was stopping
// the program (-1: it never said so).
struct PhaseRun {
    QString output;
    qint64 msAfterStopping = -1;
};

// Runs this test again as a program of its own, in the given phase.
PhaseRun runPhase(const char* phase, const QProcessEnvironment& base)
{
    SCOPED_TRACE(phase);
    PhaseRun result;
    QProcessEnvironment env = base;
    env.insert(QString::fromLatin1(kPhase), QString::fromLatin1(phase));
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromLatin1(info->test_suite_name()),
                                                         QString::fromLatin1(info->name()))});
    [&] { ASSERT_TRUE(run.waitForStarted()); }();
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceStopping;
    while (run.state() != QProcess::NotRunning && clock.elapsed() < 4 * kLong) {
        run.waitForReadyRead(100);
        result.output += QString::fromLocal8Bit(run.readAll());
        if (!sinceStopping.isValid() && result.output.contains(kStopping))
            sinceStopping.start();
    }
    const bool ended = run.state() == QProcess::NotRunning || run.waitForFinished(1000);
    if (sinceStopping.isValid())
        result.msAfterStopping = sinceStopping.elapsed();
    if (!ended) {
        run.kill();
        run.waitForFinished();
    }
    result.output += QString::fromLocal8Bit(run.readAll());
    [&] {
        ASSERT_TRUE(ended) << "the run did not end:\n" << result.output.toStdString();
        EXPECT_TRUE(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0 &&
                    result.output.contains(QStringLiteral("[  PASSED  ] 1 test")))
            << result.output.toStdString();
        // Every frame ended with the program, and freed what it held.
        EXPECT_FALSE(result.output.contains(QStringLiteral("awaits suspended"))) << result.output.toStdString();
    }();
    return result;
}

// The program's world for a test that runs it: a keyring on a private bus,
// the demo service as scripts/run starts it, and the folders of the runs.
class ProgramWorld {
public:
    // Skips the test when no Secret Service can start here.
    void open()
    {
        QString why;
        if (!keyring_.start(&why))
            GTEST_SKIP() << "no Secret Service can be started here: " << why.toStdString();

        ASSERT_TRUE(home_.isValid());
        for (const char* sub : {"home", "config", "share", "cache", "state", "data", "run"})
            QDir(home_.path()).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(path(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        const QString key = randomKey();
        service_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        service_.start(QStringLiteral(QUILLORY_BINARY_DIR "/quillory-service-double"),
                       {QStringLiteral("--demo"), QStringLiteral(QUILLORY_SOURCE_DIR "/tests/support/demo/scenario.json"),
                        QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--key"), key});
        ASSERT_TRUE(service_.waitForStarted()) << "build quillory-service-double with the tests";
        static const QRegularExpression listening(QStringLiteral("listening on (\\S+)"));
        QString out;
        QRegularExpressionMatch m;
        while (!(m = listening.match(out)).hasMatch()) {
            ASSERT_TRUE(service_.waitForReadyRead(30000)) << "the demo service did not start: " << out.toStdString();
            out += QString::fromLocal8Bit(service_.readAllStandardOutput());
        }

        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env_.insert(QStringLiteral("QUILLORY_WALK_HOME"), home_.path());
        env_.insert(QStringLiteral("QUILLORY_WALK_KEY"), key);
        const std::pair<const char*, QString> programEnvironment[] = {
            {"HOME", path(QStringLiteral("home"))},
            {"XDG_CONFIG_HOME", path(QStringLiteral("config"))},
            {"XDG_DATA_HOME", path(QStringLiteral("share"))},
            {"XDG_CACHE_HOME", path(QStringLiteral("cache"))},
            {"XDG_STATE_HOME", path(QStringLiteral("state"))},
            {"XDG_RUNTIME_DIR", path(QStringLiteral("run"))},
            {"QUILLORY_DATA", path(QStringLiteral("data"))},
            {"QUILLORY_URL", m.captured(1)},
            {"DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(keyring_.address())},
        };
        for (const auto& [name, value] : programEnvironment)
            env_.insert(QString::fromLatin1(kSet) + QString::fromLatin1(name), value);
    }

    ~ProgramWorld()
    {
        if (service_.state() == QProcess::NotRunning)
            return;
        service_.terminate();
        if (!service_.waitForFinished(10000))
            service_.kill();
    }

    QString path(const QString& name) const { return home_.filePath(name); }
    const QProcessEnvironment& environment() const { return env_; }

private:
    quillory::testing::SecretServiceSession keyring_;
    QTemporaryDir home_;
    QProcess service_;
    QProcessEnvironment env_;
};

} // namespace

TEST(Walk, ANewUserSignsInDraftsWithTheAgentUndoesExportsAndFindsItAllAfterARestart)
{
    const QByteArray phase = qgetenv(kPhase);
    if (!phase.isEmpty())
        takeProgramEnvironment();
    if (phase == "first")
        return firstRun();
    if (phase == "again")
        return runAfterRestart();

    ProgramWorld world;
    world.open();
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
        return;
    const QProcessEnvironment& env = world.environment();

    runPhase("first", env);
    EXPECT_GT(QFileInfo(world.path(QStringLiteral("export/walk.pdf"))).size(), 0) << "the first run exported nothing";
    if (!::testing::Test::HasFatalFailure() && !::testing::Test::HasNonfatalFailure())
        runPhase("again", env);
}

TEST(Walk, ATermSignalOrTheCloseButtonMidTurnEndsTheProgramWithinSecondsWithTheWorkspaceSaved)
{
    if (qEnvironmentVariableIsSet(kPhase)) {
        takeProgramEnvironment();
        return stopMidTurn();
    }
    ProgramWorld world;
    world.open();
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
        return;

    struct Stop {
        const char* at;
        const char* by;
    };
    const Stop stops[] = {
        {"render", "close"},
        {"sent", "SIGTERM"},
        {"streaming", "SIGTERM"},
        {"edited", "SIGTERM"},
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(std::string(stop.at) + " by " + stop.by);
        // Each run on a data folder of its own, the key kept from the first.
        const QString data = world.path(QStringLiteral("data-") + QString::fromLatin1(stop.at));
        QProcessEnvironment env = world.environment();
        env.insert(QString::fromLatin1(kSet) + QStringLiteral("QUILLORY_DATA"), data);
        env.insert(QString::fromLatin1(kStopAt), QString::fromLatin1(stop.at));
        env.insert(QString::fromLatin1(kStopBy), QString::fromLatin1(stop.by));
        const PhaseRun run = runPhase("stop", env);
        if (::testing::Test::HasFatalFailure())
            return;
        EXPECT_GE(run.msAfterStopping, 0);
        // The time runs until this sanitized test program itself has ended
        // (its leak check included), which on a loaded machine takes some
        // seconds beyond the window's own 3 s grace; the line below tells
        // whether the program ended by agreement.
        EXPECT_LT(run.msAfterStopping, 20000) << "the program took that long to end";
        EXPECT_FALSE(run.output.contains(QStringLiteral("did not close within")))
            << "ended for good, not with the application's agreement\n" << run.output.toStdString();
        std::printf("%s: %lld ms\n", stop.at, run.msAfterStopping);

        // What the run reached is on disk: the chat in the index, its
        // document, the prompt once sent, the added page once edited.
        const QByteArray index = readAll(data + QStringLiteral("/workspace.json"));
        const QJsonArray threads = QJsonDocument::fromJson(index).object().value(QStringLiteral("threads")).toArray();
        EXPECT_TRUE(std::any_of(threads.begin(), threads.end(), [](const QJsonValue& t) {
            return t.toObject().value(QStringLiteral("title")).toString() == kTemplate;
        })) << index.toStdString();
        const QString chats = filesOf(data + QStringLiteral("/chats"));
        const QString documents = filesOf(data + QStringLiteral("/documents"));
        EXPECT_TRUE(documents.contains(QStringLiteral("\"pages\""))) << "no document saved";
        EXPECT_EQ(chats.contains(kPrompt), std::string(stop.at) != "render") << chats.toStdString();
        EXPECT_EQ(documents.contains(kAddedPage), std::string(stop.at) == "edited") << documents.toStdString();
    }
}
