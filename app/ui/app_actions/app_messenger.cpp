#include "ui/app_actions/app_messenger.h"

#include "core/theme/app_theme.h"

#include <QEvent>
#include <QLabel>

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

AppMessenger::AppMessenger(QWidget* host) : QWidget(host)
{
    setObjectName(QStringLiteral("AppMessenger"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    bar_ = new QLabel(this);
    bar_->setObjectName(QStringLiteral("AppSnackBar"));
    // Notices quote titles and paths: never rich text.
    bar_->setTextFormat(Qt::PlainText);
    bar_->setWordWrap(true);
    bar_->setFixedWidth(barWidth);
    bar_->setMargin(14);
    const ThemeColors& colors = ThemeController::instance().current().colors;
    QColor back = colors.onSurface;
    bar_->setStyleSheet(QStringLiteral("QLabel#AppSnackBar { background: %1; color: %2; border-radius: 8px; }")
                            .arg(back.name(), colors.tooltipText.name()));
    bar_->hide();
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
    bar_->adjustSize();
    place();
    bar_->show();
    show();
    raise();
    timer_.start(noticeMs);
}

void AppMessenger::hideNotice()
{
    timer_.stop();
    bar_->hide();
    bar_->clear();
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
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    return QWidget::eventFilter(watched, event);
}

void AppMessenger::place()
{
    if (auto* host = parentWidget()) {
        setGeometry(host->rect());
        const int x = (width() - bar_->width()) / 2;
        const int y = height() - bar_->height() - 24;
        bar_->move(std::max(0, x), std::max(0, y));
    }
}

void toast(const QString& message)
{
    if (AppMessenger* messenger = messengerKey().current())
        messenger->showNotice(message);
}

} // namespace quillory
