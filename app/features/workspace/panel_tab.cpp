/*
 * Turns side-panel tabs into JSON and back, and into short diagnostic text. Both directions share
 * one table of kind names: writing looks the name up by kind, and reading tries the name of each
 * listed kind in turn. Reading checks the shape first, then the kind, then what that kind
 * requires, and builds the tab through the factory functions, so fields foreign to a kind fall
 * back to their defaults.
 */
#include "features/workspace/panel_tab.h"

#include <cmath>

namespace quillory {

QString panelTabKindName(PanelTabKind kind)
{
    switch (kind) {
    case PanelTabKind::preview:
        return QStringLiteral("preview");
    case PanelTabKind::source:
        return QStringLiteral("source");
    case PanelTabKind::review:
        return QStringLiteral("review");
    case PanelTabKind::library:
        return QStringLiteral("library");
    case PanelTabKind::log:
        return QStringLiteral("log");
    }
    return {};
}

std::optional<PanelTabKind> panelTabKindFromName(QStringView name)
{
    // The search covers kPanelTabKinds only, so a kind left out of that array could be written but
    // not read back.
    for (PanelTabKind kind : kPanelTabKinds)
        if (name == panelTabKindName(kind))
            return kind;
    return std::nullopt;
}

QString toString(PanelTabKind kind) { return QStringLiteral("PanelTabKind.") + panelTabKindName(kind); }

Json PanelTab::toJson() const
{
    Json out = Json::object();
    out["kind"] = json::toStd(panelTabKindName(kind));
    if (documentId)
        out["documentId"] = json::toStd(*documentId);
    if (kind == PanelTabKind::source) {
        out["sourcePage"] = sourcePage;
        if (!sourceId.isEmpty())
            out["sourceId"] = json::toStd(sourceId);
        if (!sourceQuote.isEmpty())
            out["sourceQuote"] = json::toStd(sourceQuote);
    }
    return out;
}

std::optional<PanelTab> PanelTab::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto kindIt = value.find("kind");
    if (kindIt == value.end() || !kindIt->is_string())
        return std::nullopt;
    const std::optional<PanelTabKind> kind = panelTabKindFromName(json::toQString(kindIt->get_ref<const std::string&>()));
    if (!kind)
        return std::nullopt;
    // Read before the kind is looked at, so a documentId of the wrong type throws even for a log
    // tab, which would otherwise ignore it.
    std::optional<QString> documentId = json::optString(value, "documentId");

    switch (*kind) {
    case PanelTabKind::preview:
        if (!documentId)
            return std::nullopt;
        return PanelTab::preview(*documentId);
    case PanelTabKind::source: {
        if (!documentId)
            return std::nullopt;
        int page = 1;
        if (const std::optional<double> stored = json::optNumber(value, "sourcePage")) {
            // The limits are compared as doubles before the cast, since converting a double beyond
            // the range of int is undefined. A stored 12.9 gives 12, 0.4 is cut to 0 and raised to
            // 1, and 250000 becomes 99999.
            const double cut = std::trunc(*stored);
            page = cut < kMinSourcePage ? kMinSourcePage : cut > kMaxSourcePage ? kMaxSourcePage : int(cut);
        }
        QString quote = json::optString(value, "sourceQuote").value_or(QString());
        QString id = json::optString(value, "sourceId").value_or(QString());
        return PanelTab::source(*documentId, page, std::move(quote), std::move(id));
    }
    case PanelTabKind::review:
    case PanelTabKind::library:
    case PanelTabKind::log:
        return PanelTab::ofKind(*kind);
    }
    return std::nullopt;
}

QString PanelTab::toString() const
{
    const QString name = panelTabKindName(kind);
    // The page is left out, so two source tabs of one document on different pages read alike.
    return documentId ? name + u':' + *documentId : name;
}

} // namespace quillory
