#include "ui/chat/transcript/transcript_view.h"

#include "features/agent/chat/chat_transcript.h"
#include "features/agent/chat/conversation_presentation.h"
#include "l10n/l10n_provider.h"
#include "ui/chat/markdown/markdown_parser.h"
#include "ui/chat/transcript/transcript_row.h"
#include "ui/chat/transcript/user_message.h"
#include "ui/common/live_region.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QRegularExpression>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillory {

namespace {

// Rough metrics of the reading style, for rows that were never measured.
constexpr double averageCharWidth = 7.2;
constexpr double lineHeight = 22.5;
constexpr int actionsRow = 26;
constexpr int cardEstimate = 140;

} // namespace

TranscriptView::TranscriptView(ProviderContainer& container, std::shared_ptr<ChatTranscript> transcript,
                               QString threadId, QWidget* parent)
    : QAbstractScrollArea(parent), container_(container), transcript_(std::move(transcript)),
      threadId_(std::move(threadId)), l10n_(container.read(l10nProvider))
{
    setObjectName(QStringLiteral("Transcript"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);

    layoutTimer_.setSingleShot(true);
    layoutTimer_.setInterval(0);
    connect(&layoutTimer_, &QTimer::timeout, this, &TranscriptView::layoutNow);

    ChatTranscript* t = transcript_.get();
    connect(t, &ChatTranscript::messageAdded, this, &TranscriptView::onAdded);
    connect(t, &ChatTranscript::messageReplaced, this, &TranscriptView::onReplaced);
    connect(t, &ChatTranscript::reset, this, &TranscriptView::onReset);
    connect(t, &ChatTranscript::prepended, this, &TranscriptView::onPrepended);
    connect(t, &ChatTranscript::disposed, this, &TranscriptView::onDisposed);
    announcer_ = new LiveRegion(LiveRegion::Politeness::polite, this);
    announcer_->setObjectName(QStringLiteral("TranscriptAnnouncer"));
    rebuildRows();
}

TranscriptView::~TranscriptView() = default;

QString TranscriptView::keyOf(const ChatMessage& message, int index) const
{
    QString key = message.id();
    if (key.isEmpty() || rowOf_.contains(key))
        key = QStringLiteral("#%1").arg(index);
    return key;
}

void TranscriptView::rebuildRows()
{
    const int width = columnWidth();
    rows_.clear();
    rowOf_.clear();
    const std::vector<ChatMessage>& messages = transcript_->messages();
    rows_.reserve(messages.size());
    for (int i = 0; i < int(messages.size()); ++i) {
        const ChatMessage& m = messages[std::size_t(i)];
        if (!ConversationPresentation::visible(m))
            continue;
        Row row;
        row.key = keyOf(m, i);
        row.index = i;
        const auto cached = cache_.constFind(row.key);
        if (cached != cache_.cend() && cached->width == width) {
            row.height = cached->height;
            row.measured = true;
        } else {
            row.height = estimate(m, width);
        }
        rowOf_.insert(row.key, int(rows_.size()));
        rows_.push_back(std::move(row));
    }
    // Widgets and heights of messages that are gone go with them.
    for (auto it = live_.begin(); it != live_.end();) {
        if (!rowOf_.contains(it.key())) {
            if (TranscriptRow* w = it.value().data()) {
                w->hide();
                w->deleteLater();
            }
            it = live_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = cache_.begin(); it != cache_.end();)
        it = rowOf_.contains(it.key()) ? std::next(it) : cache_.erase(it);
    laidWidth_ = width;
    tops_.assign(rows_.size() + 1, 0);
    updateTops(0);
    dirtyFrom_ = 0;
    scheduleLayout();
}

QString TranscriptView::firstSentenceOf(const QString& markdown)
{
    // The first paragraph's words (a heading where there is none), to its
    // first full stop; a long one is cut.
    QString words;
    for (const MarkdownBlock& block : MarkdownParser::parse(markdown)) {
        if (block.kind != MarkdownBlock::Kind::paragraph && block.kind != MarkdownBlock::Kind::heading)
            continue;
        const QString text = block.inlines.plainText().simplified();
        if (text.isEmpty())
            continue;
        if (words.isEmpty() || block.kind == MarkdownBlock::Kind::paragraph)
            words = text;
        if (block.kind == MarkdownBlock::Kind::paragraph)
            break;
    }
    static const QRegularExpression end(QStringLiteral("[.!?…](\\s|$)"));
    if (const QRegularExpressionMatch m = end.match(words); m.hasMatch())
        words = words.left(m.capturedStart() + 1);
    constexpr int longest = 200;
    if (words.size() > longest)
        words = words.left(longest - 1).trimmed() + QChar(0x2026);
    return words;
}

void TranscriptView::followReply(const ChatMessage& m)
{
    const QString id = m.id();
    if (id.isEmpty() || m.author.isUser() || m.isCard())
        return;
    if (m.isStreaming()) {
        streamingReplies_.insert(id);
        return;
    }
    // Said once the reply has ended, not at each piece that streamed in.
    if (streamingReplies_.remove(id))
        announcer_->announce(l10n_->replyFinished(firstSentenceOf(m.text)));
}

void TranscriptView::onAdded(int index)
{
    const std::vector<ChatMessage>& messages = transcript_->messages();
    if (index >= 0 && index < int(messages.size()))
        followReply(messages[std::size_t(index)]);
    if (index != int(messages.size()) - 1 || (!rows_.empty() && rows_.back().index >= index)) {
        rebuildRows();
        return;
    }
    const ChatMessage& m = messages[std::size_t(index)];
    if (!ConversationPresentation::visible(m))
        return;
    Row row;
    row.key = keyOf(m, index);
    row.index = index;
    row.height = estimate(m, columnWidth());
    rowOf_.insert(row.key, int(rows_.size()));
    rows_.push_back(std::move(row));
    tops_.push_back(tops_.back());
    dirtyFrom_ = std::min(dirtyFrom_, int(rows_.size()) - 1);
    // Sending a prompt brings the bottom back into view.
    if (m.author.isUser())
        follow_ = true;
    scheduleLayout();
}

void TranscriptView::onReplaced(int index)
{
    const ChatMessage& m = transcript_->messages()[std::size_t(index)];
    followReply(m);
    const bool visible = ConversationPresentation::visible(m);
    // Rows are in transcript order: the replaced message's row is found by its place.
    int row = -1;
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), index,
                                     [](const Row& r, int i) { return r.index < i; });
    if (it != rows_.end() && it->index == index)
        row = int(it - rows_.begin());
    if ((row >= 0) != visible) {
        rebuildRows();
        return;
    }
    if (row < 0)
        return;
    Row& r = rows_[std::size_t(row)];
    cache_.remove(r.key);
    r.measured = false;
    if (TranscriptRow* w = live_.value(r.key).data()) {
        if (m.isStreaming()) {
            stale_.insert(r.key);
        } else {
            stale_.remove(r.key);
            w->showMessage(m);
        }
    } else {
        r.height = estimate(m, columnWidth());
    }
    dirtyFrom_ = std::min(dirtyFrom_, row);
    scheduleLayout();
}

