#include "ui/panel/log_tab.h"

#include "features/agent/session/agent_controller.h"
#include "features/agent/session/session_state.h"
#include "panel_fixture.h"
#include "ui/common/color_role.h"
#include "ui/common/toolbar_button.h"

#include <QClipboard>
#include <QPushButton>
#include <QGuiApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace quillory::testing {
namespace {

AgentLogEntry entry(int second, QString kind, QString message, std::optional<QString> data = std::nullopt)
{
    return {DateTime::fromQDateTime(QDateTime(QDate(2025, 3, 12), QTime(9, 5, second))), std::move(kind),
            std::move(message), std::move(data)};
}

class Log : public PanelFixture {
protected:
    void open(QSize size = QSize(480, 400))
    {
        begin();
        tab = showView(new LogTab(*container, QStringLiteral("ta")), size);
    }
    void setLog(QList<AgentLogEntry> log)
    {
        container->notifier(agentProvider)->updateSession(QStringLiteral("ta"), [log](const SessionState& s) {
            return s.copyWith({.log = log});
        });
    }
    // Adds entries as the session does: the newest 500 kept.
    void append(int count)
    {
        auto log = container->read(sessionProvider(QStringLiteral("ta")))->log;
        for (int i = 0; i < count; ++i) {
            log.push_back(entry(next_ % 60, QStringLiteral("status"), QStringLiteral("Passo %1").arg(next_), QStringLiteral("{}")));
            ++next_;
        }
        while (log.size() > 500)
            log.removeFirst();
        setLog(log);
    }
    QScrollBar* bar() { return tab->list()->verticalScrollBar(); }
    void settle()
    {
        QCoreApplication::processEvents();
        QTest::qWait(1);
        QCoreApplication::processEvents();
    }
    LogRow* row(int i) { return qobject_cast<LogRow*>(tab->rows().at(i)); }

    LogTab* tab = nullptr;
    int next_ = 0;
};

TEST_F(Log, EmptyLogCountsAndCopyDisabled)
{
    open();
    EXPECT_TRUE(tab->emptyState() && tab->emptyState()->isVisible());
    EXPECT_EQ(tab->countText(), QStringLiteral("Pronto · 0 eventi"));
    EXPECT_FALSE(tab->copyButton()->isEnabled());
    EXPECT_EQ(tab->agentIconColor(), colorOf(ColorRole::success));

    setLog({entry(7, QStringLiteral("request"), QStringLiteral("Richiesta inviata"))});
    EXPECT_EQ(tab->countText(), QStringLiteral("Pronto · 1 evento"));
    EXPECT_TRUE(tab->copyButton()->isEnabled());
    EXPECT_FALSE(tab->emptyState());
}

TEST_F(Log, RowsCopyAndDetails)
{
    open();
    setLog({entry(7, QStringLiteral("tool"), QStringLiteral("add_page"), QStringLiteral("{\n  \"page\": 2\n}")),
            entry(9, QStringLiteral("done"), QStringLiteral("Fine")), entry(9, QStringLiteral("weird"), QStringLiteral("?"))});
    ASSERT_EQ(tab->rows().size(), 3);
    EXPECT_EQ(row(0)->timeText(), QStringLiteral("09:05:07"));
    EXPECT_EQ(row(0)->kindLabel(), QStringLiteral("Operazione"));
    EXPECT_EQ(row(1)->kindLabel(), QStringLiteral("Conclusione"));
    EXPECT_EQ(row(2)->kindLabel(), QStringLiteral("Evento"));

    QTest::mouseClick(tab->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("09:05:07 tool add_page\n{\n  \"page\": 2\n}\n09:05:09 done Fine\n09:05:09 weird ?"));

    // A row without data does nothing; one with data opens and offers its details.
    EXPECT_FALSE(row(1)->hasData());
    QTest::mouseClick(row(1), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    EXPECT_TRUE(tab->expanded().isEmpty());
    EXPECT_FALSE(row(0)->copyDetails()->isVisible());
    QTest::mouseClick(row(0), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    EXPECT_EQ(tab->expanded(), QList<qint64>{0});
    ASSERT_TRUE(row(0)->copyDetails()->isVisible());
    EXPECT_EQ(static_cast<QPushButton*>(row(0)->copyDetails())->text(), QStringLiteral("Copia i dettagli tecnici"));
    static_cast<QPushButton*>(row(0)->copyDetails())->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("{\n  \"page\": 2\n}"));
}

TEST_F(Log, FollowsNewEntriesOnlyNearTheEnd)
{
    open();
    append(60);
    settle();
    EXPECT_EQ(bar()->value(), bar()->maximum()) << "the first entries arrive at the end";
    ASSERT_GT(bar()->maximum(), 300);

    bar()->setValue(0);
    append(1);
    settle();
    EXPECT_EQ(bar()->value(), 0) << "reading the top: the list stays";

    bar()->setValue(bar()->maximum() - LogTab::followMargin + 20);
    append(1);
    settle();
    EXPECT_EQ(bar()->value(), bar()->maximum());
}

TEST_F(Log, AFullLogKeepsFollowingAndOpenEntriesStayWithTheirEntries)
{
    open();
    append(500);
    settle();
    // Open the newest-but-one entry, by its sequence.
    const qint64 opened = 498;
    tab->toggle(opened);
    ASSERT_TRUE(row(498)->isExpanded());

    // The log is full: a new entry drops the oldest and the count stays 500.
    append(1);
    settle();
    ASSERT_EQ(tab->rows().size(), 500);
    EXPECT_EQ(tab->firstSequence(), 1);
    EXPECT_TRUE(row(497)->isExpanded()) << "the mark moved with its entry";
    EXPECT_FALSE(row(498)->isExpanded());
    EXPECT_EQ(row(499)->message(), QStringLiteral("Passo 500"));
    EXPECT_EQ(bar()->value(), bar()->maximum()) << "still following at the end";

    // The opened entry leaves the log after enough new ones, and its mark with it.
    append(498);
    settle();
    EXPECT_TRUE(tab->expanded().isEmpty());
}

} // namespace
} // namespace quillory::testing
