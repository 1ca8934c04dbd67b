#include "ui/app_actions/template_picker.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/icons.h"
#include "ui/common/template_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quillory {

TemplatePicker::TemplatePicker(const AppLocalizations& l10n, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TemplatePicker"));
    setWindowTitle(l10n.newDocument());
    // As wide as allowed, but never wider than the window leaves room for.
    int width = maxWidth;
    if (parent && parent->window())
        width = std::clamp(parent->window()->width() - 2 * windowMargin, minWidth, maxWidth);
    setFixedWidth(width);
    const TextTheme& text = TextTheme::of();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(0);
    auto* title = new QLabel(l10n.newDocument(), this);
    title->setObjectName(QStringLiteral("TemplatePickerTitle"));
    title->setFont(text.titleLarge.font());
    auto* help = new QLabel(l10n.templatePickerHelp(), this);
    help->setObjectName(QStringLiteral("TemplatePickerHelp"));
    help->setFont(text.bodySmall.font());
    help->setWordWrap(true);
    QPalette muted = help->palette();
    muted.setColor(QPalette::WindowText, text.bodySmall.color);
    help->setPalette(muted);
    layout->addWidget(title);
    layout->addSpacing(4);
    layout->addWidget(help);
    layout->addSpacing(16);
    const auto& templates = docTemplates();
    for (std::size_t i = 0; i < templates.size(); ++i) {
        if (i > 0)
            layout->addSpacing(tileGap);
        auto* tile = new TemplateTile(
            templates[i],
            [this, i] {
                chosen_ = i;
                accept();
            },
            l10n, this);
        layout->addWidget(tile);
    }
    auto* cancel = new QPushButton(glyphIcon(icons::close), l10n.dialogCancel(), this);
    cancel->setObjectName(QStringLiteral("TemplatePickerCancel"));
    cancel->setProperty("buttonKind", QStringLiteral("text"));
    cancel->setIconSize(QSize(16, 16));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel);
    layout->addSpacing(14);
    layout->addLayout(row);
}

std::optional<DocTemplate> TemplatePicker::chosen() const
{
    if (!chosen_ || result() != QDialog::Accepted)
        return std::nullopt;
    return docTemplates()[*chosen_];
}

Task<std::optional<DocTemplate>> pickTemplate(QPointer<QWidget> parent)
{
    if (!parent)
        co_return std::nullopt;
    QPointer<TemplatePicker> picker = new TemplatePicker(currentL10n(), parent->window());
    picker->setWindowModality(Qt::WindowModal);
    picker->open();
    co_await waitForSignal(picker.data(), &QDialog::finished);
    if (!picker)
        co_return std::nullopt;
    std::optional<DocTemplate> chosen = picker->chosen();
    picker->deleteLater();
    co_return chosen;
}

} // namespace quillory