void TranscriptView::onReset()
{
    follow_ = true;
    rebuildRows();
}

void TranscriptView::onPrepended(int count)
{
    // Rows keyed by their place ("#12": no id of their own, or a repeated
    // one) now stand for other messages: their widgets and heights go, and
    // the message being read keeps its key at its new place.
    const auto byPlace = [](const QString& key) { return key.startsWith(u'#'); };
    for (auto it = live_.begin(); it != live_.end();) {
        if (!byPlace(it.key())) {
            ++it;
            continue;
        }
        if (TranscriptRow* w = it.value().data()) {
            w->hide();
            w->deleteLater();
        }
        stale_.remove(it.key());
        it = live_.erase(it);
    }
    for (auto it = cache_.begin(); it != cache_.end();)
        it = byPlace(it.key()) ? cache_.erase(it) : std::next(it);
    // An id that also stands among the messages before is theirs now.
    const std::vector<ChatMessage>& messages = transcript_->messages();
    for (int i = 0; i < count && i < int(messages.size()); ++i) {
        const QString id = messages[std::size_t(i)].id();
        if (id.isEmpty())
            continue;
        cache_.remove(id);
        if (QPointer<TranscriptRow> w = live_.take(id)) {
            w->hide();
            w->deleteLater();
        }
        stale_.remove(id);
    }
    if (reading_ && byPlace(reading_->key))
        reading_->key = QStringLiteral("#%1").arg(reading_->key.mid(1).toInt() + count);
    // Whether the list follows the bottom or stays under the message being
    // read, the messages above arriving do not move what is on show.
    rebuildRows();
}

