#include "ui/panel/log_tab.h"

#include "core/theme/app_theme.h"
#include "features/agent/data/agent_client.h"
#include "features/agent/data/agent_client_provider.h"
#include "features/agent/session/agent_controller.h"
#include "features/agent/session/session_state.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"
#include "l10n/model_labels.h"
#include "ui/common/elided_label.h"
#include "ui/common/empty_state.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/icons.h"
#include "ui/common/panel_toolbar.h"
#include "ui/common/time_texts.h"
#include "ui/common/toolbar_button.h"
#include "ui/panel/log_list.h"
#include "ui/panel/log_row.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace quillory {

namespace {

constexpr int kAgentIconSize = 11;

// How many entries the session dropped from the front between two logs: the
// old log's tail is the new log's head. The whole old log when none match (a
// log that started again).
qint64 droppedBetween(const QList<AgentLogEntry>& before, const QList<AgentLogEntry>& after)
{
    const qsizetype n = before.size();
    for (qsizetype dropped = 0; dropped < n; ++dropped) {
        const qsizetype kept = n - dropped;
        if (kept > after.size())
            continue;
        if (LogList::sameEntry(before[dropped], after[0]) && LogList::sameEntry(before[n - 1], after[kept - 1]))
            return dropped;
    }
    return n;
}

} // namespace

struct LogTab::Impl {
    ProviderContainer& container;
    QString threadId;
    LogTab* self;
    Ptr<AppLocalizations> l10n;
    IconGlyph* agentIcon = nullptr;
    ElidedLabel* service = nullptr;
    ElidedLabel* count = nullptr;
    ToolbarButton* copy = nullptr;
    QStackedLayout* body = nullptr;
    EmptyState* empty = nullptr;
    LogList* list = nullptr;
    Ptr<SessionState> session;
    QList<AgentLogEntry> log;
    qint64 firstSequence = 0;
    QSet<qint64> open;
    Watch sessionWatch;
    Watch clientWatch;
    std::shared_ptr<AgentClient> client;
    QPointer<QTimer> followTimer;
    bool follow = false;

    void showClient()
    {
        const std::optional<QString> reason = client ? client->reason() : std::optional<QString>(QString());
        service->setText(ModelLabels(*l10n).agentBackend(reason, client ? client->displayName() : QString()));
    }

    void showSession(const Ptr<SessionState>& next)
    {
        const QList<AgentLogEntry> before = log;
        const qint64 lastBefore = firstSequence + before.size();
        session = next;
        log = next ? next->log : QList<AgentLogEntry>();
        if (!before.isEmpty())
            firstSequence += droppedBetween(before, log);
        // Open marks of entries that are gone go with them.
        for (auto it = open.begin(); it != open.end();)
            it = *it < firstSequence ? open.erase(it) : std::next(it);

        const AgentPhase phase = next ? next->phase : AgentPhase::idle;
        agentIcon->setTint(isBusy(phase) ? ColorRole::primary : ColorRole::success);
        const QString phaseText = ModelLabels(*l10n).phaseLabel(phaseName(phase));
        count->setText(phaseText + QStringLiteral(" · ") + l10n->logEventCount(int(log.size())));
        copy->setProps({.icon = icons::copy,
                        .tooltip = l10n->logCopy(),
                        .onPressed = log.isEmpty() ? std::function<void()>()
                                                   : std::function<void()>([this] {
                                                         QGuiApplication::clipboard()->setText(copyText(log));
                                                     })});
        // Whether the user is at the end is read before the new rows make
        // the list longer: a burst of entries must not leave them behind.
        // A list behind another tab keeps its place, so a user who left it
        // reading an early entry finds that entry again; one never shown
        // has no range yet and follows its end.
        const QScrollBar* bar = list->verticalScrollBar();
        const bool atEnd = bar->maximum() - bar->value() < followMargin;
        QWidget* shown = log.isEmpty() ? static_cast<QWidget*>(empty) : list;
        if (body->currentWidget() != shown) {
            // At the body's size before it shows: the rows are measured
            // once, at the width they are shown at.
            shown->setGeometry(body->geometry().isValid() ? body->geometry() : body->parentWidget()->rect());
            body->setCurrentWidget(shown);
        }
        list->setEntries(log, firstSequence, open);
        // By the newest entry's sequence: a full log keeps its count.
        if (firstSequence + log.size() != lastBefore)
            followAfterFrame(atEnd);
    }

    void toggle(qint64 sequence)
    {
        if (!open.remove(sequence))
            open.insert(sequence);
        list->setEntries(log, firstSequence, open);
    }

    void copyData(qint64 sequence)
    {
        const qsizetype at = sequence - firstSequence;
        if (at >= 0 && at < log.size() && log[at].data)
            QGuiApplication::clipboard()->setText(*log[at].data);
    }

