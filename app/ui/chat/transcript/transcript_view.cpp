#include "ui/chat/transcript/transcript_view.h"

#include "features/agent/chat/chat_transcript.h"
#include "features/agent/chat/conversation_presentation.h"
#include "l10n/l10n_provider.h"
#include "ui/chat/markdown/markdown_parser.h"
#include "ui/chat/transcript/transcript_accessible.h"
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
    : LazyScrollArea(parent), container_(container), transcript_(std::move(transcript)),
      threadId_(std::move(threadId)), l10n_(container.read(l10nProvider))
{
    setObjectName(QStringLiteral("Transcript"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Read as the conversation, a list of its messages; it is no control,
    // so it takes no focus (its texts and buttons take their own).
    setFocusPolicy(Qt::NoFocus);
    TranscriptAccessible::install();
    setAccessibleName(l10n_->transcriptName());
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
    column_.setOrigin(topInset);
    rebuildRows();
}

TranscriptView::~TranscriptView() = default;

QString TranscriptView::keyOf(const ChatMessage& message, int index) const
{
    QString key = message.id();
    if (key.isEmpty() || column_.contains(key))
        key = QStringLiteral("#%1").arg(index);
    return key;
}

void TranscriptView::rebuildRows()
{
    const int width = columnWidth();
    column_.clear();
    indices_.clear();
    const std::vector<ChatMessage>& messages = transcript_->messages();
    indices_.reserve(messages.size());
    for (int i = 0; i < int(messages.size()); ++i) {
        const ChatMessage& m = messages[std::size_t(i)];
        if (!ConversationPresentation::visible(m))
            continue;
        const QString key = keyOf(m, i);
        const auto cached = cache_.constFind(key);
        if (cached != cache_.cend() && cached->width == width)
            column_.append(key, cached->height, true);
        else
            column_.append(key, estimate(m, width));
        indices_.push_back(i);
    }
    // Widgets and heights of messages that are gone go with them.
    column_.dropWidgets([](const QString&, int row, QWidget*) { return row < 0; });
    for (auto it = cache_.begin(); it != cache_.end();)
        it = column_.contains(it.key()) ? std::next(it) : cache_.erase(it);
    laidWidth_ = width;
    column_.updateTops();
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
    if (index != int(messages.size()) - 1 || (!indices_.empty() && indices_.back() >= index)) {
        rebuildRows();
        return;
    }
    const ChatMessage& m = messages[std::size_t(index)];
    if (!ConversationPresentation::visible(m))
        return;
    column_.append(keyOf(m, index), estimate(m, columnWidth()));
    indices_.push_back(index);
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
    const auto it = std::lower_bound(indices_.begin(), indices_.end(), index);
    if (it != indices_.end() && *it == index)
        row = int(it - indices_.begin());
    if ((row >= 0) != visible) {
        rebuildRows();
        return;
    }
    if (row < 0)
        return;
    const QString& key = column_.key(row);
    cache_.remove(key);
    column_.setMeasured(row, false);
    if (auto* w = column_.widgetOf<TranscriptRow>(key)) {
        if (m.isStreaming()) {
            stale_.insert(key);
        } else {
            stale_.remove(key);
            w->showMessage(m);
        }
    } else {
        column_.setHeight(row, estimate(m, columnWidth()));
    }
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
    column_.dropWidgets([&](const QString& key, int, QWidget*) {
        if (!byPlace(key))
            return false;
        stale_.remove(key);
        return true;
    });
    for (auto it = cache_.begin(); it != cache_.end();)
        it = byPlace(it.key()) ? cache_.erase(it) : std::next(it);
    // An id that also stands among the messages before is theirs now.
    const std::vector<ChatMessage>& messages = transcript_->messages();
    for (int i = 0; i < count && i < int(messages.size()); ++i) {
        const QString id = messages[std::size_t(i)].id();
        if (id.isEmpty())
            continue;
        cache_.remove(id);
        if (QWidget* w = column_.takeWidget(id)) {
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
    column_.clear();
    indices_.clear();
    stale_.clear();
    for (const QPointer<QWidget>& w : column_.takeWidgets())
        if (w)
            w->deleteLater();
    scheduleLayout();
}

int TranscriptView::columnWidth() const
{
    return std::max(0, std::min(maxWidth, viewport()->width() - 2 * sideInset));
}

int TranscriptView::contentHeight() const { return topInset + column_.rowsHeight() + bottomInset; }

int TranscriptView::scrollY() const { return verticalScrollBar()->value(); }

int TranscriptView::measuredRows() const { return column_.measuredCount(); }

TranscriptRow* TranscriptView::rowFor(const QString& id) const { return column_.widgetOf<TranscriptRow>(id); }

QStringList TranscriptView::rowIds() const { return QStringList(column_.keys().begin(), column_.keys().end()); }

std::vector<TranscriptRow*> TranscriptView::liveRowsInOrder() const
{
    std::vector<TranscriptRow*> out;
    for (const auto& [row, widget] : column_.liveInOrder())
        if (auto* r = qobject_cast<TranscriptRow*>(widget))
            out.push_back(r);
    return out;
}

const ChatMessage& TranscriptView::messageAt(int row) const
{
    return transcript_->messages()[std::size_t(indices_[std::size_t(row)])];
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

TranscriptRow* TranscriptView::ensureWidget(int row)
{
    const QString& key = column_.key(row);
    if (auto* w = column_.widgetOf<TranscriptRow>(key))
        return w;
    auto* w = new TranscriptRow(container_, threadId_, l10n_, viewport());
    connect(w, &TranscriptRow::contentChanged, this, [this, key] {
        const int changed = column_.rowOf(key);
        if (changed < 0)
            return;
        column_.setMeasured(changed, false);
        cache_.remove(key);
        scheduleLayout();
    });
    w->showMessage(messageAt(row));
    column_.addWidget(key, w);
    return w;
}

void TranscriptView::buildRow(int row, int width)
{
    TranscriptRow* w = ensureWidget(row);
    if (column_.measured(row))
        return;
    const int h = std::max(0, w->heightFor(width));
    column_.setMeasured(row, true);
    cache_.insert(column_.key(row), {width, h});
    column_.setHeight(row, h);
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

void TranscriptView::scrollToBottom()
{
    follow_ = true;
    layoutNow();
}

void TranscriptView::showStale()
{
    const QSet<QString> stale = std::exchange(stale_, {});
    for (const QString& key : stale) {
        const int row = column_.rowOf(key);
        auto* w = column_.widgetOf<TranscriptRow>(key);
        if (row >= 0 && w)
            w->showMessage(messageAt(row));
    }
}

void TranscriptView::readAt(int scroll) { reading_ = column_.anchorAt(scroll); }

void TranscriptView::reflow(int width)
{
    if (width == laidWidth_)
        return;
    for (int i = 0; i < column_.rowCount(); ++i) {
        const auto cached = cache_.constFind(column_.key(i));
        const bool fits = cached != cache_.cend() && cached->width == width;
        column_.setMeasured(i, fits);
        column_.setHeight(i, fits ? cached->height : estimate(messageAt(i), width));
    }
    laidWidth_ = width;
}

int TranscriptView::keptScroll(int current, int viewHeight) const
{
    const int most = std::max(0, contentHeight() - viewHeight);
    if (follow_)
        return most;
    if (column_.empty())
        return std::clamp(current, 0, most);
    // A message wrapped anew keeps the same share of it above the view.
    return std::clamp(*column_.positionOf(*reading_, LazyColumn::Reflow::keepShare), 0, most);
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
    if (!follow_ && !column_.empty() && !(reading_ && column_.contains(reading_->key)))
        readAt(current);
    reflow(width);
    column_.updateTops();

    int scroll = keptScroll(current, viewHeight);
    // The rows on show are built at once. At the bottom, those of the margin
    // above them, there only for scrolling up, as far as this pass's share
    // of the turn allows, and the rest on the next turns: a long transcript
    // shown anew then never holds the window for all of them at once. Their
    // heights cannot move what is on show there; off the bottom, where the
    // scroll position is kept by the rows above, the margin is built at once.
    QElapsedTimer spent;
    spent.start();
    bool marginLeft = false;
    const auto visit = [&](int i, const LazyColumn::Window&) {
        const int top = column_.rowTop(i);
        const bool onShow = top < scroll + viewHeight && top + column_.height(i) > scroll;
        if (!column_.isLive(column_.key(i)) && follow_ && !onShow && spent.elapsed() >= marginBuildMs)
            marginLeft = true;
        else
            buildRow(i, width);
    };
    const LazyColumn::Window window = column_.settle(
        scroll, {.viewHeight = viewHeight, .margin = margin, .passes = 4, .visit = visit, .target = [&] {
                     return keptScroll(current, viewHeight);
                 }});

    setScrollRange(contentHeight(), viewHeight, scroll);

    column_.dropOutside(window);
    place(window);
    if (!follow_)
        readAt(scroll);
    if (marginLeft)
        scheduleLayout();
    emit laidOut();
}

void TranscriptView::place(const LazyColumn::Window& window)
{
    const int width = columnWidth();
    const int x = (viewport()->width() - width) / 2;
    const int scroll = verticalScrollBar()->value();
    for (int i = window.first; i <= window.last; ++i) {
        QWidget* w = column_.widget(column_.key(i));
        if (!w)
            continue;
        const QRect geometry(x, column_.rowTop(i) - scroll, width, column_.height(i));
        if (w->geometry() != geometry)
            w->setGeometry(geometry);
        if (w->isHidden())
            w->show();
    }
}

void TranscriptView::userScrolled(int, int)
{
    // Only the user moves the list: off the bottom it stays where they put it.
    follow_ = verticalScrollBar()->value() >= verticalScrollBar()->maximum() - bottomSlack;
    // What the user scrolled to is what they read now.
    readAt(verticalScrollBar()->value());
    // Build what came into the window, and move the rows.
    layoutNow();
}

} // namespace quillory
