// The norms, case analysis and evidence cards, inside a citation scope as in
// the transcript, so that source links look as they do there.

#include "gallery.h"

#include "ui/chat/components/chrome/card_expansion.h"
#include "ui/chat/components/chrome/component_card.h"
#include "ui/chat/components/component_registry.h"
#include "ui/common/source_citation_scope.h"

#include <QVBoxLayout>

namespace quillory::gallery {
namespace {

// {"type", "props"}; "expand": true opens every expandable part, a list
// opens the parts at those indexes (in creation order).
const Registrar legalCard("LegalCard", [](const Json& spec, GalleryContext& context) -> QWidget* {
    static const Json empty = Json::object();
    const auto props = spec.find("props");
    ComponentCard* built = buildComponent(CardContext{.l10n = context.l10nPtr()}, str(spec, "type"),
                                          props != spec.end() ? *props : empty);
    if (!built)
        throw std::runtime_error("no card type \"" + str(spec, "type").toStdString() + "\"");
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(built);
    auto* scope = new SourceCitationScope(holder, [](const SourceReference&) {});
    const QList<CardExpansion*> sections = built->findChildren<CardExpansion*>();
    const auto expand = spec.find("expand");
    if (expand != spec.end() && expand->is_boolean() && expand->get<bool>()) {
        for (CardExpansion* section : sections)
            section->setExpanded(true, false);
    } else if (expand != spec.end() && expand->is_array()) {
        for (const Json& index : *expand)
            if (index.is_number_integer() && index.get<int>() >= 0 && index.get<int>() < sections.size())
                sections[index.get<int>()]->setExpanded(true, false);
    }
    return scope;
});

} // namespace
} // namespace quillory::gallery
