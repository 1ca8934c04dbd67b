#include "ui/app_actions/confirm_delete_dialog.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "ui/common/plain_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quillory {

ConfirmDeleteDialog::ConfirmDeleteDialog(const AppLocalizations& l10n, const QString& title, const QString& body,
                                         QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfirmDeleteDialog"));
    setWindowTitle(plainWindowTitle(title));
    const AppThemeData& theme = ThemeController::instance().current();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 18);
    layout->setSpacing(14);
    // Titles of chats and documents are the user's or the agent's: plain text.
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("ConfirmDeleteTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    heading->setFont(theme.textTheme.headlineSmall.font());
    // A long title wraps instead of stretching the dialog past 560.
    heading->setMaximumWidth(maxWidth - 48);
    auto* text = new QLabel(body);
    text->setObjectName(QStringLiteral("ConfirmDeleteBody"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFixedWidth(bodyWidth);
    layout->addWidget(heading);
    layout->addWidget(text);
    cancel_ = new QPushButton(l10n.dialogCancel());
    cancel_->setObjectName(QStringLiteral("ConfirmDeleteCancel"));
    cancel_->setProperty("buttonKind", QStringLiteral("text"));
    cancel_->setAutoDefault(false);
    delete_ = new QPushButton(l10n.dialogDelete());
    delete_->setObjectName(QStringLiteral("ConfirmDeleteConfirm"));
    delete_->setDefault(true);
    delete_->setProperty("buttonKind", QStringLiteral("filled"));
    paintDeleteButton();
    connect(&ThemeController::instance(), &ThemeController::changed, this, &ConfirmDeleteDialog::paintDeleteButton);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(delete_, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel_);
    row->addWidget(delete_);
    layout->addLayout(row);
    delete_->setFocus();
}

void ConfirmDeleteDialog::paintDeleteButton()
{
    // Filled in the error colour, its text in the colour the theme puts on
    // filled buttons (white on the light red, dark on the dark theme's pale red).
    const AppThemeData& theme = ThemeController::instance().current();
    const QColor fill = theme.tokens.danger;
    const QColor hover = theme.brightness == Brightness::dark ? fill.lighter(110) : fill.darker(110);
    delete_->setStyleSheet(QStringLiteral("QPushButton#ConfirmDeleteConfirm { background-color: %1; color: %2; "
                                          "border: none; }\n"
                                          "QPushButton#ConfirmDeleteConfirm:hover "
                                          "{ background-color: %3; }")
                               .arg(fill.name(), theme.colors.onPrimary.name(), hover.name()));
}

Task<bool> confirmDelete(QPointer<QWidget> parent, QString title, QString body)
{
    if (!parent)
        co_return false;
    QPointer<ConfirmDeleteDialog> dialog = new ConfirmDeleteDialog(currentL10n(), title, body, parent);
    dialog->open();
    dialog->deleteButton()->setFocus();
    const std::optional<int> result = co_await waitForSignal(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
    co_return result && *result == QDialog::Accepted;
}

} // namespace quillory
