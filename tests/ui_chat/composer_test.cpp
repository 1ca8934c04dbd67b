#include "chat_fixture.h"

#include "features/workspace/viewer/viewer_notifier.h"
#include "features/workspace/workspace_notifier.h"
#include "ui/chat/composer/activity_line.h"
#include "ui/chat/composer/attachment_chip.h"
#include "ui/chat/choice_menu.h"
#include "ui/chat/composer/composer.h"
#include "ui/chat/composer/document_picker.h"
#include "ui/chat/composer/send_button.h"
#include "ui/common/elapsed_time.h"
#include "ui/common/toolbar_button.h"

#include <QScrollBar>

namespace quillory {
namespace {

using testing::ChatFixture;

class ComposerTest : public ChatFixture {
protected:
    Composer* composerFor(const QString& key, std::optional<QString> documentId = std::nullopt,
                          QString projectId = QStringLiteral("p1"))
    {
        return show(new Composer(*container, {.key = key,
                                              .onSend = [this](const QString& text) {
                                                  sent << text;
                                                  return accept;
                                              },
                                              .documentId = documentId,
                                              .projectId = projectId,
                                              .onDocument = [this](std::optional<QString> id) {
                                                  chosen << id.value_or(QStringLiteral("none"));
                                              }}));
    }
    void setSession(const QString& key, SessionState::Change change)
    {
        controller().updateSession(key, [&](const SessionState& s) { return s.copyWith(change); });
        settle();
    }
    static AgentAttachment attachment(const QString& name, const QString& mime, AttachmentStatus status)
    {
        AgentAttachment a(name, mime, "x");
        return status == AttachmentStatus::local ? a : a.withStatus(status);
    }

    QStringList sent;
    QStringList chosen;
    bool accept = true;
};

TEST_F(ComposerTest, ActivityLineShowsThePhaseMarkTextsAndElapsedTimeAndFoldsWhenIdle)
{
    Composer* composer = composerFor(QStringLiteral("ta"));
    ActivityLine* line = composer->activity();
    EXPECT_EQ(line->height(), 0) << "idle: an empty line";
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
        setSession(QStringLiteral("ta"), {.phase = c.phase, .activity = c.activity, .activityDetail = c.detail,
                                          .startedAt = DateTime::now().addMillis(-65000)});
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
                const QRect inLine(w->mapTo(line, QPoint(0, 0)), w->size());
                EXPECT_TRUE(line->rect().contains(inLine)) << w->objectName().toStdString();
            }
    }
    setSession(QStringLiteral("ta"), {.phase = AgentPhase::idle, .activity = noText()});
    ASSERT_TRUE(testing::waitUntil([&] { return line->height() == 0; }));
    EXPECT_FALSE(line->elapsed()->isTicking());
}

} // namespace
} // namespace quillory
