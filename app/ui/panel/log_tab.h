#pragma once

// The diagnostics tab of a thread: the agent session's activity log with
// the time of each entry, entries with technical details that open to copy
// them, the whole log copied as text, and the list following new entries
// while the user is at its end. The session keeps only the newest entries;
// rows, open entries and following go by each entry's place in the whole
// run of the log (its sequence), so trimming the oldest moves nothing.

#include "core/state/provider_container.h"

#include <QList>
#include <QWidget>

#include <memory>

namespace quillory {

struct AgentLogEntry;
class LogList;
class LogRow;
class ToolbarButton;

class LogTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int followMargin = 120;

    LogTab(ProviderContainer& container, QString threadId, QWidget* parent = nullptr);
    ~LogTab() override;

    // The whole log as text: one line per entry, its data on the lines after.
    static QString copyText(const QList<AgentLogEntry>& log);

    QString serviceText() const;
    QString countText() const;
    QColor agentIconColor() const;
    ToolbarButton* copyButton() const;
    QWidget* emptyState() const;
    LogList* list() const;
    // The rows built now (those on screen and near it), oldest first.
    QList<LogRow*> rows() const;
    // The row of the entry with this sequence, when it is built.
    LogRow* rowFor(qint64 sequence) const;
    // The sequences of the open entries.
    QList<qint64> expanded() const;
    // Opens or closes the row of the entry with this sequence.
    void toggle(qint64 sequence);
    // The sequence of the oldest entry on show.
    qint64 firstSequence() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace quillory
