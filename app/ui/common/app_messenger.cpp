#include "ui/common/app_messenger.h"

#include "core/theme/app_theme.h"
#include "ui/common/accessible_role.h"
#include "ui/common/live_region.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace quillory {

GlobalKey<AppMessenger>& messengerKey()
{
    static GlobalKey<AppMessenger> key;
    return key;
}

GlobalKey<QWidget>& navigatorKey()
{
    static GlobalKey<QWidget> key;
    return key;
}

SnackBar::SnackBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AppSnackBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("AppSnackBarText"));
    // Notices quote titles and paths: never rich text.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    layout->addWidget(label_);
    AccessibleRole::set(this, QAccessible::AlertMessage);
    applyTheme();
    connect(&ThemeController::instance(), &ThemeController::changed, this, &SnackBar::applyTheme);
}

void SnackBar::setText(const QString& text) { label_->setText(text); }

QString SnackBar::text() const { return label_->text(); }

void SnackBar::applyTheme()
{
    const AppThemeData& theme = ThemeController::instance().current();
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, theme.colors.tooltipText);
    label_->setPalette(palette);
    QFont font = theme.textTheme.bodyMedium.font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    label_->setFont(font);
    update();
}

void SnackBar::paintEvent(QPaintEvent*)
{
    // The reversed colours of tooltips: the text colour as the fill.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ThemeController::instance().current().colors.onSurface);
    p.drawRoundedRect(QRectF(rect()), radius, radius);
}

AppMessenger::AppMessenger(QWidget* host) : QWidget(host)
{
    setObjectName(QStringLiteral("AppMessenger"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    bar_ = new SnackBar(this);
    bar_->setFixedWidth(barWidth);
    bar_->hide();
    // Each notice is said at once, as an alert.
    live_ = new LiveRegion(LiveRegion::Politeness::assertive, this);
    live_->setObjectName(QStringLiteral("NoticeAnnouncer"));
    hide();
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &AppMessenger::hideNotice);
    if (host)
        host->installEventFilter(this);
    place();
}

void AppMessenger::showNotice(const QString& message)
{
    hideNotice();
    bar_->setText(message);
    bar_->setFixedHeight(bar_->heightForWidth(barWidth));
    place();
    bar_->show();
    show();
    raise();
    live_->announce(message);
    timer_.start(noticeMs);
}

void AppMessenger::hideNotice()
{
    timer_.stop();
    bar_->hide();
    bar_->setText(QString());
    hide();
}

std::optional<QString> AppMessenger::currentNotice() const
{
    if (bar_->isHidden())
        return std::nullopt;
    return bar_->text();
}

bool AppMessenger::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent()) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            place();
        // Children added to the host later would cover the notice.
        if (event->type() == QEvent::ChildAdded && isVisible())
            raise();
    }
    return QWidget::eventFilter(watched, event);
}

void AppMessenger::place()
{
    if (auto* host = parentWidget()) {
        setGeometry(host->rect());
        const int x = (width() - bar_->width()) / 2;
        const int y = height() - bar_->height() - bottomMargin;
        bar_->move(std::max(0, x), std::max(0, y));
    }
}

void toast(const QString& message)
{
    if (AppMessenger* messenger = messengerKey().current())
        messenger->showNotice(message);
}

} // namespace quillory