void TranscriptView::onDisposed()
{
    rows_.clear();
    rowOf_.clear();
    stale_.clear();
    tops_.assign(1, 0);
    for (auto& w : live_)
        if (w)
            w->deleteLater();
    live_.clear();
    scheduleLayout();
}

int TranscriptView::columnWidth() const
{
    return std::max(0, std::min(maxWidth, viewport()->width() - 2 * sideInset));
}

int TranscriptView::contentHeight() const { return topInset + (tops_.empty() ? 0 : tops_.back()) + bottomInset; }

int TranscriptView::scrollY() const { return verticalScrollBar()->value(); }

int TranscriptView::measuredRows() const
{
    return int(std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.measured; }));
}

TranscriptRow* TranscriptView::rowFor(const QString& id) const { return live_.value(id).data(); }

QStringList TranscriptView::rowIds() const
{
    QStringList ids;
    for (const Row& r : rows_)
        ids << r.key;
    return ids;
}

int TranscriptView::estimate(const ChatMessage& message, int width) const
{
    if (!message.author.isUser() && message.isCard())
        return cardEstimate;
    const int textWidth = std::max(80, message.author.isUser() ? width - UserMessage::wideFree - UserMessage::right
                                                                      - 2 * UserMessage::padX
                                                                : width);
    const int breaks = int(message.text.count(QLatin1Char('\n')));
    const int lines = std::max(1, breaks + int(std::ceil(message.text.size() * averageCharWidth / textWidth)));
    const int text = int(std::ceil(lines * lineHeight));
    if (message.author.isUser())
        return UserMessage::top + 2 * UserMessage::padY + text + UserMessage::bottom + actionsRow;
    return text + actionsRow;
}

void TranscriptView::updateTops(int from)
{
    if (tops_.size() != rows_.size() + 1)
        tops_.resize(rows_.size() + 1, 0);
    from = std::clamp(from, 0, int(rows_.size()));
    tops_[0] = 0;
    for (std::size_t i = std::size_t(from); i < rows_.size(); ++i)
        tops_[i + 1] = tops_[i] + rows_[i].height;
}

int TranscriptView::rowAtY(int y) const
{
    if (rows_.empty())
        return -1;
    // The last row whose top is at or above y.
    const auto it = std::upper_bound(tops_.begin(), tops_.end() - 1, y);
    return std::clamp(int(it - tops_.begin()) - 1, 0, int(rows_.size()) - 1);
}

TranscriptRow* TranscriptView::ensureWidget(int row)
{
    const Row& r = rows_[std::size_t(row)];
    if (TranscriptRow* w = live_.value(r.key).data())
        return w;
    auto* w = new TranscriptRow(container_, threadId_, l10n_, viewport());
    const QString key = r.key;
    connect(w, &TranscriptRow::contentChanged, this, [this, key] {
        const auto it = rowOf_.constFind(key);
        if (it == rowOf_.cend())
            return;
        Row& changed = rows_[std::size_t(*it)];
        changed.measured = false;
        cache_.remove(key);
        dirtyFrom_ = std::min(dirtyFrom_, *it);
        scheduleLayout();
    });
    w->showMessage(transcript_->messages()[std::size_t(r.index)]);
    live_.insert(key, w);
    return w;
}

