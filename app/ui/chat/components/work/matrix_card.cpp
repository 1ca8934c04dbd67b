#include "ui/chat/components/work/matrix_card.h"

#include "core/json/json.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "ui/chat/components/chrome/card_expansion.h"
#include "ui/chat/components/chrome/card_width.h"
#include "ui/chat/components/chrome/component_frame.h"
#include "ui/chat/components/chrome/prop_readers.h"
#include "ui/chat/components/chrome/selectable_text.h"
#include "ui/common/elided_label.h"

#include <QVBoxLayout>

namespace quillory {

MatrixCard::MatrixCard(CardContext context, const Json& props, QWidget* parent)
    : ComponentCard(std::move(context), parent)
{
    setObjectName(QStringLiteral("MatrixCard"));
    frame_ = new ComponentFrame({.icon = icon});
    width_ = CardWidth::fillCard(this, maxWidth, frame_);
    setProps(props);
}

void MatrixCard::showProps(const Json& props, const Json*)
{
    const AppLocalizations& l10n = context().texts();
    const std::vector<Json> sections = propMaps(propAt(props, "sections"));
    sections_.clear();
    width_->setVisible(!sections.empty());
    if (sections.empty()) {
        frame_->setBody(nullptr);
        return;
    }
    long long total = 0;
    for (const Json& section : sections)
        total += propStrings(propAt(section, "items")).size();
    QString subtitle = l10n.matrixChecked(total);
    const QStringList pages = propStrings(propAt(props, "pages"));
    if (!pages.isEmpty())
        subtitle += QStringLiteral(" · ") + l10n.matrixPagesRead(pages.join(QStringLiteral(", ")));
    frame_->setProps({.icon = icon,
                      .title = propStr(propAt(props, "title"), l10n.matrixDefaultTitle()),
                      .subtitle = subtitle,
                      .accent = std::nullopt,
                      .bodyInset = QMargins()});

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("MatrixSections"));
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    QFont titleFont = TextTheme::of().labelLarge.font();
    titleFont.setWeight(QFont::DemiBold);
    for (const Json& section : sections) {
        const QStringList items = propStrings(propAt(section, "items"));
        auto* title = new ElidedLabel(propStr(propAt(section, "title")) + QStringLiteral(" (") +
                                          QString::number(items.size()) + QStringLiteral(")"),
                                      titleFont);
        title->setObjectName(QStringLiteral("MatrixSectionTitle"));
        auto* expansion = new CardExpansion({.title = title, .compact = true}, body);
        expansion->setObjectName(QStringLiteral("MatrixSection"));
        for (qsizetype i = 0; i < items.size(); ++i) {
            auto* item = new SelectableText(QStringLiteral("• ") + items[i], TextTheme::of().bodySmall.font(),
                                            ColorRole::muted);
            item->setObjectName(QStringLiteral("MatrixItem"));
            item->setLineHeight(1.4);
            if (i > 0)
                item->setContentsMargins(0, 6, 0, 0);
            expansion->addChild(item);
        }
        list->addWidget(expansion);
        sections_.append(expansion);
    }
    frame_->setBody(body);
}

} // namespace quillory
