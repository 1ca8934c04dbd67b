#pragma once

#include "core/json/json.h"

#include <QHashFunctions>
#include <QString>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>

namespace quillory {

// What a side-panel tab is about, in this order.
enum class PanelTabKind { preview, source, review, library, log };

inline constexpr std::array<PanelTabKind, 5> kPanelTabKinds{
    PanelTabKind::preview, PanelTabKind::source, PanelTabKind::review, PanelTabKind::library, PanelTabKind::log};

// The JSON form: "preview", "source", ...
QString panelTabKindName(PanelTabKind kind);
// The kind whose name is exactly `name`, else none.
std::optional<PanelTabKind> panelTabKindFromName(QStringView name);
// The diagnostic text form: "PanelTabKind.preview".
QString toString(PanelTabKind kind);

// One tab of a thread's side panel. The one value type with an equality of
// its own: kind, document id and source id identify a tab; the page and the
// quote of a source tab do not.
struct PanelTab {
    static constexpr int kMinSourcePage = 1;
    static constexpr int kMaxSourcePage = 99999;

    PanelTabKind kind = PanelTabKind::preview;
    std::optional<QString> documentId; // workspace document (preview) or cited source name (source)
    int sourcePage = 1;                // 1-based
    QString sourceQuote;
    QString sourceId;

    static PanelTab preview(const QString& documentId) { return PanelTab{PanelTabKind::preview, documentId, 1, {}, {}}; }
    static PanelTab source(const QString& name, int page, QString quote = {}, QString id = {})
    {
        return PanelTab{PanelTabKind::source, name, page, std::move(quote), std::move(id)};
    }
    static PanelTab ofKind(PanelTabKind kind) { return PanelTab{kind, std::nullopt, 1, {}, {}}; }

    // Keys in order: kind, documentId (when present), and for a source tab
    // sourcePage, sourceId and sourceQuote (the last two only when not empty).
    Json toJson() const;

    // None for a value that is not an object, an unknown kind, or a preview
    // or source tab without a document id. A present value of the wrong type
    // under documentId, sourcePage, sourceQuote or sourceId throws JsonError.
    static std::optional<PanelTab> fromJson(const Json& value);

    // "preview" or "preview:<documentId>".
    QString toString() const;

    friend bool operator==(const PanelTab& a, const PanelTab& b)
    {
        return a.kind == b.kind && a.documentId == b.documentId && a.sourceId == b.sourceId;
    }
};

inline size_t qHash(const PanelTab& tab, size_t seed = 0)
{
    return qHashMulti(seed, int(tab.kind), tab.documentId.has_value(), tab.documentId.value_or(QString()), tab.sourceId);
}

} // namespace quillory

template <>
struct std::hash<quillory::PanelTab> {
    std::size_t operator()(const quillory::PanelTab& tab) const noexcept { return quillory::qHash(tab); }
};
