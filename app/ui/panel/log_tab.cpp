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
#include "ui/common/keyed_list.h"
#include "ui/common/panel_toolbar.h"
#include "ui/common/theme_watch.h"
#include "ui/common/time_texts.h"
#include "ui/common/toolbar_button.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace quillory {

namespace {

constexpr int kAgentIconSize = 11;
constexpr int kChevronSize = 13;
constexpr int kTimeGap = 10;

ColorRole kindColor(const QString& kind)
{
    if (kind == u"request")
        return ColorRole::warning;
    if (kind == u"tool")
        return ColorRole::primary;
    if (kind == u"result")
        return ColorRole::success;
    if (kind == u"error")
        return ColorRole::danger;
    return ColorRole::faint;
}

bool sameEntry(const AgentLogEntry& a, const AgentLogEntry& b)
{
    return a.time == b.time && a.kind == b.kind && a.message == b.message && a.data == b.data;
}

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
        if (sameEntry(before[dropped], after[0]) && sameEntry(before[n - 1], after[kept - 1]))
            return dropped;
    }
    return n;
}

void setLabelColor(QLabel* label, ColorRole role)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colorOf(role));
    palette.setColor(QPalette::Text, colorOf(role));
    label->setPalette(palette);
}

QLabel* selectableLabel(const QFont& font)
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

struct RowItem {
    qint64 sequence;
    AgentLogEntry entry;
    bool expanded;
    friend bool operator==(const RowItem& a, const RowItem& b)
    {
        return a.sequence == b.sequence && a.expanded == b.expanded && sameEntry(a.entry, b.entry);
    }
};

} // namespace

// --- a row -----------------------------------------------------------------

LogRow::LogRow(Ptr<AppLocalizations> l10n, std::function<void()> onToggle, std::function<void()> onCopy, QWidget* parent)
    : QWidget(parent), l10n_(std::move(l10n)), onToggle_(std::move(onToggle))
{
    setObjectName(QStringLiteral("logRow"));
    // The small monospace print: the kind labels fit their column.
    const QFont mono = AppText::of().monoSmall.font();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 3, 12, 3);
    column->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->setSpacing(0);
    time_ = selectableLabel(mono);
    time_->setObjectName(QStringLiteral("logTime"));
    kind_ = selectableLabel(mono);
    kind_->setObjectName(QStringLiteral("logKind"));
    kind_->setFixedWidth(LogTab::kindColumn);
    message_ = selectableLabel(mono);
    message_->setObjectName(QStringLiteral("logMessage"));
    message_->setWordWrap(true);
    message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    chevron_ = new IconGlyph(icons::chevronRight, kChevronSize, ColorRole::muted);
    line->addWidget(time_, 0, Qt::AlignTop);
    line->addSpacing(kTimeGap);
    line->addWidget(kind_, 0, Qt::AlignTop);
    line->addWidget(message_, 1, Qt::AlignTop);
    line->addSpacing(6);
    line->addWidget(chevron_, 0, Qt::AlignTop);
    column->addLayout(line);

    auto* copy = new QPushButton(glyphIcon(icons::copy), QString());
    copy->setObjectName(QStringLiteral("logCopyDetails"));
    copy->setProperty("buttonKind", QStringLiteral("text"));
    copy->setCursor(Qt::PointingHandCursor);
    QObject::connect(copy, &QPushButton::clicked, copy, std::move(onCopy));
    auto* copyRow = new QHBoxLayout;
    copyRow->setContentsMargins(0, 0, 0, 0);
    // Under the message, past the time and the kind.
    copyRow->addSpacing(QFontMetrics(mono).horizontalAdvance(QStringLiteral("00:00:00")) + kTimeGap + LogTab::kindColumn - 8);
    copyRow->addWidget(copy);
    copyRow->addStretch(1);
    column->addLayout(copyRow);
    copy_ = copy;
    // The texts can be selected; a click on them that selects nothing still opens the row.
    for (QLabel* label : {time_, kind_, message_})
        label->installEventFilter(this);
}

