/*
 * Builds the pairing card once and then only switches its contents. Each change of the bridge runs
 * rebuild, which hands the current code and message to showPairing; that picks the spinner or the
 * code, sets the status and lays the card out again. The widget paints the dark layer itself and
 * swallows mouse presses, releases, double clicks and wheel turns that reach it. It does not hide
 * itself: wanted() tells the owner when it should be up.
 */
#include "ui/whatsapp/whatsapp_pairing_overlay.h"

#include "core/theme/app_theme.h"
#include "features/agent/whatsapp/whatsapp_bridge.h"
#include "l10n/app_localizations.h"
#include "ui/common/color_role.h"
#include "ui/common/elided_label.h"
#include "ui/common/icons.h"
#include "ui/common/spinner.h"
#include "ui/common/toolbar_button.h"
#include "ui/whatsapp/qr_code.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace quillory {

namespace {

class OverlayCard : public QWidget {
public:
    explicit OverlayCard(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("WhatsappPairingCard"));
        // Leaves the corners outside the rounded shape clear, so the dark layer shows through
        // there.
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(colorOf(ColorRole::border), 1));
        p.setBrush(colorOf(ColorRole::surface));
        // The half-pixel inset centres the 1 pixel border on whole pixels and keeps it inside the
        // widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

} // namespace

// The bridge may be null, in which case the card stays on the spinner and the waiting text. l10n
// must not be null, as the texts are read from it without a check.
WhatsappPairingOverlay::WhatsappPairingOverlay(std::shared_ptr<WhatsappBridge> bridge,
                                               std::shared_ptr<const AppLocalizations> l10n, QWidget* parent)
    : QWidget(parent), bridge_(std::move(bridge)), l10n_(std::move(l10n))
{
    setObjectName(QStringLiteral("WhatsappPairingOverlay"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);

    card_ = new OverlayCard(this);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(20, 12, 12, 20);
    column->setSpacing(10);
    // Closing only tells the bridge; the overlay stays until its owner takes it away.
    close_ = new ToolbarButton({.icon = icons::close, .tooltip = l10n_->whatsappClose(), .onPressed = [this] {
                                    if (bridge_)
                                        bridge_->dismissPairing();
                                }},
                               card_);
    close_->setObjectName(QStringLiteral("WhatsappPairingClose"));
    column->addWidget(close_, 0, Qt::AlignRight);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(0, 0, 8, 0);
    body->setSpacing(12);
    auto* title = new ElidedLabel(l10n_->whatsappTitle(), TextTheme::of().titleLarge.font(), card_);
    title->setObjectName(QStringLiteral("WhatsappPairingTitle"));
    title->setMaxLines(1);
    body->addWidget(title);
    auto* scan = new ElidedLabel(l10n_->whatsappScan(), TextTheme::of().bodyMedium.font(), card_);
    scan->setObjectName(QStringLiteral("WhatsappPairingScan"));
    scan->setAlignment(Qt::AlignHCenter);
    body->addWidget(scan);

    codeBox_ = new QWidget(card_);
    codeBox_->setObjectName(QStringLiteral("WhatsappPairingCodeBox"));
    // The fixed height keeps the card from jumping when the code replaces the spinner.
    codeBox_->setFixedHeight(codeSize);
    auto* stack = new QStackedLayout(codeBox_);
    auto* waiting = new QWidget(codeBox_);
    auto* centre = new QHBoxLayout(waiting);
    spinner_ = new Spinner(28, 2.5, ColorRole::primary, waiting);
    spinner_->setFixedSize(28, 28);
    centre->addWidget(spinner_, 0, Qt::AlignCenter);
    auto* codeHolder = new QWidget(codeBox_);
    auto* codeRow = new QHBoxLayout(codeHolder);
    codeRow->setContentsMargins(0, 0, 0, 0);
    code_ = new QrCode(codeSize, codeHolder);
    codeRow->addWidget(code_, 0, Qt::AlignCenter);
    // The order of adding sets the page numbers showPairing relies on: 0 is the spinner, 1 the
    // code.
    stack->addWidget(waiting);
    stack->addWidget(codeHolder);
    body->addWidget(codeBox_);

    status_ = new ElidedLabel({}, TextTheme::of().bodySmall.font(), card_);
    status_->setObjectName(QStringLiteral("WhatsappPairingStatus"));
    status_->setTint(ColorRole::muted);
    status_->setAlignment(Qt::AlignHCenter);
    body->addWidget(status_);
    column->addLayout(body);

    if (bridge_)
        connect(bridge_.get(), &WhatsappBridge::changed, this, &WhatsappPairingOverlay::rebuild);
    // Must come after all the widgets exist, since it writes to code_, status_ and the stack at
    // once.
    rebuild();
}

bool WhatsappPairingOverlay::wanted(const WhatsappBridge& bridge) { return bridge.showPairing() && !bridge.ready(); }

QString WhatsappPairingOverlay::statusText() const { return status_->text(); }

void WhatsappPairingOverlay::rebuild()
{
    if (bridge_)
        showPairing(bridge_->qr(), bridge_->message());
    else
        showPairing(std::nullopt, std::nullopt);
}

void WhatsappPairingOverlay::showPairing(const std::optional<QString>& qr, const std::optional<QString>& message)
{
    // The cast holds because the constructor gives codeBox_ a QStackedLayout.
    auto* stack = static_cast<QStackedLayout*>(codeBox_->layout());
    if (qr && !qr->isEmpty()) {
        code_->setText(*qr);
        stack->setCurrentIndex(1);
    } else {
        // An empty code counts as none. The last code stays in code_, hidden behind the spinner.
        stack->setCurrentIndex(0);
    }
    status_->setText(message.value_or(l10n_->whatsappWaiting()));
    // A new status text can change the card's height, so the placement runs again without a real
    // resize. The handler therefore must not read its event, which is null here.
    resizeEvent(nullptr);
}

void WhatsappPairingOverlay::resizeEvent(QResizeEvent*)
{
    // Leaves at least 16 pixels on each side: a window 800 wide gives a card of 340 at x = 230,
    // one 300 wide gives 268 at x = 16.
    const int w = std::min(cardWidth, std::max(0, width() - 32));
    QLayout* layout = card_->layout();
    // Where the content's height depends on its width, it is asked for at the width just chosen.
    const int h = layout->hasHeightForWidth() ? layout->totalHeightForWidth(w) : layout->totalSizeHint().height();
    // A card taller than the window starts at the top edge, so Close stays in reach.
    card_->setGeometry((width() - w) / 2, std::max(0, (height() - h) / 2), w, h);
}

void WhatsappPairingOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // 255 * 0.65 + 0.5 is 166.25, cut to an alpha of 166.
    p.fillRect(rect(), QColor(0, 0, 0, int(255 * scrim + 0.5)));
}

void WhatsappPairingOverlay::mousePressEvent(QMouseEvent* event)
{
    // The layer blocks what lies below it.
    event->accept();
}

bool WhatsappPairingOverlay::event(QEvent* event)
{
    // Returning true ends the event here, so it does not pass on to the parent widget. Presses
    // take the default route to mousePressEvent.
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        event->accept();
        return true;
    default: return QWidget::event(event);
    }
}

} // namespace quillory
