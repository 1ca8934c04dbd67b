#pragma once

// A thread's transcript as a lazy list: widgets only for the messages on
// screen and a margin above and below, the other messages by their height
// alone (measured ones cached by message id and width, the rest estimated).
// While the user is at the bottom the bottom stays in view as replies
// stream and cards arrive; once the user scrolls up the list stays still
// under them. A replaced message is shown again in place by its id.
//
// The column is centred and at most 760 px wide, inset 16 px left and right
// and 12 px top and bottom; a card takes the column's full width.

#include "core/state/provider_container.h"
#include "features/agent/chat/chat_message.h"
#include "ui/common/lazy_column.h"
#include "ui/common/lazy_scroll_area.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace quillory {

class AppLocalizations;
class ChatTranscript;
class LiveRegion;
class TranscriptRow;

class TranscriptView : public LazyScrollArea {
    Q_OBJECT
public:
    static constexpr int maxWidth = 760;
    static constexpr int sideInset = 16;
    static constexpr int topInset = 12;
    static constexpr int bottomInset = 12;
    // Built beyond the viewport's edges, above and below.
    static constexpr int margin = 600;
    // How long one pass may spend building rows of that margin.
    static constexpr int marginBuildMs = 6;
    // Within this distance of the bottom the list counts as at the bottom.
    static constexpr int bottomSlack = 4;

    TranscriptView(ProviderContainer& container, std::shared_ptr<ChatTranscript> transcript, QString threadId,
                   QWidget* parent = nullptr);
    ~TranscriptView() override;

    const QString& threadId() const { return threadId_; }
    // Messages shown (those ConversationPresentation lets through).
    int rowCount() const { return column_.rowCount(); }
    // Rows that have widgets now.
    int liveRows() const { return column_.liveCount(); }
    // The row widget of a message id, when it has one.
    TranscriptRow* rowFor(const QString& id) const;
    // The ids of the rows shown, in order.
    QStringList rowIds() const;
    // The rows that have widgets now, in order.
    std::vector<TranscriptRow*> liveRowsInOrder() const;
    // Whether the list follows the bottom.
    bool followsBottom() const { return follow_; }
    // The column's width for the viewport's width.
    int columnWidth() const;
    int contentHeight() const;
    int scrollY() const;
    // Heights measured at the current width.
    int measuredRows() const;

    void scrollToBottom();
    // Lays out now what is waiting for the next turn of the event loop.
    void flushLayout();
    bool layoutPending() const { return layoutTimer_.isActive(); }

protected:
    void relayout() override { layoutNow(); }
    void userScrolled(int dx, int dy) override;

public:
    // What a reply that ended is announced by: its first sentence.
    static QString firstSentenceOf(const QString& markdown);
    LiveRegion* announcer() const { return announcer_; }

private:
    void followReply(const ChatMessage& message);

    struct CachedHeight {
        int width = 0;
        int height = 0;
    };
    // The message at the top of the view, how far into it the view starts
    // and how high it was then.
    using Reading = LazyColumn::Anchor;

    void rebuildRows();
    void onAdded(int index);
    void onReplaced(int index);
    void onReset();
    void onPrepended(int count);
    void onDisposed();
    void scheduleLayout();
    void layoutNow();
    void showStale();
    int estimate(const ChatMessage& message, int width) const;
    const ChatMessage& messageAt(int row) const;
    TranscriptRow* ensureWidget(int row);
    // The row's widget, measured at the width unless it is already.
    void buildRow(int row, int width);
    // Heights for a new width: measured ones from the cache, estimates for the rest.
    void reflow(int width);
    // The scroll position that keeps what stays still: the bottom, or the
    // message being read.
    int keptScroll(int current, int viewHeight) const;
    void place(const LazyColumn::Window& window);
    // Takes the message at a scroll position as the one being read.
    void readAt(int scroll);
    QString keyOf(const ChatMessage& message, int index) const;

    ProviderContainer& container_;
    std::shared_ptr<ChatTranscript> transcript_;
    QString threadId_;
    std::shared_ptr<const AppLocalizations> l10n_;
    // The messages shown, keyed by id; indices_ holds each row's place in
    // the transcript.
    LazyColumn column_;
    std::vector<int> indices_;
    QHash<QString, CachedHeight> cache_;
    // Live rows whose streaming message grew since they last showed it: shown
    // once at the next layout pass, however many pieces came in meanwhile.
    QSet<QString> stale_;
    // Replies seen streaming, announced when they end.
    QSet<QString> streamingReplies_;
    LiveRegion* announcer_ = nullptr;
    QTimer layoutTimer_;
    int laidWidth_ = -1;
    std::optional<Reading> reading_;
    bool follow_ = true;
};

} // namespace quillory