bool TranscriptView::measure(int row, int width)
{
    Row& r = rows_[std::size_t(row)];
    TranscriptRow* w = live_.value(r.key).data();
    if (!w)
        return false;
    const int h = std::max(0, w->heightFor(width));
    r.measured = true;
    cache_.insert(r.key, {width, h});
    if (h == r.height)
        return false;
    r.height = h;
    return true;
}

void TranscriptView::scheduleLayout()
{
    if (!layoutTimer_.isActive())
        layoutTimer_.start();
}

void TranscriptView::flushLayout()
{
    if (layoutTimer_.isActive())
        layoutNow();
}

void TranscriptView::setScroll(int value)
{
    settingScroll_ = true;
    verticalScrollBar()->setValue(value);
    settingScroll_ = false;
}

void TranscriptView::scrollToBottom()
{
    follow_ = true;
    layoutNow();
}

void TranscriptView::showStale()
{
    const QSet<QString> stale = std::exchange(stale_, {});
    for (const QString& key : stale) {
        const auto row = rowOf_.constFind(key);
        TranscriptRow* w = live_.value(key).data();
        if (row != rowOf_.cend() && w)
            w->showMessage(transcript_->messages()[std::size_t(rows_[std::size_t(*row)].index)]);
    }
}

void TranscriptView::readAt(int scroll)
{
    if (rows_.empty()) {
        reading_.reset();
        return;
    }
    const int row = rowAtY(scroll - topInset);
    const Row& r = rows_[std::size_t(row)];
    reading_ = Reading{.key = r.key, .offset = scroll - (topInset + tops_[std::size_t(row)]), .height = r.height};
}

