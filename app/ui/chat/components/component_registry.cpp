/*
 * Maps card types to builder functions and wraps the built cards as rows for the chat.
 * buildComponent looks a type up in a static table and gives the bare card, while
 * componentRenderers turns the same table into closures that put the card inside a
 * RenderedComponent. A new card type therefore needs one table entry to be reachable both ways.
 */
#include "ui/chat/components/component_registry.h"

#include "core/json/json.h"
#include "ui/chat/components/work/approval_card.h"
#include "ui/chat/components/legal/case_analysis_card.h"
#include "ui/chat/components/work/change_summary_card.h"
#include "ui/chat/components/work/chart_card.h"
#include "ui/chat/components/chrome/component_card.h"
#include "ui/chat/components/page/document_card.h"
#include "ui/chat/components/page/document_outline_card.h"
#include "ui/chat/components/legal/evidence_card.h"
#include "ui/chat/components/work/export_card.h"
#include "ui/chat/components/work/matrix_card.h"
#include "ui/chat/components/legal/norms_card.h"
#include "ui/chat/components/page/pdf_diff_card.h"
#include "ui/chat/components/page/pdf_page_card.h"
#include "ui/chat/components/work/progress_card.h"
#include "ui/chat/components/work/tool_step.h"

#include <QVBoxLayout>

namespace quillory {

namespace {

// Each instantiation is a plain function whose address fits ComponentBuilder, so the table needs
// no closures. A card class must have a constructor that takes the context and the props.
template<typename Card>
ComponentCard* make(const CardContext& context, const Json& props)
{
    return new Card(context, props);
}

} // namespace

const std::vector<ComponentEntry>& componentRegistry()
{
    // In the order of the card type table, one entry for each of its rows.
    static const std::vector<ComponentEntry> registry{
        {QStringLiteral("tool_call"), &make<ToolStep>},
        {QStringLiteral("pdf_page"), &make<PdfPageCard>},
        {QStringLiteral("pdf_diff"), &make<PdfDiffCard>},
        {QStringLiteral("document_card"), &make<DocumentCardComponent>},
        {QStringLiteral("document_outline"), &make<DocumentOutlineCard>},
        {QStringLiteral("chart"), &make<ChartCard>},
        {QStringLiteral("export_result"), &make<ExportCard>},
        {QStringLiteral("approval"), &make<ApprovalCard>},
        {QStringLiteral("change_summary"), &make<ChangeSummaryCard>},
        {QStringLiteral("norms"), &make<NormsCard>},
        {QStringLiteral("case_analysis"), &make<CaseAnalysisCard>},
        {QStringLiteral("progress"), &make<ProgressCard>},
        {QStringLiteral("evidence"), &make<EvidenceCard>},
        {QStringLiteral("matrix"), &make<MatrixCard>},
    };
    return registry;
}

// Scans the table from the front and compares case too: "Chart" does not find "chart". No parent
// is passed to the card, so the caller has to place it.
ComponentCard* buildComponent(const CardContext& context, const QString& type, const Json& props)
{
    for (const ComponentEntry& entry : componentRegistry())
        if (entry.type == type)
            return entry.build(context, props);
    return nullptr;
}

// The card must not be null, as setProps calls it without a test. Adding it to the layout makes it
// a child of this row, which then deletes it.
RenderedComponent::RenderedComponent(QString type, ComponentCard* card, QWidget* parent)
    : QWidget(parent), type_(std::move(type)), card_(card)
{
    setObjectName(QStringLiteral("RenderedComponent"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, spacing, 0, spacing);
    column->setSpacing(0);
    column->addWidget(card_);
}

void RenderedComponent::setProps(const Json& props)
{
    card_->setProps(props);
}

// The pointer leads into entries_, so it is valid only while this object lives and its entries
// stay unchanged.
const ComponentRenderer* ComponentRenderers::find(const QString& type) const
{
    for (const Entry& entry : entries_)
        if (entry.first == type)
            return &entry.second;
    return nullptr;
}

QStringList ComponentRenderers::keys() const
{
    QStringList out;
    for (const Entry& entry : entries_)
        out << entry.first;
    return out;
}

ComponentRenderers componentRenderers()
{
    ComponentRenderers renderers;
    for (const ComponentEntry& entry : componentRegistry()) {
        const ComponentBuilder build = entry.build;
        const QString type = entry.type;
        // Builder and type are captured by value, so a renderer can be copied and kept on its own.
        renderers.entries_.emplace_back(type, [build, type](const CardContext& context, const Json& props) {
            return new RenderedComponent(type, build(context, props));
        });
    }
    return renderers;
}

} // namespace quillory
