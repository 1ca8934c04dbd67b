/*
 * Shows what one turn of a thread changed in its documents: a toolbar with the turn picker, word
 * totals, prompt and undo, a list of changed pages, and a before/after view of the selected page.
 * Two watches, on the session's turns and on the chosen turn id, both lead to rebuild, which
 * refills the toolbar and the list and then calls showSelected for the page view. A tap on a list
 * row goes straight to showSelected, while a menu choice goes through pickTurn and rebuild. The
 * widgets belong to their Qt parents; Parts only points at them, and rebuild must keep rows_ and
 * the row widgets in step.
 */
#include "ui/panel/review_tab.h"

#include "core/theme/app_theme.h"
#include "core/time/date_time.h"
#include "features/agent/session/agent_controller.h"
#include "features/document/render/pdf_renderer.h"
#include "features/workspace/review/review_turn_notifier.h"
#include "features/document/export/snapshot_store.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"
#include "l10n/model_labels.h"
#include "ui/app_actions/app_actions.h"
#include "ui/common/app_messenger.h"
#include "ui/common/color_role.h"
#include "ui/common/elided_label.h"
#include "ui/common/empty_state.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/outlined_box.h"
#include "ui/common/page_thumbnail.h"
#include "ui/common/panel_toolbar.h"
#include "ui/common/pill.h"
#include "ui/common/tappable.h"
#include "ui/common/theme_watch.h"
#include "ui/common/time_texts.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWidgetAction>

namespace quillory {

namespace {

constexpr char32_t kEmptyIcon = 58201;
constexpr char32_t kNothingIcon = 58135;
constexpr char32_t kChevronIcon = 57453;
constexpr char32_t kChosenIcon = 57452;
constexpr char32_t kTurnIcon = 57623;
constexpr char32_t kUndoIcon = 58017;
constexpr char32_t kAddedIcon = 57545;
constexpr char32_t kRemovedIcon = 57542;
constexpr char32_t kEditedIcon = 58143;
constexpr int kSelectFadeMs = 200;
// The minus sign U+2212 rather than a hyphen, shared by the word deltas, the diff markers and the
// removed total.
const QString kMinus = QStringLiteral("\u2212");

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setProperty("divider", true);
    line->setFixedHeight(1);
    return line;
}

QLabel* plainLabel(const QString& text, const TextStyle& style, ColorRole role, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Set before the text, so that document or prompt text with angle brackets in it is shown as
    // written instead of being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(style.font());
    // Its colour follows every switch of theme, as a painted text's does.
    auto tint = [label, role] {
        // Works on a copy of the label's palette and changes one role in it, which leaves the
        // label's other colours as they are.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colorOf(role));
        label->setPalette(palette);
    };
    // The first colour has to be set here, because the connection below only answers later changes
    // of theme.
    tint();
    // The label is the connection's context object, so Qt drops the connection when the label is
    // destroyed and the captured pointer is not used after that.
    QObject::connect(&ThemeController::instance(), &ThemeController::changed, label, tint);
    return label;
}

// The word delta of a page: ±0, +d or −d in its colour.
std::pair<QString, ColorRole> wordDelta(const PageChange& change)
{
    // The sign is written by hand in both directions: 40 words before and 47 after give "+7", and
    // 47 before and 40 after give the minus sign followed by the negated number, 7.
    const int d = change.wordsAfter() - change.wordsBefore();
    if (d == 0)
        return {QStringLiteral("\u00b10"), ColorRole::muted};
    if (d > 0)
        return {QStringLiteral("+") + QString::number(d), ColorRole::success};
    return {kMinus + QString::number(-d), ColorRole::danger};
}

std::pair<char32_t, ColorRole> kindIcon(PageChangeKind kind)
{
    switch (kind) {
    case PageChangeKind::added: return {kAddedIcon, ColorRole::success};
    case PageChangeKind::removed: return {kRemovedIcon, ColorRole::danger};
    case PageChangeKind::edited: return {kEditedIcon, ColorRole::warning};
    }
    // Reached only by a value outside the three cases above; it is drawn like an edited page.
    return {kEditedIcon, ColorRole::warning};
}

// The turn picker's face: the turn label and a chevron.
class TurnPicker : public QAbstractButton {
public:
    explicit TurnPicker(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("reviewTurnPicker"));
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the button when the pointer enters or leaves, which the hover fill in
        // paintEvent depends on.
        setAttribute(Qt::WA_Hover);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(TextTheme::of().labelLarge.font());
        // Left margin 8, the text, a gap of 4, the chevron's 14 and right margin 8: a text 60 wide
        // asks for 94. paintEvent places text and chevron by the same numbers, so the two must
        // change together.
        return QSize(8 + fm.horizontalAdvance(text()) + 4 + 14 + 8, 30);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(colorOf(ColorRole::hover));
            p.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        const TextStyle& style = TextTheme::of().labelLarge;
        p.setFont(style.font());
        p.setPen(colorOf(ColorRole::text));
        const QFontMetrics fm(p.font());
        const int textWidth = fm.horizontalAdvance(text());
        // The rectangle is one pixel wider than the measured text, while the chevron's position
        // below still counts from the measured width.
        p.drawText(QRect(8, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        paintIconGlyph(p, QRectF(8 + textWidth + 4, (height() - 14) / 2.0, 14, 14), kChevronIcon, 14,
                       colorOf(ColorRole::muted));
    }
};

// One entry of the change list.
class ReviewChangeRow : public Tappable {
public:
    ReviewChangeRow(const ReviewRow& row, std::function<void()> onTap, QWidget* parent) : Tappable(parent)
    {
        setObjectName(QStringLiteral("reviewChangeRow"));
        setOnTap(std::move(onTap));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(32);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(10, 0, 10, 0);
        line->setSpacing(8);
        // The names bound here and for the word delta are separate, since the icon's colour
        // follows the kind of change and the delta's colour follows its sign; an edited page can
        // have a warning icon beside a green delta.
        const auto [icon, role] = kindIcon(row.change.kind);
        auto* glyph = new IconGlyph(icon, 14, role, this);
        glyph->setObjectName(QStringLiteral("reviewChangeKind"));
        line->addWidget(glyph, 0, Qt::AlignVCenter);
        auto* title = new ElidedLabel(QString::number(row.position()) + QStringLiteral(". ") + row.change.title,
                                      TextTheme::of().bodySmall.font(), this);
        title->setMaxLines(1);
        title->setObjectName(QStringLiteral("reviewChangeTitle"));
        // The title takes all the spare width and is elided when that runs out; the word delta
        // after it gets no stretch.
        line->addWidget(title, 1, Qt::AlignVCenter);
        const auto [delta, deltaRole] = wordDelta(row.change);
        auto* words = new ElidedLabel(delta, TextTheme::of().labelSmall.font(), this);
        words->setObjectName(QStringLiteral("reviewWordDelta"));
        words->setTint(deltaRole);
        line->addWidget(words, 0, Qt::AlignVCenter);
        fade_ = new QVariantAnimation(this);
        fade_->setDuration(kSelectFadeMs);
        // The animation only moves shade_ and asks for a repaint; paintEvent does the drawing.
        connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            shade_ = v.toDouble();
            update();
        });
    }

