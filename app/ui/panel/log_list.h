#pragma once

// The rows of the log tab as a lazy list: every row's height is known (each
// row measured once per width, its message broken into lines by counting),
// but widgets exist only for the rows on screen and a margin above and
// below. A new entry measures that one entry; scrolling builds the rows it
// reaches, and rows that leave are kept for reuse.

#include "core/state/provider_container.h"
#include "features/agent/session/session_state.h"
#include "ui/common/lazy_column.h"
#include "ui/panel/log_row.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>
#include <vector>

namespace quillory {

class AppLocalizations;
class LogTextLayout;

class LogList : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int topInset = 6;
    static constexpr int bottomInset = 6;
    // Rows built beyond the viewport's edges, above and below.
    static constexpr int margin = 200;

    struct Hooks {
        std::function<void(qint64 sequence)> toggle;
        std::function<void(qint64 sequence)> copy;
    };

    LogList(Ptr<AppLocalizations> l10n, Hooks hooks, QWidget* parent = nullptr);
    ~LogList() override;

    // Whether two values are the same entry of the log.
    static bool sameEntry(const AgentLogEntry& a, const AgentLogEntry& b);

    // The entries to show, oldest first: the log, the sequence of its first
    // entry and the sequences of the open entries.
    void setEntries(const QList<AgentLogEntry>& log, qint64 firstSequence, const QSet<qint64>& open);

    int rowCount() const { return int(items_.size()); }
    int contentHeight() const;
    // The rows that have widgets now, top to bottom.
    QList<LogRow*> liveRows() const;
    // The row of the entry with this sequence, when it has a widget.
    LogRow* rowFor(qint64 sequence) const;
    // Brings the row of the entry with this sequence on screen and returns it.
    LogRow* revealRow(qint64 sequence);
    // How many times a row was measured since the list was made.
    int measurements() const { return measurements_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Item {
        qint64 sequence = 0;
        AgentLogEntry entry;
        bool expanded = false;
        std::shared_ptr<LogTextLayout> message;
        // Lines of the message before any wrapping.
        int lines = 1;
        int height = 0;
        int measuredWidth = -1;
        bool measuredExpanded = false;
    };
    struct Live {
        LogRow* row = nullptr;
        const LogTextLayout* message = nullptr;
        bool expanded = false;
    };

    int rowWidth(bool withBar) const;
    void measure();
    void measureAt(int width);
    void place();
    LogRow* takeRow();
    int rowPosition(int row, int offset) const;

    Ptr<AppLocalizations> l10n_;
    Hooks hooks_;
    LogRow::Metrics metrics_;
    std::vector<Item> items_;
    LazyColumn column_;
    // The rows with widgets, by sequence. Not the column's: a row that
    // leaves is recycled, and which one comes back first follows this set.
    QHash<qint64, Live> live_;
    std::vector<LogRow*> spare_;
    // The rows' width, and the viewport's when they were last measured.
    int laidWidth_ = -1;
    int viewportWidth_ = -1;
    int measurements_ = 0;
    bool sized_ = false;
    bool keepingPlace_ = false;
};

} // namespace quillory
