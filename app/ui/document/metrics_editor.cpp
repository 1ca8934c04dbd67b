/*
 * Keeps a wrapping row of cards in step with a metrics block and turns a commit in one field into
 * a new version of that block. Each call of showBlock matches the metrics shown before with the
 * new ones, carries the surviving cards over, makes the missing ones and then configures the
 * fields anew. The cards and the block they were laid out for are kept as a pair, index for index,
 * because the next call matches by position. A commit is matched the same way, from the block its
 * callback captured to the one current when the change is applied.
 */
#include "ui/document/metrics_editor.h"

#include "l10n/app_localizations.h"
#include "ui/common/flow_layout.h"
#include "ui/common/outlined_box.h"
#include "ui/document/follow_items.h"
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

// Returns a card whose fields are still blank; showBlock configures them in the same call. The
// fields live inside the box, so deleting the box takes down the whole card.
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
    // The box joins at the end of the row; showBlock moves it to its metric's index afterwards.
    flow_->addWidget(box);
    return card;
}

namespace {

bool sameMetric(const Metric& a, const Metric& b)
{
    return a.label() == b.label() && a.value() == b.value() && a.delta() == b.delta();
}

// Entry i tells where old metric i is now, and a negative entry means it is gone.
std::vector<int> followMetrics(const MetricsBlock& from, const MetricsBlock& to)
{
    return followItems(int(from.items().size()), int(to.items().size()),
                       [&](int i, int j) { return sameMetric(from.items().at(i), to.items().at(j)); });
}

} // namespace

void MetricsEditor::showBlock(const BlockPtr& block, OnChanged onChanged)
{
    const auto metrics = std::static_pointer_cast<const MetricsBlock>(block);
    const QList<Metric>& items = metrics->items();
    // Each card goes where its metric went; the cards of metrics that are
    // gone go (and commit, to nothing).
    std::vector<Card> next(std::size_t(items.size()));
    // With a map of {0, -1, 1}, card 0 stays, card 1 is deleted and card 2 moves to slot 1.
    if (shown_) {
        const std::vector<int> map = followMetrics(*shown_, *metrics);
        for (std::size_t i = 0; i < cards_.size(); ++i) {
            if (i < map.size() && map[i] >= 0)
                next[std::size_t(map[i])] = cards_[i];
            else
                delete cards_[i].box;
        }
    } else {
        for (Card& card : cards_)
            delete card.box;
    }
    cards_.clear();
    // A null box marks a slot that no earlier card was carried to, so its metric is new.
    for (Card& card : next)
        if (!card.box)
            card = makeCard();
    // Going upwards, each step settles index i for good. If the row holds A, B, N and should read
    // N, A, B, only N is moved.
    for (int i = 0; i < int(next.size()); ++i) {
        QWidget* box = next[std::size_t(i)].box;
        if (flow_->indexOf(box) != i) {
            flow_->removeWidget(box);
            flow_->insertWidget(i, box);
        }
    }
    cards_ = std::move(next);
    shown_ = metrics;

    const AppLocalizations& l10n = *context_.l10n;
    for (int i = 0; i < items.size(); ++i) {
        const Metric& m = items.at(i);
        // A commit in card i replaces that one field of the metric, found
        // again in the block as it stands then; the other two fields keep
        // what the document holds.
        auto replace = [metrics, onChanged, i](std::optional<QString> label, std::optional<QString> value,
                                               std::optional<QString> delta) {
            onChanged(changeOf<MetricsBlock>(
                [metrics, i, label, value, delta](const auto& current) -> std::optional<BlockPtr> {
                    // Index i belongs to the captured block, not to the current one, where metrics
                    // may have been added or removed since.
                    const std::optional<int> at = followItem(i, followMetrics(*metrics, *current));
                    if (!at)
                        return std::nullopt;
                    QList<Metric> items = current->items();
                    const Metric old = items.at(*at);
                    // An empty text is still a value and clears the field; only nullopt keeps the
                    // old one.
                    items[*at] = Metric(label.value_or(old.label()), value.value_or(old.value()),
                                        delta.value_or(old.delta()));
                    return std::make_shared<const MetricsBlock>(current->id(), items);
                }));
        };
        Card& card = cards_[std::size_t(i)];
        // Even an untouched card is configured again, since its callbacks must capture the new
        // block and index.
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
