#include "ui/document/metrics_editor.h"

#include "l10n/app_localizations.h"
#include "ui/common/flow_layout.h"
#include "ui/common/outlined_box.h"
#include "ui/document/synced_text_field.h"

#include <QVBoxLayout>

namespace quillory {

MetricsEditor::MetricsEditor(EditorContext context, QWidget* parent)
    : BlockEditor(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("MetricsEditor"));
    flow_ = new FlowLayout(spacing, spacing, this);
    flow_->setContentsMargins(0, 4, 0, 4);
}

MetricsEditor::Card MetricsEditor::makeCard()
{
    Card card;
    auto* box = new OutlinedBox({.padding = QMargins(8, 8, 8, 8), .radius = 8}, this);
    box->setObjectName(QStringLiteral("metricCard"));
    box->setFixedWidth(cardWidth);
    auto* inner = new QWidget(box);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Scheduler& scheduler = *context_.scheduler;
    card.label = new SyncedTextField(scheduler, {}, inner);
    card.label->setObjectName(QStringLiteral("metricLabel"));
    card.value = new SyncedTextField(scheduler, {}, inner);
    card.value->setObjectName(QStringLiteral("metricValue"));
    card.change = new SyncedTextField(scheduler, {}, inner);
    card.change->setObjectName(QStringLiteral("metricChange"));
    column->addWidget(card.label);
    column->addWidget(card.value);
    column->addWidget(card.change);
    box->setChild(inner);
    card.box = box;
    flow_->addWidget(box);
    return card;
}

void MetricsEditor::showBlock(const BlockPtr& block, OnChanged onChanged)
{
    const auto metrics = std::static_pointer_cast<const MetricsBlock>(block);
    const QList<Metric>& items = metrics->items();
    while (int(cards_.size()) < items.size())
        cards_.push_back(makeCard());
    while (int(cards_.size()) > items.size()) {
        delete cards_.back().box;
        cards_.pop_back();
    }
    const AppLocalizations& l10n = *context_.l10n;
    for (int i = 0; i < items.size(); ++i) {
        const Metric& m = items.at(i);
        // A commit in card i replaces that one metric; the other two fields
        // keep what the document holds.
        auto replace = [metrics, onChanged, i](std::optional<QString> label, std::optional<QString> value,
                                               std::optional<QString> delta) {
            QList<Metric> next = metrics->items();
            const Metric& old = next.at(i);
            next[i] = Metric(label.value_or(old.label()), value.value_or(old.value()), delta.value_or(old.delta()));
            onChanged(std::make_shared<const MetricsBlock>(metrics->id(), next));
        };
        Card& card = cards_[std::size_t(i)];
        card.label->configure({.value = m.label(),
                               .onCommit = [replace](const QString& t) { replace(t, std::nullopt, std::nullopt); },
                               .style = SyncedTextField::Style{.name = QStringLiteral("labelSmall")},
                               .hint = l10n.editorMetricLabel()});
        card.value->configure({.value = m.value(),
                               .onCommit = [replace](const QString& t) { replace(std::nullopt, t, std::nullopt); },
                               .style = SyncedTextField::Style{.name = QStringLiteral("titleLarge")},
                               .hint = l10n.editorMetricValue()});
        card.change->configure(
            {.value = m.delta(),
             .onCommit = [replace](const QString& t) { replace(std::nullopt, std::nullopt, t); },
             .style = SyncedTextField::Style{.name = QStringLiteral("labelSmall"), .color = ColorRole::success},
             .hint = l10n.editorMetricChange()});
    }
}

} // namespace quillory
