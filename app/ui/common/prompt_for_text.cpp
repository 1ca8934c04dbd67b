#include "ui/common/prompt_for_text.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "ui/common/elided_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillory {

PromptDialog::PromptDialog(const QString& title, const PromptOptions& options, const AppLocalizations& l10n,
                           QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PromptDialog"));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(0);
    auto* heading = new ElidedLabel(title, TextTheme::of().titleLarge.font(), this);
    heading->setObjectName(QStringLiteral("PromptTitle"));
    layout->addWidget(heading);
    layout->addSpacing(16);

    field_ = new QLineEdit(options.initial, this);
    field_->setObjectName(QStringLiteral("PromptField"));
    field_->setPlaceholderText(options.hint);
    field_->setFixedWidth(fieldWidth);
    layout->addWidget(field_);
    layout->addSpacing(20);

    cancel_ = new QPushButton(l10n.dialogCancel(), this);
    cancel_->setObjectName(QStringLiteral("PromptCancel"));
    cancel_->setProperty("buttonKind", QStringLiteral("text"));
    cancel_->setAutoDefault(false);
    confirm_ = new QPushButton(options.action.value_or(l10n.promptSave()), this);
    confirm_->setObjectName(QStringLiteral("PromptConfirm"));
    confirm_->setProperty("buttonKind", QStringLiteral("filled"));
    confirm_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    layout->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
    connect(field_, &QLineEdit::returnPressed, this, &QDialog::accept);
    field_->setFocus();
}

std::optional<QString> PromptDialog::answer() const
{
    if (result() != QDialog::Accepted)
        return std::nullopt;
    const QString text = field_->text().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

Task<std::optional<QString>> promptForText(QPointer<QWidget> parent, QString title, PromptOptions options)
{
    if (!parent)
        co_return std::nullopt;
    QPointer<PromptDialog> dialog = new PromptDialog(title, options, currentL10n(), parent->window());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    dialog->field()->setFocus();
    co_await waitForSignal(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    std::optional<QString> answer = dialog->answer();
    dialog->deleteLater();
    co_return answer;
}

} // namespace quillory
