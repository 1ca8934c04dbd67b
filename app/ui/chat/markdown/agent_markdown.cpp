#include "ui/chat/markdown/agent_markdown.h"
#include "ui/common/shown_rect.h"

#include "ui/chat/markdown/card_fence.h"
#include "ui/chat/markdown/code_block.h"
#include "ui/chat/markdown/display_math.h"
#include "ui/chat/markdown/markdown_body.h"
#include "ui/chat/markdown/markdown_parser.h"
#include "ui/chat/markdown/markdown_text.h"
#include "ui/chat/markdown/typing_caret.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <climits>
#include <QEvent>

namespace quillory {

namespace {

bool isParagraph(const MarkdownBlocks& blocks)
{
    return blocks.size() == 1 && blocks.front().kind == MarkdownBlock::Kind::paragraph;
}

MarkdownText::Content paragraphContent(const MarkdownBlock& block, const MarkdownContext& context)
{
    MarkdownText::Content content;
    content.inlines = block.inlines;
    content.style = context.style.paragraph;
    return content;
}

} // namespace

AgentMarkdown::AgentMarkdown(QWidget* parent) : QWidget(parent), column_(this)
{
    setObjectName(QStringLiteral("AgentMarkdown"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    frame_.setSingleShot(true);
    frame_.setInterval(frameMs);
    connect(&frame_, &QTimer::timeout, this, [this] { apply(true); });
    fill_.setSingleShot(true);
    fill_.setInterval(0);
    connect(&fill_, &QTimer::timeout, this, [this] { fill(fillBudgetMs); });
    // A long reply laid out at a new width (the window narrowed) measures
    // what is on screen at once and the rest over the next turns, each
    // segment holding its place meanwhile.
    column_.setHeldReflow([this](int index, int height, int from, int to) { return heldHeight(index, height, from, to); },
                          [this] {
                              ancestors_.watch(true);
                              if (!fill_.isActive())
                                  fill_.start();
                          });
    connect(&ThemeController::instance(), &ThemeController::changed, this, &AgentMarkdown::rebuildAll);
}

AgentMarkdown::AgentMarkdown(const QString& text, bool streaming, QWidget* parent) : AgentMarkdown(parent)
{
    setMarkdown(text, streaming);
    flush();
}

AgentMarkdown::~AgentMarkdown() = default;

void AgentMarkdown::setLocalizations(std::shared_ptr<const AppLocalizations> l10n)
{
    l10n_ = std::move(l10n);
    rebuildAll();
}

void AgentMarkdown::setMarkdown(const QString& text, bool streaming)
{
    if (text == text_ && streaming == streaming_ && !frame_.isActive() && (caret_ != nullptr) == streaming)
        return;
    text_ = text;
    streaming_ = streaming;
    if (!streaming) {
        // A reply that ended while its frames were still catching up goes on
        // catching up: building all the rest now would hold the loop.
        const bool catchingUp = frame_.isActive() && frame_.interval() == 0;
        frame_.stop();
        apply(catchingUp);
        return;
    }
    if (!frame_.isActive())
        frame_.start(frameMs);
}

void AgentMarkdown::flush()
{
    if (frame_.isActive())
        frame_.stop();
    apply();
    if (waiting()) {
        fill_.stop();
        for (std::size_t k = 0; k < widgets_.size(); ++k) {
            fillAt(k);
            column_.measureHeld(int(k));
        }
        ancestors_.watch(false);
        relayout();
        emit updated();
    }
}

bool AgentMarkdown::cardClosed(const MarkdownSegment& segment) const
{
    // A reply that ended inside a card fence shows the card, never a
    // placeholder for ever.
    return segment.closed || !streaming_;
}

int AgentMarkdown::gapAbove(std::size_t index) const
{
    if (index == 0)
        return 0;
    const bool texts = shown_[index - 1].kind == MarkdownSegment::Kind::text && shown_[index].kind == MarkdownSegment::Kind::text;
    return texts ? textGap : otherGap;
}

QWidget* AgentMarkdown::build(const MarkdownSegment& segment)
{
    switch (segment.kind) {
    case MarkdownSegment::Kind::text: {
        MarkdownBlocks blocks = MarkdownParser::parse(segment.markdown(), tail_);
        const MarkdownContext context{markdownStyle(), std::nullopt, !streaming_, l10n_};
        // Most segments are one paragraph: its text alone, one widget less.
        if (isParagraph(blocks)) {
            auto* text = new MarkdownText(this);
            text->setContent(paragraphContent(blocks.front(), context), context);
            text->setSelectable(!streaming_);
            return text;
        }
        auto* body = new MarkdownBody(this);
        // The width it will most likely be placed at, before its blocks are
        // built: they are laid out at that width, not at a guess of their
        // own first (a list's items in a column of a hundred pixels). Not
        // placed yet, the message will most likely get its parent's width.
        const QWidget* parent = parentWidget();
        const int expected = testAttribute(Qt::WA_Resized) && width() > 0 ? width()
            : parent && parent->testAttribute(Qt::WA_Resized)              ? parent->width()
                                                                           : 0;
        if (expected > 0)
            body->resize(expected, 1);
        body->setBlocks(std::move(blocks), context);
        return body;
    }
    case MarkdownSegment::Kind::math:
        return new DisplayMath(segment.content, this);
    case MarkdownSegment::Kind::fence:
        if (segment.isCardFence())
            return buildCardFence(CardFence{segment.cardType(), segment.content, cardClosed(segment)}, this);
        return new CodeBlock(segment.content, segment.info, !segment.closed, this, l10n_);
    }
    return new QWidget(this);
}

bool AgentMarkdown::reuse(QWidget* widget, const MarkdownSegment& before, const MarkdownSegment& now)
{
    if (before.kind != now.kind)
        return false;
    switch (now.kind) {
    case MarkdownSegment::Kind::text: {
        // The open segment of a streamed reply grows: a table that ends it
        // is read again from its last row only.
        const QString markdown = now.markdown();
        MarkdownBlocks blocks = tail_.text == before.markdown() ? MarkdownParser::parseGrown(markdown, tail_)
                                                                : MarkdownParser::parse(markdown, tail_);
        const MarkdownContext context{markdownStyle(), std::nullopt, !streaming_, l10n_};
        if (auto* text = qobject_cast<MarkdownText*>(widget); text && isParagraph(blocks)) {
            MarkdownText::Content content = paragraphContent(blocks.front(), context);
            if (!(content == text->content()))
                text->setContent(std::move(content), context);
            return true;
        }
        if (auto* body = qobject_cast<MarkdownBody*>(widget); body && !isParagraph(blocks)) {
            body->setBlocks(std::move(blocks), context);
            return true;
        }
        return false;
    }
    case MarkdownSegment::Kind::math:
        return false;
    case MarkdownSegment::Kind::fence:
        if (before.isCardFence() || now.isCardFence()) {
            // An open card shows a placeholder whatever its body holds so far.
            return before.isCardFence() && now.isCardFence() && before.cardType() == now.cardType()
                && !cardClosed(before) && !cardClosed(now) && shownStreaming_ == streaming_;
        }
        if (auto* code = qobject_cast<CodeBlock*>(widget)) {
            code->setCode(now.content, now.info, !now.closed);
            return true;
        }
        return false;
    }
    return false;
}

void AgentMarkdown::apply(bool budgeted)
{
    const MarkdownSegments& next = stream_.update(text_);
    replaceChanged(next);
    const bool lazy = addNew(next, budgeted);
    // What has a widget is what is shown; the rest waits for the next turn.
    const bool behind = widgets_.size() < next.size();
    shown_.assign(next.begin(), next.begin() + std::ptrdiff_t(widgets_.size()));
    for (std::size_t k = 0; k < widgets_.size(); ++k)
        column_.setGapAbove(int(k), gapAbove(k));

    if (lazy) {
        // What shows first: the segments on screen, or those at the end,
        // where a thread opens.
        fill(0);
        ancestors_.watch(true);
        fill_.start();
    }
    followStreaming();
    relayout();
    if (behind)
        frame_.start(0);
    emit updated();
}

void AgentMarkdown::replaceChanged(const MarkdownSegments& next)
{
    // A card fence that was left open reads as closed once streaming ends.
    auto same = [this](const MarkdownSegment& a, const MarkdownSegment& b) {
        return a == b && (!a.isCardFence() || cardClosed(a) == (a.closed || !shownStreaming_));
    };
    for (std::size_t i = 0; i < next.size() && i < shown_.size(); ++i) {
        if (same(shown_[i], next[i]))
            continue;
        if (widgets_[i] && reuse(widgets_[i], shown_[i], next[i]))
            continue;
        if (!widgets_[i])
            --pending_;
        column_.take(int(i));
        delete widgets_[i];
        widgets_[i] = build(next[i]);
        column_.insert(int(i), widgets_[i], 0);
        widgets_[i]->show();
    }
    for (std::size_t j = widgets_.size(); j > next.size(); --j) {
        if (!widgets_[j - 1])
            --pending_;
        column_.take(int(j - 1));
        delete widgets_[j - 1];
    }
    widgets_.resize(std::min(widgets_.size(), next.size()));
}

bool AgentMarkdown::addNew(const MarkdownSegments& next, bool budgeted)
{
    const std::size_t firstNew = widgets_.size();
    const bool lazy = !budgeted && !streaming_ && next.size() - firstNew > std::size_t(eagerSegments);
    QElapsedTimer building;
    building.start();
    for (std::size_t i = firstNew; i < next.size(); ++i) {
        if (lazy) {
            // Its place now, its widget once it is on screen or its turn comes.
            widgets_.push_back(nullptr);
            column_.appendPlaceholder(estimateHeight(next[i]), 0);
            ++pending_;
            continue;
        }
        if (budgeted && i > firstNew && (i >= firstNew + segmentsPerFrame || building.elapsed() >= buildBudgetMs))
            break;
        QWidget* w = build(next[i]);
        widgets_.push_back(w);
        column_.insert(int(i), w, 0);
        w->show();
    }
    return lazy;
}

void AgentMarkdown::followStreaming()
{
    if (streaming_ != shownStreaming_) {
        for (QWidget* w : widgets_) {
            if (auto* body = qobject_cast<MarkdownBody*>(w))
                body->setSelectable(!streaming_);
            else if (auto* text = qobject_cast<MarkdownText*>(w))
                text->setSelectable(!streaming_);
        }
    }
    shownStreaming_ = streaming_;

    if (streaming_ && !caret_) {
        caret_ = new TypingCaret(this);
        column_.append(caret_, 0);
        caret_->show();
    } else if (!streaming_ && caret_) {
        column_.take(column_.indexOf(caret_));
        delete caret_;
        caret_ = nullptr;
    } else if (caret_) {
        // Keep the caret last.
        const int at = column_.indexOf(caret_);
        if (at != column_.count() - 1) {
            column_.take(at);
            column_.append(caret_, 0);
        }
    }
}

void AgentMarkdown::rebuildAll()
{
    for (QWidget* w : widgets_)
        delete w;
    widgets_.clear();
    while (column_.count() > 0)
        column_.take(0);
    delete caret_;
    caret_ = nullptr;
    pending_ = 0;
    fill_.stop();
    ancestors_.watch(false);
    shown_.clear();
    stream_.reset();
    tail_ = MarkdownParser::Tail();
    apply();
}

int AgentMarkdown::pendingSegments() const
{
    return pending_;
}

int AgentMarkdown::heldSegments() const
{
    return column_.heldCount();
}

bool AgentMarkdown::waiting() const
{
    return pending_ > 0 || column_.heldCount() > 0;
}

int AgentMarkdown::heldHeight(int index, int height, int from, int to) const
{
    // A short reply is measured again at once, as is what is not a segment
    // (the caret).
    if (widgets_.size() <= std::size_t(eagerSegments) || index < 0 || std::size_t(index) >= shown_.size())
        return -1;
    // Formulas and code scroll sideways, cards keep their height near
    // enough; text wraps into as many more lines as the width shrank.
    if (shown_[std::size_t(index)].kind != MarkdownSegment::Kind::text)
        return height;
    constexpr int oneLine = 24;
    return std::max(std::min(height, oneLine), int(std::lround(double(height) * from / std::max(1, to))));
}

void AgentMarkdown::measureAt(std::size_t index)
{
    passOn(index, column_.measureHeld(int(index)));
}

int AgentMarkdown::estimateHeight(const MarkdownSegment& segment) const
{
    // Rough metrics of the reading style, near enough for a place held a
    // moment: the segment's lines as the average character fills them.
    constexpr double charWidth = 7.6;
    constexpr double line = 24;
    const int w = std::max(200, width() > 0 && testAttribute(Qt::WA_Resized) ? width() : 700);
    switch (segment.kind) {
    case MarkdownSegment::Kind::math:
        return 44;
    case MarkdownSegment::Kind::fence:
        if (segment.isCardFence())
            return 140;
        return 32 + std::min(420, 20 * int(segment.content.count(u'\n') + 1) + 24);
    case MarkdownSegment::Kind::text:
        break;
    }
    double lines = 0;
    for (const QStringView l : QStringView(segment.content).split(u'\n')) {
        if (l.trimmed().isEmpty())
            continue;
        // A table row is a line of its own, a little taller.
        lines += l.trimmed().startsWith(u'|') ? 1.45 : std::max(1.0, std::ceil(l.size() * charWidth / w));
    }
    return int(std::ceil(std::max(1.0, lines) * line));
}

double AgentMarkdown::buildWork(const MarkdownSegment& segment)
{
    // Roughly a segment's milliseconds on an idle machine: its widgets (a
    // table's cells, a list's items, a quote's frame) and the text it lays
    // out.
    switch (segment.kind) {
    case MarkdownSegment::Kind::math:
        return 0.3;
    case MarkdownSegment::Kind::fence:
        return segment.isCardFence() ? 1.0 : 0.25 + 0.02 * double(segment.content.count(u'\n'));
    case MarkdownSegment::Kind::text:
        break;
    }
    double work = 0.25 + 0.0017 * double(segment.content.size());
    // A long list builds the items of a screen or so; the others are only
    // read and measured on one line.
    constexpr int builtItems = 60;
    int items = 0;
    for (const QStringView line : QStringView(segment.content).split(u'\n')) {
        const QStringView t = line.trimmed();
        if (t.startsWith(u'|'))
            work += 0.11 * double(t.count(u'|'));
        else if (t.startsWith(u'>'))
            work += 0.25;
        else if (segments::isListItem(line))
            work += ++items <= builtItems ? 0.22 : 0.02 - 0.0013 * double(line.size());
    }
    return work;
}

void AgentMarkdown::fillAt(std::size_t index)
{
    if (index >= widgets_.size() || widgets_[index])
        return;
    const int width = this->width();
    const int held = column_.extent(int(index), width);
    QWidget* w = build(shown_[index]);
    widgets_[index] = w;
    column_.setWidget(int(index), w);
    if (auto* body = qobject_cast<MarkdownBody*>(w))
        body->setSelectable(!streaming_);
    else if (auto* text = qobject_cast<MarkdownText*>(w))
        text->setSelectable(!streaming_);
    w->show();
    --pending_;
    if (held >= 0)
        passOn(index, column_.extent(int(index), width) - held);
}

void AgentMarkdown::passOn(std::size_t index, int grown)
{
    // The places still held below take up what the estimate missed, so that
    // what follows them (the end on screen) stays where it is and the
    // message keeps its height until the last place is filled.
    for (std::size_t k = index + 1; k < widgets_.size() && grown != 0; ++k) {
        if (widgets_[k] && !column_.isHeld(int(k)))
            continue;
        const int held = column_.placeholderHeight(int(k));
        const int now = std::max(0, held - grown);
        column_.setPlaceholderHeight(int(k), now);
        grown -= held - now;
    }
}

QRect AgentMarkdown::shownRect() const
{
    return testAttribute(Qt::WA_Resized) ? quillory::shownRect(*this) : QRect();
}

void AgentMarkdown::fill(int budgetMs)
{
    if (!waiting() || filling_ || widgets_.empty())
        return;
    filling_ = true;
    const int w = testAttribute(Qt::WA_Resized) && width() > 0 ? width() : 700;
    const auto [first, last] = segmentsOnScreen(w);
    // A change a segment asked for before this turn is laid out first, in
    // full: the request this turn's own widgets post is then covered by the
    // placing below, which measures only them.
    if (budgetMs > 0)
        QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);
    bool built = fillRange(first, last);
    if (budgetMs > 0)
        built |= fillNearest(budgetMs);
    finishFill(built, w, budgetMs);
}

std::pair<int, int> AgentMarkdown::segmentsOnScreen(int w) const
{
    const QRect shown = shownRect();
    int first = 0;
    int last = int(widgets_.size()) - 1;
    if (shown.isEmpty()) {
        // Not on screen yet: the end, a screen and a half of it.
        const int bottom = column_.heightForWidth(w);
        first = column_.indexAt(bottom - 1400, w);
    } else {
        first = column_.indexAt(shown.top(), w);
        last = column_.indexAt(shown.bottom(), w);
    }
    return {first, last};
}

bool AgentMarkdown::fillRange(int first, int last)
{
    bool built = false;
    // What is on screen, at once.
    for (int k = first; k <= last; ++k) {
        if (!widgets_[std::size_t(k)]) {
            fillAt(std::size_t(k));
            built = true;
        } else if (column_.isHeld(k)) {
            measureAt(std::size_t(k));
            built = true;
        }
    }
    return built;
}

bool AgentMarkdown::fillNearest(int budgetMs)
{
    bool built = false;
    // Then the others from the top down: what a segment built misses of
    // its place is passed on to the places below it. A segment that
    // would not end within the turn waits for the next one (each turn
    // builds one at least): a table begun at the end of the budget held
    // the loop for a frame and more.
    QElapsedTimer spent;
    spent.start();
    for (std::size_t k = 0; k < widgets_.size(); ++k) {
        const bool held = widgets_[k] && column_.isHeld(int(k));
        if (widgets_[k] && !held)
            continue;
        // Measuring a segment again costs a part of building it.
        const double work = buildWork(shown_[k]) * (held ? measureShare : 1.0);
        double& rate = held ? msPerMeasure_ : msPerWork_;
        const double elapsed = double(spent.nsecsElapsed()) / 1e6;
        if (built && elapsed + work * rate > budgetMs)
            break;
        QElapsedTimer one;
        one.start();
        if (held)
            measureAt(k);
        else
            fillAt(k);
        // What a unit of work takes on this machine now, as it goes.
        rate = std::clamp(0.75 * rate + 0.25 * (double(one.nsecsElapsed()) / 1e6 / work), 0.05, 20.0);
        built = true;
    }
    return built;
}

void AgentMarkdown::finishFill(bool built, int w, int budgetMs)
{
    filling_ = false;
    bool grew = false;
    if (built) {
        placeChildren();
        if (budgetMs > 0)
            QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
        grew = column_.heightForWidth(w) != height();
        if (grew)
            updateGeometry();
    }
    if (waiting()) {
        if (budgetMs > 0)
            fill_.start();
    } else {
        ancestors_.watch(false);
    }
    // Built off screen within the places held: nothing around has to move.
    if (grew && budgetMs > 0)
        emit updated();
}

int AgentMarkdown::heightForWidth(int width) const
{
    return column_.heightForWidth(width);
}

QSize AgentMarkdown::sizeHint() const
{
    const int w = width() > 0 ? width() : column_.preferredWidth();
    return {w, column_.heightForWidth(w)};
}

void AgentMarkdown::relayout()
{
    column_.invalidate();
    placeChildren();
    updateGeometry();
}

void AgentMarkdown::placeChildren()
{
    column_.place(width());
}

void AgentMarkdown::resizeEvent(QResizeEvent* event)
{
    placeChildren();
    if (waiting())
        fill(0);
    QWidget::resizeEvent(event);
}

bool AgentMarkdown::event(QEvent* event)
{
    // A child that changed its size asks its parent to lay out again.
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    if ((event->type() == QEvent::Move || event->type() == QEvent::Show) && waiting())
        fill(0);
    if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        && widgets_.size() > std::size_t(eagerSegments)) {
        // The window's activation reaches only what is on screen: passed to
        // every widget of a long reply it held the loop for a frame and more,
        // and what is off screen is painted in the window's state of then
        // once it comes on screen.
        if (isVisible() && !palette().isEqual(QPalette::Active, QPalette::Inactive))
            update();
        const QRect shown = shownRect();
        for (QObject* child : children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (w && w->isVisible() && !w->isWindow() && w->geometry().intersects(shown))
                QCoreApplication::sendEvent(w, event);
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace quillory