    // Moves the row's highlight to the wanted state. shade_ runs from 0 to 1 and is what
    // paintEvent draws, while selected_ switches at once, so isSelected already gives the new
    // answer during a fade. Asking for the state the row is already in returns early and leaves a
    // running fade alone.
    void setSelected(bool selected, bool animate)
    {
        if (selected == selected_)
            return;
        selected_ = selected;
        // Needed before the branch without animation too, or a fade still running would overwrite
        // the shade set there.
        fade_->stop();
        if (animate && isVisible()) {
            // Starts from the shade on screen, not from an end point: a row deselected when its
            // shade has reached 0.4 fades from 0.4 to 0 without a jump.
            fade_->setStartValue(shade_);
            fade_->setEndValue(selected ? 1.0 : 0.0);
            fade_->start();
        } else {
            shade_ = selected ? 1.0 : 0.0;
            update();
        }
    }
    bool isSelected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (shade_ <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The shade is passed as the alpha of the hover colour, so the fill comes and goes with
        // the fade.
        p.setBrush(withAlpha(colorOf(ColorRole::hover), shade_));
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 6, 6);
    }

private:
    QVariantAnimation* fade_;
    bool selected_ = false;
    double shade_ = 0;
};

// One line of the text diff: its marker and text, tinted by its op.
class DiffRow : public QWidget {
public:
    DiffRow(const DiffLine& line, QWidget* parent) : QWidget(parent), op_(line.op)
    {
        setObjectName(QStringLiteral("reviewDiffRow"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(6, 1, 8, 1);
        row->setSpacing(0);
        const TextStyle& mono = AppText::of().mono;
        // Unchanged lines get an empty marker; its fixed width below keeps their text in line with
        // that of added and removed lines.
        const QString marker = op_ == DiffOp::added ? QStringLiteral("+") : op_ == DiffOp::removed ? kMinus : QString();
        const ColorRole markerRole =
            op_ == DiffOp::added ? ColorRole::success : op_ == DiffOp::removed ? ColorRole::danger : ColorRole::muted;
        auto* mark = plainLabel(marker, mono, markerRole, this);
        mark->setObjectName(QStringLiteral("reviewDiffMarker"));
        mark->setFixedWidth(16);
        mark->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Aligned to the top so that the marker stays beside the first line when a long text
        // wraps.
        row->addWidget(mark, 0, Qt::AlignTop);
        auto* text = plainLabel(line.text, mono, op_ == DiffOp::same ? ColorRole::muted : ColorRole::text, this);
        text->setObjectName(QStringLiteral("reviewDiffText"));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        row->addWidget(text, 1);
    }
    DiffOp op() const { return op_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Unchanged lines have no tint, which leaves the added and removed ones to stand out.
        if (op_ == DiffOp::same)
            return;
        QPainter p(this);
        p.fillRect(rect(), withAlpha(colorOf(op_ == DiffOp::added ? ColorRole::success : ColorRole::danger), 0.10));
    }

private:
    DiffOp op_;
};

// A side of the before/after pair whose page is missing: an A4 outline
// with its one word.
class MissingPage : public QWidget {
public:
    MissingPage(const QString& text, QWidget* parent) : QWidget(parent), text_(text)
    {
        setObjectName(QStringLiteral("reviewMissingPage"));
        // The word is painted and not held by a label, so the property is what lets it be read
        // from outside the class.
        setProperty("text", text_);
    }
    bool hasHeightForWidth() const override { return true; }
    // The ratio is width over height, so dividing a width by it gives the height. Inside PagePair
    // the geometry is set by hand and this value is not asked for.
    int heightForWidth(int w) const override { return int(std::lround(w / kA4AspectRatio)); }
    QSize sizeHint() const override { return QSize(200, heightForWidth(200)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(colorOf(ColorRole::border), 1));
        p.setBrush(Qt::NoBrush);
        // Moved in by half a pixel on each side, so that the one pixel wide pen covers whole
        // pixels and stays inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p.setFont(TextTheme::of().bodySmall.font());
        p.setPen(colorOf(ColorRole::muted));
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

// The before and after pair: two equal columns 14 apart, at most 620 wide in all.
class PagePair : public QWidget {
public:
    PagePair(ProviderContainer& container, const ReviewRow& row, const AppLocalizations& l10n, QWidget* parent)
        : QWidget(parent), container_(container), row_(row)
    {
        setObjectName(QStringLiteral("reviewPagePair"));
        // Builds one side of the pair. Each result has either a thumbnail or a missing page, not
        // both and not neither, and resizeEvent relies on that when it picks the widget to place.
        auto side = [&](bool after) {
            Side s;
            s.caption = new ElidedLabel(after ? l10n.reviewAfter() : l10n.reviewBefore(),
                                        TextTheme::of().labelSmall.font(), this);
            s.caption->setTint(ColorRole::muted);
            const PagePtr& page = after ? row.change.after : row.change.before;
            const std::optional<std::size_t>& index = after ? row.change.afterIndex : row.change.beforeIndex;
            // The page and its index must both be there: without the index there is no page number
            // to ask the thumbnail for. An added page ends here on its before side, a removed one
            // on its after side.
            if (!page || !index) {
                s.missing = new MissingPage(after ? l10n.reviewDeleted() : l10n.reviewNewPage(), this);
            } else {
                s.key = after ? row.after : row.before;
                // Indices count from 0 and pages from 1, so index 4 is page 5.
                s.page = int(*index) + 1;
                // The width of 200 only serves until the first resizeEvent, which passes the real
                // column width.
                s.thumb = new PageThumbnail(container_, s.key, s.page, 200, tapFor(after, s.page), this);
                s.thumb->setObjectName(after ? QStringLiteral("reviewAfterImage") : QStringLiteral("reviewBeforeImage"));
            }
            return s;
        };
        before_ = side(false);
        after_ = side(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override
    {
        const int column = columnWidth(w);
        // The same caption height and gap of 6 that resizeEvent uses; if they differ, the images
        // are cut off or leave a gap below.
        return captionHeight() + 6 + PageThumbnail::heightFor(column);
    }
    QSize sizeHint() const override { return QSize(maxWidth(), heightForWidth(maxWidth())); }

protected:
    // Places both sides by hand, since the pair has no layout: the before column starts at 0, the
    // after column one column width and one gap further right.
    void resizeEvent(QResizeEvent*) override
    {
        const int column = columnWidth(width());
        const int imageTop = captionHeight() + 6;
        int x = 0;
        for (Side* s : {&before_, &after_}) {
            s->caption->setGeometry(x, 0, column, captionHeight());
            const int h = PageThumbnail::heightFor(column);
            if (s->thumb) {
                // The source is set again with the new width, so that the thumbnail is asked for
                // at the size it will be shown in. The tap action is passed along each time, as
                // setSource takes it together with the page.
                s->thumb->setSource(s->key, s->page, column, tapFor(s == &after_, s->page));
                s->thumb->setGeometry(x, imageTop, column, h);
            } else {
                s->missing->setGeometry(x, imageTop, column, h);
            }
            x += column + ReviewTab::columnGap;
        }
    }

private:
    // One column of the pair. key and page are filled only when there is a thumbnail; they are
    // kept so that resizeEvent can set the source again.
    struct Side {
        ElidedLabel* caption = nullptr;
        PageThumbnail* thumb = nullptr;
        MissingPage* missing = nullptr;
        QString key;
        int page = 0;
    };
    static int maxWidth() { return ReviewTab::maxImagesWidth; }
    static int captionHeight() { return QFontMetrics(TextTheme::of().labelSmall.font()).height(); }
    static int columnWidth(int w)
    {
        // With the limits named above, a pair 620 or more wide gives columns of (620 - 14) / 2 =
        // 303, and one 320 wide gives 153. At 80 the result would be 33, so the floor of 40
        // applies and the after column runs past the right edge.
        return std::max(40, (std::min(w, ReviewTab::maxImagesWidth) - ReviewTab::columnGap) / 2);
    }
    // Only the after image opens its page.
    PageThumbnail::TapAction tapFor(bool after, int page) const
    {
        if (!after)
            return {};
        ProviderContainer* c = &container_;
        // Captures the container's address and copies of the id and page number, not the pair
        // itself. The container therefore has to outlive the thumbnail that holds this action.
        return [c, id = row_.documentId, page] { AppActions(*c).showPage(id, page); };
    }

    ProviderContainer& container_;
    // A copy, because rebuild replaces the tab's rows while the old page view is still on screen,
    // and resizeEvent goes on reading the document id from here.
    ReviewRow row_;
    Side before_;
    Side after_;
};

// The page diff of one row, in a scrolling column.
QWidget* pageDiffView(ProviderContainer& container, const ReviewRow& row, const AppLocalizations& l10n)
{
    // Made without a parent. showSelected passes the view to ReviewBody::setDiff, which adopts and
    // shows it.
    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("reviewPageDiff"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus); // a container: the controls in it take the focus
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(10);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    auto* title = new ElidedLabel(l10n.reviewPageTitle(row.position(), row.change.title),
                                  TextTheme::of().titleSmall.font(), content);
    title->setObjectName(QStringLiteral("reviewDiffTitle"));
    title->setMaxLines(1);
    header->addWidget(title, 1);
    // Both pages are tested first because an added or removed page has only one of them; the pill
    // appears only where a page on both sides changed its layout.
    if (row.change.before && row.change.after && row.change.before->layout() != row.change.after->layout()) {
        const ModelLabels labels(l10n);
        auto* pill = new Pill({.label = labels.layout(pageLayoutName(row.change.before->layout())) +
                                        QStringLiteral(" \u2192 ") +
                                        labels.layout(pageLayoutName(row.change.after->layout()))},
                              content);
        pill->setObjectName(QStringLiteral("reviewLayoutPill"));
        header->addWidget(pill, 0, Qt::AlignVCenter);
    }
    column->addLayout(header);
    column->addWidget(new PagePair(container, row, l10n, content));

    auto* textCaption = new ElidedLabel(l10n.reviewText(), TextTheme::of().labelSmall.font(), content);
    textCaption->setTint(ColorRole::muted);
    column->addSpacing(4);
    column->addWidget(textCaption);
    auto* box = new OutlinedBox({.padding = QMargins(0, 6, 0, 6), .radius = 8}, content);
    box->setObjectName(QStringLiteral("reviewTextBox"));
    auto* lines = new QWidget(box);
    auto* lineColumn = new QVBoxLayout(lines);
    lineColumn->setContentsMargins(0, 0, 0, 0);
    lineColumn->setSpacing(0);
    const std::vector<DiffLine> diff = row.change.lines();
    // Also true for an empty diff, so a page without lines of text gets the note instead of an
    // empty box.
    const bool same = std::all_of(diff.begin(), diff.end(), [](const DiffLine& l) { return l.op == DiffOp::same; });
    if (same) {
        auto* note = plainLabel(l10n.reviewSameText(), TextTheme::of().bodySmall, ColorRole::muted, lines);
        note->setObjectName(QStringLiteral("reviewSameText"));
        note->setContentsMargins(10, 2, 10, 6);
        note->setWordWrap(true);
        lineColumn->addWidget(note);
    }
    // Runs in both cases: when nothing differs, the unchanged lines still follow below the note.
    for (const DiffLine& line : diff)
        lineColumn->addWidget(new DiffRow(line, lines));
    box->setChild(lines);
    column->addWidget(box);
    // Takes up the spare height, so that a short diff stays at the top of the view.
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

// The body: list beside the diff from 620 pixels on, else stacked.
class ReviewBody : public QWidget {
public:
    explicit ReviewBody(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("reviewBody"));
        // Serves as a rectangle to remember: place sets its geometry and paintEvent fills that
        // area.
        line_ = divider(this);
    }
    // Takes both halves at once, because place does nothing until it has the two of them.
    void setParts(QWidget* list, QWidget* diff)
    {
        list_ = list;
        diff_ = diff;
        list_->setParent(this);
        diff_->setParent(this);
        list_->show();
        diff_->show();
        place();
    }
    // Swaps in another page view. The former one is neither hidden nor deleted here; that is left
    // to the caller, which still has the pointer.
    void setDiff(QWidget* diff)
    {
        diff_ = diff;
        diff_->setParent(this);
        // Giving a widget a new parent leaves it hidden in Qt, so it has to be shown again.
        diff_->show();
        // The body has no layout and a new child brings no resize event, so the positions are set
        // from here.
        place();
    }
    bool sideBySide() const { return width() >= ReviewTab::sideBySideWidth; }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(Qt::NoPen);
        p.setBrush(colorOf(ColorRole::border));
        // A hidden widget keeps its geometry, which is why the rule can be drawn from it.
        p.drawRect(line_->geometry());
    }

private:
    void place()
    {
        // A resize can arrive before setParts has supplied the two halves.
        if (!list_ || !diff_)
            return;
        line_->hide(); // painted by the body: one rule serves both directions
        const int w = width();
        const int h = height();
        if (sideBySide()) {
            // The diff gets what is left after the list's fixed width and one pixel for the rule,
            // so the three widths add up to w.
            const int left = w - ReviewTab::listWidth - 1;
            diff_->setGeometry(0, 0, left, h);
            line_->setGeometry(left, 0, 1, h);
            list_->setGeometry(left + 1, 0, ReviewTab::listWidth, h);
        } else {
            // The list is as high as its content up to stackedListHeight; a longer one scrolls
            // within that height.
            const int listHeight = std::min(ReviewTab::stackedListHeight, list_->sizeHint().height());
            list_->setGeometry(0, 0, w, listHeight);
            line_->setGeometry(0, listHeight, w, 1);
            // Held at 0 for a body lower than the list and the rule together, where the
            // subtraction would go negative.
            diff_->setGeometry(0, listHeight + 1, w, std::max(0, h - listHeight - 1));
        }
        // The rule is painted and not a visible child, so moving its geometry alone would not
        // redraw it.
        update();
    }

    QWidget* list_ = nullptr;
    QWidget* diff_ = nullptr;
    QFrame* line_;
};

// The change list's scrolling column, sized to its content for the stacked body.
class ChangeList : public QScrollArea {
public:
    explicit ChangeList(QWidget* parent) : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("reviewChangeList"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::NoFocus); // a container: the controls in it take the focus
    }
    QSize sizeHint() const override
    {
        // QScrollArea bounds its own size hint, which would hide the real height of a long list.
        // The content's own hint lets place choose between that height and its limit.
        return widget() ? QSize(ReviewTab::listWidth, widget()->sizeHint().height()) : QScrollArea::sizeHint();
    }
};

// One entry of the turn menu: 300 by 40, icon, prompt and time.
class TurnMenuRow : public Tappable {
public:
    // Takes no parent, since the QWidgetAction it is given to as default widget becomes its owner.
    TurnMenuRow(char32_t icon, const QString& text, const QString& time, std::function<void()> onChosen)
    {
        setObjectName(QStringLiteral("reviewTurnEntry"));
        setOnTap(std::move(onChosen));
        setFixedSize(ReviewTab::menuEntryWidth, ReviewTab::menuEntryHeight);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(10, 0, 10, 0);
        line->setSpacing(8);
        line->addWidget(new IconGlyph(icon, 14, ColorRole::muted, this));
        auto* label = new ElidedLabel(text, TextTheme::of().bodySmall.font(), this);
        label->setMaxLines(1);
        line->addWidget(label, 1);
        auto* when = new ElidedLabel(time, TextTheme::of().labelSmall.font(), this);
        when->setTint(ColorRole::muted);
        line->addWidget(when);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!underMouse())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colorOf(ColorRole::hover));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

} // namespace

// The tab's widgets and what was last shown in them. The pointers do not own anything: Qt parents
// delete the widgets. diff, listHeader and changeRows are replaced while the tab lives, so their
// values should not be kept elsewhere.
struct ReviewTab::Parts {
    QStackedLayout* stack = nullptr;
    EmptyState* empty = nullptr;
    QWidget* main = nullptr;
    PanelToolbar* toolbar = nullptr;
    TurnPicker* picker = nullptr;
    ElidedLabel* added = nullptr;
    ElidedLabel* removed = nullptr;
    ElidedLabel* words = nullptr;
    ElidedLabel* prompt = nullptr;
    QPushButton* undo = nullptr;
    ReviewBody* body = nullptr;
    ChangeList* list = nullptr;
    ElidedLabel* listHeader = nullptr;
    // One widget per entry of rows_, in the same order; showSelected matches them by index.
    std::vector<ReviewChangeRow*> changeRows;
    QWidget* diff = nullptr;
    Ptr<AppLocalizations> l10n;
    // The row whose page view is in place. Empty means that the view must be built anew and that
    // the rows take their state without a fade.
    std::optional<int> shownSelection;
};

namespace {

// What of the session the tab follows: each turn's id and its changes.
QStringList turnLines(const Ptr<SessionState>& s)
{
    // A turn t1 that took document d1 from version a to b becomes "t1|d1|a|b". A turn without
    // changes still adds its bare id, and a null session gives an empty list.
    QStringList turns;
    if (s)
        for (const TurnRecord& turn : s->turns) {
            QString line = turn.id;
            for (const TurnChange& change : turn.changes)
                line += QLatin1Char('|') + change.documentId + QLatin1Char('|') + change.before + QLatin1Char('|') +
                        change.after;
            turns.push_back(line);
        }
    return turns;
}

} // namespace

ReviewTab::ReviewTab(ProviderContainer& container, QString threadId, QWidget* parent)
    : QWidget(parent), container_(container), threadId_(std::move(threadId)), d_(std::make_unique<Parts>())
{
    setObjectName(QStringLiteral("ReviewTab"));
    // Read once and kept in Parts, since the toolbar, the menu and each rebuild take their texts
    // from it.
    d_->l10n = container.read(l10nProvider);
    const AppLocalizations& l10n = *d_->l10n;
    d_->stack = new QStackedLayout(this);
    d_->empty = new EmptyState(
        {.icon = kEmptyIcon, .title = l10n.reviewNoChangesTitle(), .message = l10n.reviewNoChangesMessage()}, this);
    d_->empty->setObjectName(QStringLiteral("reviewNoChanges"));
    d_->stack->addWidget(d_->empty);

    d_->main = new QWidget(this);
    auto* column = new QVBoxLayout(d_->main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Needs the texts and the main widget from above, and creates the toolbar that the next line
    // adds.
    buildToolbar();
    column->addWidget(d_->toolbar);
    column->addWidget(divider(d_->main));

    d_->body = new ReviewBody(d_->main);
    d_->list = new ChangeList(d_->body);
    column->addWidget(d_->body, 1);
    d_->diff = new QWidget(d_->body);
    d_->body->setParts(d_->list, d_->diff);
    d_->stack->addWidget(d_->main);

    // Only the turns matter here, not the phase or the activity that change
    // with every streamed event.
    session_.bind(turnLines, [this](const QStringList&) { rebuild(); });
    chosenId_.bind([](const std::optional<QString>& id) { return id; },
                   [this](const std::optional<QString>&) { rebuild(); });
    // The watches start last, after all parts exist and both callbacks are bound, because rebuild
    // writes to the toolbar, the list and the body. Until both have a value it returns without
    // doing anything.
    chosenId_.watch(container, reviewTurnProvider);
    session_.watch(container, sessionProvider(threadId_));
}

// The turn picker, the totals, the turn's prompt and its undo button.
void ReviewTab::buildToolbar()
{
    const AppLocalizations& l10n = *d_->l10n;
    d_->toolbar = new PanelToolbar(std::nullopt, d_->main);
    d_->toolbar->setObjectName(QStringLiteral("reviewToolbar"));
    d_->picker = new TurnPicker(d_->toolbar);
    d_->picker->setToolTip(l10n.reviewPickTurn());
    // Goes through a lambda, so the menu is filled from the turns known at the click and not from
    // those at construction.
    connect(d_->picker, &QAbstractButton::clicked, this, [this] { openTurnMenu(); });
    d_->toolbar->addWidget(d_->picker);
    d_->toolbar->addSpacing(8);
    const QFont small = TextTheme::of().labelSmall.font();
    // The totals keep their whole text on one line at every width.
    auto total = [&](const QString& name, ColorRole tint) {
        auto* label = new ElidedLabel({}, small, d_->toolbar);
        label->setObjectName(name);
        label->setTint(tint);
        label->setMaxLines(1);
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        d_->toolbar->addWidget(label);
        return label;
    };
    d_->added = total(QStringLiteral("reviewAdded"), ColorRole::success);
    d_->toolbar->addSpacing(6);
    d_->removed = total(QStringLiteral("reviewRemoved"), ColorRole::danger);
    d_->toolbar->addSpacing(4);
    d_->words = total(QStringLiteral("reviewWords"), ColorRole::muted);
    // On a narrow panel the prompt and the undo button take a second row.
    d_->toolbar->addWrapPoint(10);
    d_->prompt = new ElidedLabel({}, TextTheme::of().bodySmall.font(), d_->toolbar);
    d_->prompt->setObjectName(QStringLiteral("reviewPrompt"));
    d_->prompt->setMaxLines(1);
    d_->prompt->setTint(ColorRole::muted);
    d_->prompt->setToolTipWhenElided(true);
    // Ignored makes the layout disregard the width of the text, so a long prompt does not widen
    // the toolbar. It shrinks to leastPromptWidth at the least, is elided there, and shows the
    // whole text in its tooltip.
    d_->prompt->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    d_->prompt->setMinimumWidth(leastPromptWidth);
    d_->toolbar->addWidget(d_->prompt, 1);
    d_->undo = new QPushButton(l10n.reviewUndoTurn(), d_->toolbar);
    d_->undo->setObjectName(QStringLiteral("reviewUndoTurn"));
    d_->undo->setProperty("buttonKind", QStringLiteral("text"));
    d_->undo->setIcon(glyphIcon(kUndoIcon, colorOf(ColorRole::text)));
    d_->undo->setIconSize(QSize(13, 13));
    d_->undo->setCursor(Qt::PointingHandCursor);
    d_->undo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(d_->undo, &QPushButton::clicked, this, [this] { undoTurn(); });
    d_->toolbar->addWidget(d_->undo);
}

// Stops both watches while Parts still exists, since their callbacks run rebuild, which uses it.
ReviewTab::~ReviewTab()
{
    session_.stop();
    chosenId_.stop();
}

std::optional<int> ReviewTab::selectedRow() const
{
    if (rows_.empty())
        return std::nullopt;
    // selected_ is kept as it was set and only limited when read: with 3 rows, 5 gives row 2 and
    // -1 gives row 0. A rebuild that leaves fewer rows thus needs no correction of its own.
    return std::clamp(selected_, 0, int(rows_.size()) - 1);
}

void ReviewTab::selectRow(int index)
{
    selected_ = index;
    showSelected();
}

void ReviewTab::pickTurn(const QString& turnId)
{
    // Reset before the notifier is set, because the change of id can lead to rebuild, which would
    // otherwise show the new turn with the old turn's row.
    selected_ = 0;
    container_.notifier(reviewTurnProvider)->setState(turnId);
    rebuild(); // also when the id was chosen already
}

// Undoes the shown turn document by document and reports one result for all of them. If at least
// one document came back the message says so; if none did, it says that undo is not available.
void ReviewTab::undoTurn()
{
    if (!chosen_)
        return;
    const TurnRecord& turn = underReview_.at(*chosen_);
    const auto controller = container_.notifier(agentProvider);
    bool restored = false;
    // The call stands to the left of the "or", so it runs for every document. With restored on the
    // left, the first success would skip the remaining ones.
    for (const TurnChange& change : turn.changes)
        restored = controller->undoTurn(threadId_, turn.id, change.documentId) || restored;
    // Say that the turn was undone only when something came back.
    toast(restored ? d_->l10n->reviewReverted() : d_->l10n->changeSummaryUndoUnavailable());
}

bool ReviewTab::isSideBySide() const { return d_->body->sideBySide(); }
QWidget* ReviewTab::turnPicker() const { return d_->picker; }
QString ReviewTab::turnLabel() const { return d_->picker->text(); }
QWidget* ReviewTab::changeList() const { return d_->list; }
// Valid only until showSelected builds another view, which deletes this one.
QWidget* ReviewTab::pageDiff() const { return d_->diff; }

QList<ReviewTab::MenuEntry> ReviewTab::menuEntries() const
{
    QList<MenuEntry> entries;
    const AppLocalizations& l10n = *d_->l10n;
    // Taken once, so that all entries measure their age from the same moment.
    const DateTime now = DateTime::now();
    // Runs backwards because underReview_ is oldest first and the menu lists the newest at the
    // top: three turns appear as 2, 1, 0.
    for (int i = int(underReview_.size()) - 1; i >= 0; --i) {
        const TurnRecord& turn = underReview_.at(i);
        const bool newest = i == int(underReview_.size()) - 1;
        // The entry for the turn on display gets its own icon; the newest one wraps its prompt in
        // a text that marks it as the last turn.
        entries.push_back({turn.id, chosen_ && *chosen_ == i ? kChosenIcon : kTurnIcon,
                           newest ? l10n.reviewLastTurnEntry(turn.prompt) : turn.prompt,
                           relativeTime(l10n, turn.endedAt, now)});
    }
    return entries;
}

void ReviewTab::openTurnMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("reviewTurnMenu"));
    // A new menu is built for each opening, and this lets it delete itself and its entries when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const MenuEntry& entry : menuEntries()) {
        auto* action = new QWidgetAction(menu);
        // The row handles the tap itself, so it has to trigger its action and close the menu by
        // hand. The action's own signal then leads to pickTurn.
        auto* row = new TurnMenuRow(entry.icon, entry.text, entry.time, [menu, action] {
            action->trigger();
            menu->close();
        });
        action->setDefaultWidget(row);
        // The id is copied into the lambda, because the list of entries is gone by the time the
        // user chooses one.
        connect(action, &QAction::triggered, this, [this, id = entry.turnId] { pickTurn(id); });
        menu->addAction(action);
    }
    // popup returns at once and does not wait for a choice, which is why the menu lives on the
    // heap. It opens at the picker's lower left corner.
    menu->popup(d_->picker->mapToGlobal(QPoint(0, d_->picker->height())));
}

// Derives everything shown from the session and the chosen id: the turns under review, the chosen
// one, its rows, the toolbar texts and a new change list. It ends in showSelected, which fills the
// other half of the body. selected_ is left alone, so a rebuild caused by the session keeps the
// user's row where it still exists.
void ReviewTab::rebuild()
{
    // The two watches deliver separately; with only one value there is nothing to choose from yet.
    if (!session_.value() || !chosenId_.value())
        return;
    // The lines from turnLines only decide when to rebuild. The value read here is the whole
    // session state, and it may be null.
    const Ptr<SessionState>& session = *session_.value();
    underReview_ = turnsUnderReview(session ? session->turns : QList<TurnRecord>{});
    chosen_ = chosenTurnIndex(underReview_, *chosenId_.value());
    if (!chosen_) {
        // Without rows selectedRow answers none, which matches the empty state now on display.
        rows_.clear();
        d_->stack->setCurrentWidget(d_->empty);
        return;
    }
    d_->stack->setCurrentWidget(d_->main);
    const AppLocalizations& l10n = *d_->l10n;
    const TurnRecord& turn = underReview_.at(*chosen_);
    rows_ = reviewRows(*container_.read(snapshotStoreProvider), turn);

    const bool last = *chosen_ == int(underReview_.size()) - 1;
    // The number counts turns under review, not all turns of the thread: index 2 of five reads as
    // turn 3, and index 4 as the last turn.
    d_->picker->setText(last ? l10n.reviewLastTurn() : l10n.reviewTurnNumber(*chosen_ + 1));
    d_->picker->updateGeometry();
    const ReviewTotals totals = reviewTotals(rows_);
    d_->added->setText(QStringLiteral("+") + QString::number(totals.added));
    d_->removed->setText(kMinus + QString::number(totals.removed));
    // The sum of both directions, not the difference: 30 added and 12 removed give 42 words.
    d_->words->setText(l10n.reviewWords(totals.added + totals.removed));
    d_->prompt->setText(turn.prompt);

    // The change list, built anew: its rows are derived values of this build.
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(0);
    d_->listHeader = new ElidedLabel(l10n.reviewPagesChanged(qsizetype(rows_.size())), TextTheme::of().labelSmall.font(),
                                     content);
    d_->listHeader->setObjectName(QStringLiteral("reviewPagesChanged"));
    d_->listHeader->setTint(ColorRole::muted);
    auto* headerRow = new QHBoxLayout();
    headerRow->setContentsMargins(14, 0, 14, 6);
    headerRow->addWidget(d_->listHeader);
    column->addLayout(headerRow);
    // The old pointers go before setWidget deletes the widgets behind them.
    d_->changeRows.clear();
    for (int i = 0; i < int(rows_.size()); ++i) {
        // Capturing the index is enough, since rows_ and these widgets are replaced together in
        // the same call.
        auto* row = new ReviewChangeRow(rows_[std::size_t(i)], [this, i] { selectRow(i); }, content);
        d_->changeRows.push_back(row);
        column->addWidget(row);
    }
    column->addStretch(1);
    d_->list->setWidget(content); // the old content goes
    // The rows may now describe other pages under the same index, so the page view has to be built
    // again even when the selection did not move.
    d_->shownSelection.reset();
    // Also lays out the body again: the new page view goes through setDiff to place, which reads
    // the new list's height for the stacked form.
    showSelected();
}

// Brings the list's highlight and the page view in line with selectedRow. The rows are updated
// first and on each call; the costlier page view is built only when another row is selected or a
// rebuild has cleared shownSelection.
void ReviewTab::showSelected()
{
    const std::optional<int> selected = selectedRow();
    for (std::size_t i = 0; i < d_->changeRows.size(); ++i)
        d_->changeRows[i]->setSelected(selected && *selected == int(i), bool(d_->shownSelection));
    // A second tap on the selected row ends here, which keeps the view and its scroll position.
    if (d_->shownSelection && d_->shownSelection == selected)
        return;
    d_->shownSelection = selected;
    QWidget* next = nullptr;
    if (selected) {
        next = pageDiffView(container_, rows_[std::size_t(*selected)], *d_->l10n);
    } else {
        const AppLocalizations& l10n = *d_->l10n;
        next = new EmptyState({.icon = kNothingIcon,
                               .title = l10n.reviewNothingToCompareTitle(),
                               .message = l10n.reviewNothingToCompareMessage()});
        next->setObjectName(QStringLiteral("reviewNothingToCompare"));
    }
    // The body gets the new view before the old one is deleted, so its pointer does not refer to a
    // deleted widget at any point in the swap.
    QWidget* old = d_->diff;
    d_->diff = next;
    d_->body->setDiff(next);
    delete old;
}

} // namespace quillory