void TranscriptView::layoutNow()
{
    layoutTimer_.stop();
    // A hidden window's render (the program's first frame) sends the resize
    // events it still owes with updates off on the widget they are for, the
    // viewport's included, and a row made then takes that over and keeps it
    // for good: the rows are made and placed once that event is over.
    if (!updatesEnabled() || !viewport()->updatesEnabled()) {
        scheduleLayout();
        return;
    }
    showStale();
    const int width = columnWidth();
    const int viewHeight = viewport()->height();
    const int current = verticalScrollBar()->value();

    // What stays still: the bottom when following, else the message being
    // read and how far into it the view starts. It is the one the last pass
    // left at the top, found by its id: heights re-estimated for a new width
    // or a message replaced above move every top below them.
    int anchorRow = -1;
    if (!follow_ && !rows_.empty()) {
        const auto it = reading_ ? rowOf_.constFind(reading_->key) : rowOf_.cend();
        if (it == rowOf_.cend())
            readAt(current);
        anchorRow = rowOf_.value(reading_->key);
    }

    if (width != laidWidth_) {
        for (Row& r : rows_) {
            const auto cached = cache_.constFind(r.key);
            if (cached != cache_.cend() && cached->width == width) {
                r.height = cached->height;
                r.measured = true;
            } else {
                r.measured = false;
                r.height = estimate(transcript_->messages()[std::size_t(r.index)], width);
            }
        }
        laidWidth_ = width;
        dirtyFrom_ = 0;
    }
    updateTops(dirtyFrom_);
    dirtyFrom_ = int(rows_.size());

    auto target = [&] {
        const int most = std::max(0, contentHeight() - viewHeight);
        if (follow_)
            return most;
        if (anchorRow < 0)
            return std::clamp(current, 0, most);
        // A message wrapped anew keeps the same share of it above the view.
        const int height = rows_[std::size_t(anchorRow)].height;
        const int offset = reading_->height > 0 && height != reading_->height
                               ? int(std::lround(double(reading_->offset) * height / reading_->height))
                               : reading_->offset;
        return std::clamp(topInset + tops_[std::size_t(anchorRow)] + offset, 0, most);
    };

    int scroll = target();
    int first = -1;
    int last = -2;
    // The rows on show are built at once. At the bottom, those of the margin
    // above them, there only for scrolling up, as far as this pass's share
    // of the turn allows, and the rest on the next turns: a long transcript
    // shown anew then never holds the window for all of them at once. Their
    // heights cannot move what is on show there; off the bottom, where the
    // scroll position is kept by the rows above, the margin is built at once.
    QElapsedTimer spent;
    spent.start();
    bool marginLeft = false;
    // Measuring the rows that come into the window changes heights and with
    // them the window; a few passes settle it.
    for (int pass = 0; pass < 4 && !rows_.empty(); ++pass) {
        first = rowAtY(scroll - margin - topInset);
        last = rowAtY(scroll + viewHeight + margin - topInset);
        int changedFrom = int(rows_.size());
        for (int i = first; i <= last; ++i) {
            if (!live_.contains(rows_[std::size_t(i)].key)) {
                const int top = topInset + tops_[std::size_t(i)];
                const bool onShow = top < scroll + viewHeight && top + rows_[std::size_t(i)].height > scroll;
                if (follow_ && !onShow && spent.elapsed() >= marginBuildMs) {
                    marginLeft = true;
                    continue;
                }
            }
            ensureWidget(i);
            if (!rows_[std::size_t(i)].measured && measure(i, width))
                changedFrom = std::min(changedFrom, i);
        }
        if (changedFrom == int(rows_.size()))
            break;
        updateTops(changedFrom);
        scroll = target();
    }

    settingScroll_ = true;
    verticalScrollBar()->setPageStep(std::max(1, viewHeight));
    verticalScrollBar()->setSingleStep(48);
    verticalScrollBar()->setRange(0, std::max(0, contentHeight() - viewHeight));
    verticalScrollBar()->setValue(scroll);
    settingScroll_ = false;

    dropWidgetsOutside(first, last);
    place(first, last);
    if (!follow_)
        readAt(scroll);
    if (marginLeft)
        scheduleLayout();
    emit laidOut();
}

void TranscriptView::dropWidgetsOutside(int first, int last)
{
    for (auto it = live_.begin(); it != live_.end();) {
        const auto row = rowOf_.constFind(it.key());
        const bool keep = row != rowOf_.cend() && *row >= first && *row <= last && it.value();
        if (keep) {
            ++it;
            continue;
        }
        // Later, not now: the widget may be the one an event is being delivered to.
        if (TranscriptRow* w = it.value().data()) {
            w->hide();
            w->deleteLater();
        }
        it = live_.erase(it);
    }
}

void TranscriptView::place(int first, int last)
{
    if (first < 0)
        return;
    const int width = columnWidth();
    const int x = (viewport()->width() - width) / 2;
    const int scroll = verticalScrollBar()->value();
    for (int i = first; i <= last; ++i) {
        const Row& r = rows_[std::size_t(i)];
        TranscriptRow* w = live_.value(r.key).data();
        if (!w)
            continue;
        const QRect geometry(x, topInset + tops_[std::size_t(i)] - scroll, width, r.height);
        if (w->geometry() != geometry)
            w->setGeometry(geometry);
        if (w->isHidden())
            w->show();
    }
}

void TranscriptView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutNow();
}

void TranscriptView::scrollContentsBy(int, int)
{
    if (settingScroll_)
        return;
    // Only the user moves the list: off the bottom it stays where they put it.
    follow_ = verticalScrollBar()->value() >= verticalScrollBar()->maximum() - bottomSlack;
    // What the user scrolled to is what they read now.
    readAt(verticalScrollBar()->value());
    // Build what came into the window, and move the rows.
    layoutNow();
}

void TranscriptView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    // The first frame already shows the messages.
    layoutNow();
}

} // namespace quillory
