/*
 * Draws the floating bar over the preview and keeps it equal to the viewer state. The binding
 * hands each state to showState, which sets the buttons' actions and the two texts and widens the
 * bar if the page text needs it. A click changes nothing here directly: it calls the viewer
 * notifier, and the bar changes when the new state comes back through the binding. The texts are
 * painted digit by digit in equal cells, and the same measure decides how much room they get.
 */
#include "ui/pdf/pdf_preview_controls.h"

#include "core/theme/app_theme.h"
#include "features/workspace/viewer/viewer_notifier.h"
#include "l10n/l10n_provider.h"
#include "ui/common/accessible_role.h"
#include "ui/common/color_role.h"
#include "ui/common/icons.h"
#include "ui/common/toolbar_button.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quillory {

namespace {

// A short text of figures drawn with every digit in a cell of the same
// width, so that "9 / 12" and "10 / 12" do not jitter (tabular figures).
// Clickable only when it is given an action.
class FigureText : public QAbstractButton {
    Q_OBJECT
public:
    // The given width is also kept as the least width fitTo may set. A text that is not clickable
    // lets the mouse through to what lies below and never takes the focus.
    FigureText(int width, int height, bool clickable, QWidget* parent)
        : QAbstractButton(parent), clickable_(clickable), minWidth_(width)
    {
        setFixedSize(width, height);
        setFocusPolicy(clickable ? Qt::TabFocus : Qt::NoFocus);
        setAttribute(Qt::WA_Hover, clickable);
        if (clickable) {
            setCursor(Qt::PointingHandCursor);
        } else {
            setAttribute(Qt::WA_TransparentForMouseEvents);
            // It only tells the page: a text, with no action to press.
            AccessibleRole::set(this, QAccessible::StaticText);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (clickable_ && (hovered_ || isDown())) {
            p.setPen(Qt::NoPen);
            p.setBrush(colorOf(isDown() ? ColorRole::border : ColorRole::hover));
            p.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        // Font and colours are looked up at each paint, so a repaint is enough to pick up a change
        // in them.
        const QFont font = TextTheme::of().labelMedium.font();
        const QFontMetricsF metrics(font);
        const double cell = digitCell(metrics);
        const QString shown = text();
        auto advance = [&](QChar c) { return c.isDigit() ? cell : metrics.horizontalAdvance(c); };
        // widthOf has to measure as the advance lambda does, or the text would sit off centre and
        // outgrow the room fitTo made for it.
        const double total = widthOf(shown);
        p.setFont(font);
        p.setPen(colorOf(ColorRole::text));
        double x = (width() - total) / 2.0;
        // Centres the height from ascent to descent. With a height of 32, an ascent of 12 and a
        // descent of 4, the baseline is at 20 and the text spans 8 to 24.
        const double baseline = (height() + metrics.ascent() - metrics.descent()) / 2.0;
        for (QChar c : shown) {
            const double w = advance(c);
            // A narrow digit is centred in its cell: one 6 wide in a cell of 8 starts 1 pixel in.
            // Other characters have their own width as cell, so they get no shift.
            p.drawText(QPointF(x + (w - metrics.horizontalAdvance(c)) / 2.0, baseline), QString(c));
            x += w;
        }
    }
public:
    // Wide enough for the widest text it will show (at least its width as
    // made), with room on both sides: "4999 / 5000" fits as "9 / 12" does.
    void fitTo(const QString& widest)
    {
        // Rounded up so that no fraction is cut off. With a minimum of 64, a text 70.2 wide gives
        // 71 + 16 = 87, while one 30 wide gives 46 and stays at 64.
        const int needed = int(std::ceil(widthOf(widest))) + 2 * padding;
        const int w = std::max(minWidth_, needed);
        if (w != width())
            setFixedWidth(w);
    }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        hovered_ = true;
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        hovered_ = false;
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    static constexpr int padding = 8;

    // The widest of the ten digits sets the cell, so each of them fits whatever the font.
    static double digitCell(const QFontMetricsF& metrics)
    {
        double cell = 0;
        for (char digit = '0'; digit <= '9'; ++digit)
            cell = std::max(cell, metrics.horizontalAdvance(QChar(digit)));
        return cell;
    }
    static double widthOf(const QString& text)
    {
        const QFontMetricsF metrics(TextTheme::of().labelMedium.font());
        const double cell = digitCell(metrics);
        double total = 0;
        for (QChar c : text)
            total += c.isDigit() ? cell : metrics.horizontalAdvance(c);
        return total;
    }

    bool clickable_;
    int minWidth_;
    bool hovered_ = false;
};

// A vertical line 1 x 18 with 4 pixels on each side.
class Separator : public QWidget {
public:
    explicit Separator(QWidget* parent) : QWidget(parent) { setFixedSize(9, 18); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(4, 0, 1, 18), colorOf(ColorRole::border));
    }
};

} // namespace

PdfPreviewControls::PdfPreviewControls(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("ViewerControls"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(0);
    previous_ = new ToolbarButton({}, this);
    previous_->setObjectName(QStringLiteral("PreviousPage"));
    pageText_ = new FigureText(pageTextWidth, zoomTextHeight, false, this);
    pageText_->setObjectName(QStringLiteral("PageText"));
    next_ = new ToolbarButton({}, this);
    next_->setObjectName(QStringLiteral("NextPage"));
    zoomOut_ = new ToolbarButton({}, this);
    zoomOut_->setObjectName(QStringLiteral("ZoomOut"));
    // Kept under its own type here, because zoomText_ is a plain QWidget pointer without the
    // clicked signal connected below.
    auto* zoomText = new FigureText(zoomTextWidth, zoomTextHeight, true, this);
    zoomText_ = zoomText;
    zoomText_->setObjectName(QStringLiteral("ZoomText"));
    zoomIn_ = new ToolbarButton({}, this);
    zoomIn_->setObjectName(QStringLiteral("ZoomIn"));
    for (QWidget* w : std::initializer_list<QWidget*>{previous_, pageText_, next_, new Separator(this), zoomOut_, zoomText_, zoomIn_})
        row->addWidget(w, 0, Qt::AlignVCenter);

    const Ptr<AppLocalizations> l10n = container_.read(l10nProvider);
    const AppShortcut reset = AppShortcut::zoomReset;
    zoomText_->setToolTip(reset.label(*l10n) + QStringLiteral("  ·  ") + keysOf(QKeyCombination(Qt::ControlModifier, Qt::Key_0)));
    zoomText_->setAccessibleName(reset.label(*l10n));
    // Zoom 1.0 fits the widest page to the view's width, so 100% depends on the window and is not
    // the paper's real size.
    connect(zoomText, &QAbstractButton::clicked, this, [this] { container_.notifier(viewerProvider)->setZoom(1.0); });

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(AppTheme::pageShadow());
    setGraphicsEffect(shadow);

    // Set up last, since showState writes to the buttons and texts made above.
    viewer_.bind([](const ViewerStatePtr& s) { return s; }, [this](const ViewerStatePtr& s) { showState(s); });
    viewer_.watch(container_, viewerProvider);
}

PdfPreviewControls::~PdfPreviewControls() = default;

QString PdfPreviewControls::pageTextOf(const ViewerState& state)
{
    if (state.pageCount() == 0)
        return QStringLiteral("–");
    return QStringLiteral("%1 / %2").arg(state.page()).arg(state.pageCount());
}

// A zoom of 1.25 gives "125%", and 1.125 gives 112.5 and so "113%".
QString PdfPreviewControls::zoomTextOf(double zoom)
{
    // Halves away from zero, as std::round does.
    return QString::number(static_cast<long long>(std::round(zoom * 100))) + u'%';
}

void PdfPreviewControls::showState(const ViewerStatePtr& state)
{
    const Ptr<AppLocalizations> l10n = container_.read(l10nProvider);
    ProviderContainer* c = &container_;
    // The buttons keep their actions after showState returns, so the container's address is
    // captured by value and not through a local. The notifier is looked up at the click.
    auto viewer = [c] { return c->notifier(viewerProvider); };
    // A button that cannot act gets an empty action in place of its own.
    auto button = [&](ToolbarButton* b, char32_t icon, AppShortcut shortcut, bool enabled, std::function<void()> action) {
        b->setProps({.icon = icon,
                     .tooltip = shortcut.label(*l10n),
                     .shortcut = shortcut,
                     .onPressed = enabled ? std::move(action) : std::function<void()>()});
    };
    // On page 1 of 12 only next has an action, on page 12 only previous. With a page count of 0,
    // next has none either.
    button(previous_, icons::chevronLeft, AppShortcut::previousPage, state->page() >= 2, [viewer] { viewer()->previous(); });
    button(next_, icons::chevronRight, AppShortcut::nextPage, state->page() < state->pageCount(), [viewer] { viewer()->next(); });
    button(zoomOut_, icons::zoomOut, AppShortcut::zoomOut, state->zoom() > ViewerState::kMinZoom, [viewer] { viewer()->zoomOut(); });
    button(zoomIn_, icons::zoomIn, AppShortcut::zoomIn, state->zoom() < ViewerState::kMaxZoom, [viewer] { viewer()->zoomIn(); });
    // As wide as the last page's own text, so that paging through does not
    // move the bar.
    static_cast<FigureText*>(pageText_)->fitTo(pageTextOf(*state->copyWith({.page = state->pageCount()})));
    static_cast<QAbstractButton*>(pageText_)->setText(pageTextOf(*state));
    static_cast<QAbstractButton*>(zoomText_)->setText(zoomTextOf(state->zoom()));
    pageText_->update();
    zoomText_->update();
    // A wider page text widens the bar where it stands, on the same middle
    // and the same bottom line.
    if (const QSize hint = sizeHint(); isVisible() && hint.width() != width()) {
        // Moves the left edge by half the difference: from x = 250 and width 300 to a hint of 320
        // gives x = 240. QRect::bottom() is the last row inside, hence the + 1 to keep the lower
        // edge. A hidden bar is skipped here, as PdfPreview places it when it shows it.
        const QRect was = geometry();
        setGeometry(was.x() + (was.width() - hint.width()) / 2, was.bottom() + 1 - hint.height(), hint.width(),
                    hint.height());
    }
}

void PdfPreviewControls::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colorOf(ColorRole::border), 1));
    p.setBrush(colorOf(ColorRole::surface));
    // The half-pixel inset puts the 1 pixel border on whole pixels; on the bare edge it would be
    // half cut off and blurred.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace quillory

#include "pdf_preview_controls.moc"