bool LogRow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && hasData_) {
        auto* label = static_cast<QLabel*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && !label->hasSelectedText() && label->rect().contains(mouse->position().toPoint())) {
            // The same release may reach the row too: it opens the row once.
            filteredRelease_ = mouse->timestamp();
            auto toggle = onToggle_;
            QTimer::singleShot(0, this, [toggle] { toggle(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LogRow::setEntry(const AgentLogEntry& entry, bool expanded)
{
    hasData_ = entry.data.has_value();
    expanded_ = expanded && hasData_;
    time_->setText(clockSeconds(entry.time));
    setLabelColor(time_, ColorRole::faint);
    // The kind labels are Italian whatever the interface language.
    kind_->setText(ModelLabels(*l10n_).eventLabel(entry.kind));
    setLabelColor(kind_, kindColor(entry.kind));
    message_->setText(entry.message);
    setLabelColor(message_, ColorRole::text);
    chevron_->setVisible(hasData_);
    chevron_->setGlyph(expanded_ ? icons::chevronDown : icons::chevronRight);
    static_cast<QPushButton*>(copy_)->setText(l10n_->logCopyDetails());
    copy_->setVisible(expanded_);
    setCursor(hasData_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QString LogRow::message() const { return message_->text(); }
QString LogRow::kindLabel() const { return kind_->text(); }
QString LogRow::timeText() const { return time_->text(); }

void LogRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (filteredRelease_ && *filteredRelease_ == event->timestamp())
        return;
    if (hasData_ && event->button() == Qt::LeftButton && rect().contains(event->pos())) {
        auto toggle = onToggle_;
        toggle();
    }
}

// --- the tab ---------------------------------------------------------------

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
    QScrollArea* scroll = nullptr;
    QWidget* list = nullptr;
    QVBoxLayout* listLayout = nullptr;
    std::unique_ptr<KeyedList<RowItem, LogRow>> rows;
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
        const QScrollBar* bar = scroll->verticalScrollBar();
        const bool atEnd = !scroll->isVisible() || bar->maximum() - bar->value() < followMargin;
        reconcile();
        body->setCurrentWidget(log.isEmpty() ? static_cast<QWidget*>(empty) : scroll);
        // By the newest entry's sequence: a full log keeps its count.
        if (firstSequence + log.size() != lastBefore)
            followAfterFrame(atEnd);
    }

    void reconcile()
    {
        QList<RowItem> items;
        items.reserve(log.size());
        for (qsizetype i = 0; i < log.size(); ++i) {
            const qint64 sequence = firstSequence + i;
            items.push_back({sequence, log[i], open.contains(sequence)});
        }
        rows->reconcile(items);
    }

    void toggle(qint64 sequence)
    {
        if (!open.remove(sequence))
            open.insert(sequence);
        reconcile();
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
            if (!wanted || !scroll->isVisible())
                return;
            // The new rows' layout first, so that the range is the new one.
            list->layout()->activate();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QScrollBar* bar = scroll->verticalScrollBar();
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
    d->scroll = new QScrollArea;
    d->scroll->setObjectName(QStringLiteral("logList"));
    d->scroll->setFrameShape(QFrame::NoFrame);
    d->scroll->setWidgetResizable(true);
    d->scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->list = new QWidget;
    d->listLayout = new QVBoxLayout(d->list);
    d->listLayout->setContentsMargins(0, 6, 0, 6);
    d->listLayout->setSpacing(0);
    d->listLayout->addStretch(1);
    d->scroll->setWidget(d->list);
    d->body->addWidget(d->scroll);
    column->addWidget(bodyHost, 1);

    d->rows = std::make_unique<KeyedList<RowItem, LogRow>>(
        d->listLayout,
        KeyedList<RowItem, LogRow>::Hooks{
            .key = [](const RowItem& item) { return QString::number(item.sequence); },
            .create =
                [this](const RowItem& item) {
                    const qint64 sequence = item.sequence;
                    Impl* impl = d.get();
                    return new LogRow(impl->l10n, [impl, sequence] { impl->toggle(sequence); },
                                      [impl, sequence] {
                                          const qsizetype at = sequence - impl->firstSequence;
                                          if (at >= 0 && at < impl->log.size() && impl->log[at].data)
                                              QGuiApplication::clipboard()->setText(*impl->log[at].data);
                                      });
                },
            .update = [](LogRow* row, const RowItem& item) { row->setEntry(item.entry, item.expanded); },
        });

    d->clientWatch = Watch(container, agentClientProvider, [this](const std::shared_ptr<AgentClient>& client) {
        d->client = client;
        d->showClient();
    });
    d->sessionWatch = Watch(container, sessionProvider(d->threadId),
                            [this](const Ptr<SessionState>& session) { d->showSession(session); });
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
QScrollArea* LogTab::list() const { return d->scroll; }

QList<QWidget*> LogTab::rows() const
{
    QList<QWidget*> all;
    for (int i = 0; i < d->listLayout->count(); ++i)
        if (QWidget* w = d->listLayout->itemAt(i)->widget())
            all.push_back(w);
    return all;
}

QList<qint64> LogTab::expanded() const
{
    QList<qint64> all(d->open.begin(), d->open.end());
    std::sort(all.begin(), all.end());
    return all;
}

void LogTab::toggle(qint64 sequence) { d->toggle(sequence); }
qint64 LogTab::firstSequence() const { return d->firstSequence; }

} // namespace quillory
