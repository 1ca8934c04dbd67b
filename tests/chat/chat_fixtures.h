#pragma once

#include "core/json/json.h"
#include "features/agent/chat/chat_cards.h"
#include "features/document/model/quill_document.h"

#include <QString>

#include <initializer_list>
#include <vector>

namespace quillory::testing {

// A page of a test document: id, title, layout and one paragraph per text.
struct PageSpec {
    QString id;
    QString title;
    QString layout = QStringLiteral("standard");
    std::vector<QString> texts;
};

inline Json pageJson(const PageSpec& page)
{
    Json blocks = Json::array();
    int n = 0;
    for (const QString& text : page.texts)
        blocks.push_back({{"id", json::toStd(page.id) + "-b" + std::to_string(n++)},
                          {"type", "paragraph"},
                          {"text", json::toStd(text)}});
    return {{"id", json::toStd(page.id)},
            {"title", json::toStd(page.title)},
            {"layout", json::toStd(page.layout)},
            {"blocks", blocks}};
}

// A document whose updatedAt is the given second of a fixed day, so two
// versions have different version keys.
inline DocumentPtr documentOf(const QString& id, const std::vector<PageSpec>& pages, int second = 0,
                              const QString& title = QStringLiteral("Contratto di locazione"))
{
    Json list = Json::array();
    for (const PageSpec& page : pages)
        list.push_back(pageJson(page));
    const std::string updated = "2026-03-01T09:00:" + std::string(second < 10 ? "0" : "") + std::to_string(second) + ".000";
    return QuillDocument::fromJson({{"id", json::toStd(id)},
                                    {"projectId", "p1"},
                                    {"metadata",
                                     {{"title", json::toStd(title)},
                                      {"createdAt", "2026-03-01T09:00:00.000"},
                                      {"updatedAt", updated}}},
                                    {"pages", list}});
}

// Compact JSON text, for exact comparisons that include key order.
inline std::string dumped(const Json& value) { return json::dump(value); }

// Local time of a fixed instant plus milliseconds.
inline DateTime at(std::int64_t millis) { return DateTime::fromMicros(1'780'000'000'000'000 + millis * 1000); }

} // namespace quillory::testing
