#pragma once

#include "ui/chat/markdown/gap_column.h"
#include "ui/chat/markdown/markdown_parser.h"
#include "ui/chat/markdown/markdown_segments.h"
#include "ui/chat/markdown/segment_stream.h"
#include "ui/common/ancestor_watch.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

namespace quillory {

class AppLocalizations;
class TypingCaret;

// The text of one agent message, also while it streams: GitHub-flavoured
// markdown with citations and inline math, display formulas, code blocks
// and card blocks, one widget per segment, 10 apart between two text
// segments and 8 otherwise. While the reply streams a caret follows the last
// segment, the text is not selectable, and the message is laid out again at
// most once per frame: finished segments keep their widgets and only the
// open one is read and laid out again. A frame builds a few new segments at
// most, for a few milliseconds at most; a reply that streams faster than
// that is caught up over the next turns of the event loop (also once it has
// ended), so the loop never waits on a burst.
class AgentMarkdown : public QWidget {
    Q_OBJECT
public:
    static constexpr int frameMs = 16;
    // New segments one frame builds at most, and for how long it goes on
    // building them (a paragraph takes some tenths of a millisecond, more
    // on a loaded machine; the first one is always built).
    static constexpr int segmentsPerFrame = 8;
    static constexpr int buildBudgetMs = 3;
    static constexpr int textGap = 10;
    static constexpr int otherGap = 8;
    // A finished text of more new segments than this shows first those on
    // screen (at the end while it is not placed yet), the others standing by
    // an estimated height and built over the next turns of the loop, for
    // fillBudgetMs each, from the top down; what comes on screen meanwhile
    // is built at once.
    static constexpr int eagerSegments = 24;
    static constexpr int fillBudgetMs = 4;
    // Laid out at a new width, a reply of more segments than eagerSegments
    // measures those on screen at once and the others the same way, each
    // holding an estimated place meanwhile.

    explicit AgentMarkdown(QWidget* parent = nullptr);
    AgentMarkdown(const QString& text, bool streaming, QWidget* parent = nullptr);
    ~AgentMarkdown() override;

    // The texts it shows (the running set when none); builds anew.
    void setLocalizations(std::shared_ptr<const AppLocalizations> l10n);

    // A streaming text waits for the next frame; any other is shown at once,
    // except the end of a reply the frames had not caught up with.
    void setMarkdown(const QString& text, bool streaming);
    const QString& text() const { return text_; }
    bool isStreaming() const { return streaming_; }
    // Shows a waiting text now, every segment of it built.
    void flush();
    bool updatePending() const { return frame_.isActive(); }

    const MarkdownSegments& segments() const { return shown_; }
    int segmentCount() const { return int(widgets_.size()); }
    // The segment's widget; none while it waits to be built.
    QWidget* segmentWidget(int index) const { return widgets_.at(std::size_t(index)); }
    // Segments that wait for their widget.
    int pendingSegments() const;
    // Segments that wait to be measured at the width they have now.
    int heldSegments() const;
    TypingCaret* caret() const { return caret_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // The shown segments changed.
    void updated();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // budgeted: build at most segmentsPerFrame new segments and take up the
    // rest at the next turn.
    void apply(bool budgeted = false);
    // The steps of apply: the shown segments that changed get new widgets
    // (or theirs set anew), those that went lose theirs; the new ones are
    // built (or, lazy, given places); the texts and caret follow streaming.
    void replaceChanged(const MarkdownSegments& next);
    // Whether the new segments were given places only.
    bool addNew(const MarkdownSegments& next, bool budgeted);
    void followStreaming();
    void relayout();
    void placeChildren();
    void rebuildAll();
    QWidget* build(const MarkdownSegment& segment);
    bool reuse(QWidget* widget, const MarkdownSegment& before, const MarkdownSegment& now);
    bool cardClosed(const MarkdownSegment& segment) const;
    int gapAbove(std::size_t index) const;
    int estimateHeight(const MarkdownSegment& segment) const;
    // Builds the waiting segment at `index` in its place.
    void fillAt(std::size_t index);
    // Measures the held segment at `index` in its place.
    void measureAt(std::size_t index);
    // What a segment measured at `from` most likely takes at `to` (-1: it
    // is measured at once).
    int heldHeight(int index, int height, int from, int to) const;
    // Segments wait to be built or measured.
    bool waiting() const;
    // The work of building a segment, in milliseconds of an idle machine.
    static double buildWork(const MarkdownSegment& segment);
    // Gives what a segment built at `index` grew by beyond its place to the
    // places held below it.
    void passOn(std::size_t index, int grown);
    // Builds the waiting segments on screen; `budgetMs` > 0: and then those
    // nearest to it for that long.
    void fill(int budgetMs);
    // The steps of fill: the first and last segments on screen (at the end
    // while off screen); builds or measures those waiting in that range, or
    // nearest from the top within the budget (whether any was); places them
    // and takes up the rest at the next turn.
    std::pair<int, int> segmentsOnScreen(int w) const;
    bool fillRange(int first, int last);
    bool fillNearest(int budgetMs);
    void finishFill(bool built, int w, int budgetMs);
    // The part of the widget on screen, cut by every ancestor.
    QRect shownRect() const;


    std::shared_ptr<const AppLocalizations> l10n_;
    QString text_;
    bool streaming_ = false;
    bool shownStreaming_ = false;
    SegmentStream stream_;
    // The last text segment read: a table it ends with grows by its rows.
    MarkdownParser::Tail tail_;
    MarkdownSegments shown_;
    std::vector<QWidget*> widgets_;
    GapColumn column_;
    TypingCaret* caret_ = nullptr;
    QTimer frame_;
    QTimer fill_;
    int pending_ = 0;
    bool filling_ = false;
    // Milliseconds a unit of buildWork takes here, learnt while filling, and
    // the same for measuring a segment again, a share of that work.
    static constexpr double measureShare = 0.3;
    double msPerWork_ = 1.0;
    double msPerMeasure_ = 1.0;
    // The view around, watched while segments wait: what comes on screen is
    // built before it paints.
    AncestorWatch ancestors_{this, [this] { if (waiting()) fill(0); }, [this] { return waiting(); }};
};

} // namespace quillory