    // After the frame that shows the new entries: to the end when the user
    // was near it.
    void followAfterFrame(bool atEnd)
    {
        follow = follow || atEnd;
        if (followTimer)
            return;
        followTimer = new QTimer(self);
        followTimer->setSingleShot(true);
        QObject::connect(followTimer, &QTimer::timeout, self, [this] {
            followTimer->deleteLater();
            const bool wanted = std::exchange(follow, false);
            if (!wanted)
                return;
            // Not on screen yet (a window still hidden at a start): when it shows.
            if (!list->isVisible()) {
                follow = true;
                return;
            }
            QScrollBar* bar = list->verticalScrollBar();
            bar->setValue(bar->maximum());
        });
        followTimer->start(0);
    }
};

LogTab::LogTab(ProviderContainer& container, QString threadId, QWidget* parent)
    : QWidget(parent), d(new Impl{.container = container, .threadId = std::move(threadId), .self = this})
{
    setObjectName(QStringLiteral("LogTab"));
    d->l10n = container.read(l10nProvider);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toolbar = new PanelToolbar;
    toolbar->setObjectName(QStringLiteral("logToolbar"));
    d->agentIcon = new IconGlyph(icons::circleDot, kAgentIconSize, ColorRole::success);
    d->agentIcon->setObjectName(QStringLiteral("logAgentIcon"));
    toolbar->addWidget(d->agentIcon);
    toolbar->addSpacing(8);
    d->service = new ElidedLabel({}, TextTheme::of().labelMedium.font());
    d->service->setObjectName(QStringLiteral("logService"));
    toolbar->addWidget(d->service);
    toolbar->addSpacing(8);
    d->count = new ElidedLabel({}, TextTheme::of().labelSmall.font());
    d->count->setObjectName(QStringLiteral("logCount"));
    d->count->setTint(ColorRole::faint);
    toolbar->addWidget(d->count);
    toolbar->addStretch();
    d->copy = new ToolbarButton({.icon = icons::copy, .tooltip = d->l10n->logCopy()});
    d->copy->setObjectName(QStringLiteral("logCopy"));
    toolbar->addWidget(d->copy);
    column->addWidget(toolbar);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    column->addWidget(line);

    auto* bodyHost = new QWidget;
    d->body = new QStackedLayout(bodyHost);
    d->empty = new EmptyState(
        {.icon = icons::terminal, .title = d->l10n->logEmptyTitle(), .message = d->l10n->logEmptyMessage()});
    d->empty->setObjectName(QStringLiteral("logEmpty"));
    d->body->addWidget(d->empty);
    Impl* impl = d.get();
    d->list = new LogList(d->l10n, {.toggle = [impl](qint64 sequence) { impl->toggle(sequence); },
                                    .copy = [impl](qint64 sequence) { impl->copyData(sequence); }});
    d->body->addWidget(d->list);
    column->addWidget(bodyHost, 1);

    d->clientWatch = Watch(container, agentClientProvider, [this](const std::shared_ptr<AgentClient>& client) {
        d->client = client;
        d->showClient();
    });
    d->sessionWatch = Watch(container, sessionProvider(d->threadId),
                            [this](const Ptr<SessionState>& session) { d->showSession(session); });
}

void LogTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The end it was to follow while it was not on screen.
    if (d->follow)
        d->followAfterFrame(true);
}

LogTab::~LogTab()
{
    d->sessionWatch.reset();
    d->clientWatch.reset();
}

QString LogTab::copyText(const QList<AgentLogEntry>& log)
{
    QStringList lines;
    for (const AgentLogEntry& entry : log) {
        // The clock time, ":" and two digits of seconds.
        QString line = clockSeconds(entry.time) + QLatin1Char(' ') + entry.kind + QLatin1Char(' ') + entry.message;
        if (entry.data)
            line += QLatin1Char('\n') + *entry.data;
        lines.push_back(line);
    }
    return lines.join(QLatin1Char('\n'));
}

QString LogTab::serviceText() const { return d->service->text(); }
QString LogTab::countText() const { return d->count->text(); }
QColor LogTab::agentIconColor() const { return d->agentIcon->tint().resolve(); }
ToolbarButton* LogTab::copyButton() const { return d->copy; }
QWidget* LogTab::emptyState() const { return d->log.isEmpty() ? d->empty : nullptr; }
LogList* LogTab::list() const { return d->list; }
QList<LogRow*> LogTab::rows() const { return d->list->liveRows(); }
LogRow* LogTab::rowFor(qint64 sequence) const { return d->list->rowFor(sequence); }

QList<qint64> LogTab::expanded() const
{
    QList<qint64> all(d->open.begin(), d->open.end());
    std::sort(all.begin(), all.end());
    return all;
}

void LogTab::toggle(qint64 sequence) { d->toggle(sequence); }
qint64 LogTab::firstSequence() const { return d->firstSequence; }

} // namespace quillory
