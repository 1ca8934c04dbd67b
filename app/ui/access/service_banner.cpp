/*
 * Turns a service status into the strip's texts and paints the strip. present() keeps the status
 * weakly, derives the texts with textsFor() and hands them to presentTexts(), which shows or hides
 * the widget. "Details" opens a dialog from the stored texts, and "Try again" starts a check on
 * the status last presented. The banner does not subscribe to the status, so present() has to be
 * called again after a change.
 */
#include "ui/access/service_banner.h"

#include "core/async/async.h"
#include "core/platform/debug_output.h"
#include "core/theme/app_theme.h"
#include "features/access/service_status.h"
#include "l10n/app_localizations.h"
#include "ui/common/color_role.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/plain_text.h"
#include "ui/common/shell_icons.h"
#include "ui/common/theme_watch.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillory {

std::optional<ServiceBanner::Texts> ServiceBanner::textsFor(const ServiceStatus& status, const AppLocalizations& l10n)
{
    // An unreachable service says more than a maintenance notice it cannot confirm.
    if (status.unreachable())
        return Texts{Kind::unreachable, l10n.serviceUnavailableTitle(), l10n.serviceUnavailableText()};
    // The title is fixed here; the service's own message becomes the dialog text, and an empty
    // message falls back to the default text.
    if (status.maintenance())
        return Texts{Kind::maintenance, l10n.serviceMaintenance(),
                     status.message().isEmpty() ? l10n.maintenanceDefaultText() : status.message()};
    return std::nullopt;
}

ServiceBanner::ServiceBanner(std::shared_ptr<const AppLocalizations> l10n, QWidget* parent)
    : QWidget(parent), l10n_(std::move(l10n))
{
    setObjectName(QStringLiteral("ServiceBanner"));
    auto* row = new QHBoxLayout(this);
    // The bottom margin is one pixel more than the top, which leaves the content centred above the
    // one-pixel line painted along the bottom edge.
    row->setContentsMargins(16, 6, 12, 7);
    row->setSpacing(10);
    icon_ = new IconGlyph(shell_icons::wifiOff, 16, ColorRole::warning, this);
    icon_->setObjectName(QStringLiteral("ServiceBannerIcon"));
    title_ = new ElidedLabel({}, TextTheme::of().bodyMedium.font(), this);
    title_->setObjectName(QStringLiteral("ServiceBannerText"));
    title_->setMaxLines(1);
    details_ = new QPushButton(l10n_->bannerDetails(), this);
    details_->setObjectName(QStringLiteral("ServiceBannerDetails"));
    details_->setProperty("buttonKind", QStringLiteral("text"));
    details_->setAutoDefault(false);
    tryAgain_ = new QPushButton(l10n_->bannerTryAgain(), this);
    tryAgain_->setObjectName(QStringLiteral("ServiceBannerTryAgain"));
    tryAgain_->setAutoDefault(false);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(title_, 1, Qt::AlignVCenter);
    row->addWidget(details_, 0, Qt::AlignVCenter);
    row->addWidget(tryAgain_, 0, Qt::AlignVCenter);

    connect(details_, &QPushButton::clicked, this, &ServiceBanner::openDetails);
    connect(tryAgain_, &QPushButton::clicked, this, [this] {
        // The status is held weakly, so a click after it has gone does nothing.
        if (auto status = status_.lock())
            spawn(status->check(), [](std::exception_ptr error) {
                debugLine(QStringLiteral("status check failed: ") + errorText(error));
            });
    });
    // The strip's colours are read in paintEvent(), so a new theme needs just a repaint here.
    theme_ = std::make_unique<ThemeWatch>(this, [this] { update(); });
    // Starts hidden, as a child that is not hidden explicitly would appear along with its parent
    // before a status is presented.
    hide();
}

ServiceBanner::~ServiceBanner() = default;

void ServiceBanner::present(const std::shared_ptr<ServiceStatus>& status)
{
    status_ = status;
    presentTexts(status ? textsFor(*status, *l10n_) : std::nullopt, status && status->checking());
}

void ServiceBanner::presentTexts(std::optional<Texts> texts, bool checking)
{
    // Stored before the early return, so a hidden banner holds no texts either. A details dialog
    // that is already open stays open.
    texts_ = std::move(texts);
    if (!texts_) {
        setVisible(false);
        return;
    }
    icon_->setGlyph(texts_->kind == Kind::unreachable ? shell_icons::wifiOff : shell_icons::construction);
    title_->setText(texts_->title);
    tryAgain_->setEnabled(!checking);
    setVisible(true);
}

void ServiceBanner::openDetails()
{
    if (!texts_)
        return;
    // At most one details dialog stays open: the earlier one is closed first, and its
    // WA_DeleteOnClose frees it while dialog_ moves on to the new one.
    if (dialog_)
        dialog_->close();
    auto* dialog = new ServiceDetailsDialog(texts_->title, texts_->text, *l10n_, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog_ = dialog;
    dialog->open();
}

void ServiceBanner::paintEvent(QPaintEvent*)
{
    // A warm wash over the surface, with a hairline towards the shell.
    QPainter p(this);
    const QColor surface = colorOf(ColorRole::surface);
    // The opaque surface goes first because the wash has an opacity of 0.10 and would otherwise
    // let whatever lies behind show through.
    p.fillRect(rect(), surface);
    p.fillRect(rect(), withAlpha(colorOf(ColorRole::warning), 0.10));
    p.fillRect(QRect(0, height() - 1, width(), 1), colorOf(ColorRole::border));
}

ServiceDetailsDialog::ServiceDetailsDialog(const QString& title, const QString& text, const AppLocalizations& l10n,
                                           QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ServiceDetailsDialog"));
    setWindowTitle(plainWindowTitle(title));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(0);
    auto* heading = new ElidedLabel(title, TextTheme::of().titleLarge.font(), this);
    heading->setObjectName(QStringLiteral("ServiceDetailsTitle"));
    auto* body = new ElidedLabel(text, TextTheme::of().bodyMedium.font(), this);
    body->setObjectName(QStringLiteral("ServiceDetailsText"));
    body->setTint(ColorRole::muted);
    // With the side margins of 24 the dialog is at least 24 + 380 + 24 = 428 pixels wide.
    body->setFixedWidth(380);
    layout->addWidget(heading);
    layout->addSpacing(12);
    layout->addWidget(body);
    layout->addSpacing(20);
    gotIt_ = new QPushButton(l10n.gotIt(), this);
    gotIt_->setObjectName(QStringLiteral("ServiceDetailsGotIt"));
    gotIt_->setProperty("buttonKind", QStringLiteral("filled"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(gotIt_);
    layout->addLayout(buttons);
    connect(gotIt_, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace quillory
