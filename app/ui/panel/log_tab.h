#pragma once

// The diagnostics tab of a thread: the agent session's activity log with
// the time of each entry, entries with technical details that open to copy
// them, the whole log copied as text, and the list following new entries
// while the user is at its end. The session keeps only the newest entries;
// rows, open entries and following go by each entry's place in the whole
// run of the log (its sequence), so trimming the oldest moves nothing.

#include "core/state/provider_container.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QScrollArea;

namespace quillory {

class AppLocalizations;
struct AgentLogEntry;
class IconGlyph;
class ToolbarButton;

class LogTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int followMargin = 120;
    static constexpr int kindColumn = 78;

    LogTab(ProviderContainer& container, QString threadId, QWidget* parent = nullptr);
    ~LogTab() override;

    // The whole log as text: one line per entry, its data on the lines after.
    static QString copyText(const QList<AgentLogEntry>& log);

    QString serviceText() const;
    QString countText() const;
    QColor agentIconColor() const;
    ToolbarButton* copyButton() const;
    QWidget* emptyState() const;
    QScrollArea* list() const;
    // The rows on show, oldest first.
    QList<QWidget*> rows() const;
    // The sequences of the open entries.
    QList<qint64> expanded() const;
    // Opens or closes the row of the entry with this sequence.
    void toggle(qint64 sequence);
    // The sequence of the oldest entry on show.
    qint64 firstSequence() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// One row: the time, the kind's label in its colour, the message, and for
// an entry with data a chevron and, while open, the button that copies it.
class LogRow : public QWidget {
    Q_OBJECT
public:
    LogRow(Ptr<AppLocalizations> l10n, std::function<void()> onToggle, std::function<void()> onCopy, QWidget* parent = nullptr);
    void setEntry(const AgentLogEntry& entry, bool expanded);
    bool hasData() const { return hasData_; }
    bool isExpanded() const { return expanded_; }
    QWidget* copyDetails() const { return copy_; }
    QString message() const;
    QString kindLabel() const;
    QString timeText() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* time_;
    QLabel* kind_;
    QLabel* message_;
    IconGlyph* chevron_;
    QWidget* copy_;
    Ptr<AppLocalizations> l10n_;
    std::function<void()> onToggle_;
    bool hasData_ = false;
    bool expanded_ = false;
    std::optional<quint64> filteredRelease_;
};

} // namespace quillory
