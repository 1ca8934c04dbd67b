#include "ui/access/access_dialog.h"

#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"
#include "ui/access/access_form.h"
#include "ui/common/scroll_page.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quillory {

AccessDialog::AccessDialog(ProviderContainer& container, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AccessDialog"));
    const auto l10n = container.read(l10nProvider);
    setWindowTitle(l10n->signInTitle());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);

    auto* scroll = scroll_ = newScrollPage(QStringLiteral("AccessDialogScroll"), this);
    QPointer<AccessDialog> self(this);
    form_ = new AccessForm(container, {.afterSignIn = [self] {
                                           if (self)
                                               self->accept();
                                       }});
    form_->setFixedWidth(formWidth);
    scroll->setWidget(form_);
    scroll->setFixedWidth(formWidth + 8);
    layout->addWidget(scroll, 1);

    cancel_ = new QPushButton(l10n->dialogCancel(), this);
    cancel_->setObjectName(QStringLiteral("AccessDialogCancel"));
    cancel_->setProperty("buttonKind", QStringLiteral("text"));
    cancel_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // The form asks for a new layout whenever its height changes (an error
    // shown or gone, a longer one).
    form_->installEventFilter(this);
    fitForm();
}

bool AccessDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form_ && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [this] { fitForm(); });
    return QDialog::eventFilter(watched, event);
}

void AccessDialog::fitForm()
{
    if (QLayout* own = form_->layout())
        own->activate();
    const int wanted = (form_->hasHeightForWidth() ? form_->heightForWidth(formWidth) : form_->sizeHint().height()) + 4;
    // What the dialog holds beside the form: its margins, the cancel row,
    // and the window's frame, which the screen's room must also hold.
    const QMargins margins = layout()->contentsMargins();
    const int besides = margins.top() + margins.bottom() + layout()->spacing() + cancel_->sizeHint().height();
    const int frame = isWindow() && frameGeometry().height() > height() ? frameGeometry().height() - height() : 40;
    const QScreen* shown = screen();
    const int room = shown ? shown->availableGeometry().height() - besides - frame : wanted;
    const int height = std::max(std::min(wanted, room), 120);
    if (scroll_->minimumHeight() == height && scroll_->maximumHeight() == height)
        return;
    scroll_->setFixedHeight(height);
    if (QLayout* own = layout())
        own->activate();
    resize(width(), sizeHint().height());
}

Task<> showAccessDialog(ProviderContainer* container, QPointer<QWidget> parent)
{
    if (!parent || !container)
        co_return;
    QPointer<AccessDialog> dialog = new AccessDialog(*container, parent->window());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    co_await waitForSignal(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
}

} // namespace quillory
