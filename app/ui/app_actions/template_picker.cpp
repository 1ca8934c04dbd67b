#include "ui/app_actions/template_picker.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace quillory {

namespace {

// A tile of one template: accent stripe, title, description, page count.
class TemplateTileButton : public QPushButton {
public:
    TemplateTileButton(const DocTemplate& tpl, QWidget* parent) : QPushButton(parent), accent_(QColor::fromRgba(tpl.accent))
    {
        setObjectName(QStringLiteral("TemplateTile"));
        setAccessibleName(tpl.title);
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(18, 12, 14, 12);
        layout->setSpacing(2);
        auto* title = new QLabel(tpl.title);
        title->setTextFormat(Qt::PlainText);
        QFont bold = title->font();
        bold.setWeight(QFont::DemiBold);
        title->setFont(bold);
        auto* description = new QLabel(tpl.description);
        description->setTextFormat(Qt::PlainText);
        description->setWordWrap(true);
        for (QLabel* label : {title, description}) {
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            layout->addWidget(label);
        }
        setMinimumHeight(64);
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppTokens& tokens = AppTokens::of();
        p.setPen(QPen(tokens.border, 1));
        p.setBrush(underMouse() ? tokens.hover : palette().color(QPalette::Base));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.fillRect(QRect(0, 10, 4, height() - 20), accent_);
        QWidget::paintEvent(event);
    }

private:
    QColor accent_;
};

} // namespace

TemplatePicker::TemplatePicker(const AppLocalizations& l10n, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TemplatePicker"));
    setWindowTitle(l10n.newDocument());
    setMaximumWidth(520);
    const TextTheme& text = ThemeController::instance().current().textTheme;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(6);
    auto* title = new QLabel(l10n.newDocument());
    title->setObjectName(QStringLiteral("TemplatePickerTitle"));
    title->setFont(text.titleLarge.font());
    auto* help = new QLabel(l10n.templatePickerHelp());
    help->setObjectName(QStringLiteral("TemplatePickerHelp"));
    help->setFont(text.bodySmall.font());
    help->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(help);
    layout->addSpacing(10);
    const auto& templates = docTemplates();
    for (std::size_t i = 0; i < templates.size(); ++i) {
        auto* tile = new TemplateTileButton(templates[i], this);
        connect(tile, &QPushButton::clicked, this, [this, i] {
            chosen_ = i;
            accept();
        });
        layout->addWidget(tile);
    }
    auto* cancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), l10n.dialogCancel());
    cancel->setObjectName(QStringLiteral("TemplatePickerCancel"));
    cancel->setFlat(true);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel);
    layout->addSpacing(6);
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
    QPointer<TemplatePicker> picker = new TemplatePicker(currentL10n(), parent);
    picker->setAttribute(Qt::WA_DeleteOnClose, false);
    picker->open();
    co_await waitForSignal(picker.data(), &QDialog::finished);
    if (!picker)
        co_return std::nullopt;
    std::optional<DocTemplate> chosen = picker->chosen();
    picker->deleteLater();
    co_return chosen;
}

} // namespace quillory
