#include "features/agent/domain/source_document.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace quillory {

namespace {

int requiredInt(const Json& reply, std::string_view key)
{
    // Numbers are truncated to integers.
    const std::optional<double> v = json::optNumber(reply, key);
    if (!v)
        throw JsonError("\"" + std::string(key) + "\" is missing");
    if (std::isnan(*v))
        throw JsonTypeError("\"" + std::string(key) + "\" must be a number");
    return int(std::clamp(std::trunc(*v), double(INT_MIN), double(INT_MAX)));
}

} // namespace

SourceDocument SourceDocument::fromReply(const Json& reply, std::optional<QByteArray> fileBytes)
{
    if (!reply.is_object())
        throw JsonError(std::string("the source reply must be a JSON object, not ") + json::typeName(reply));
    SourceDocument doc;
    const std::optional<QString> name = json::optString(reply, "name");
    if (!name)
        throw JsonError("\"name\" is missing");
    doc.name = *name;
    doc.page = requiredInt(reply, "page");
    doc.pages = requiredInt(reply, "pages");
    doc.text = json::optString(reply, "text").value_or(QString());
    doc.fileBytes = std::move(fileBytes);
    const auto unit = reply.find("unit");
    doc.unit = unit != reply.end() && unit->is_string() && unit->get_ref<const std::string&>() == "section"
        ? QStringLiteral("section")
        : QStringLiteral("page");
    return doc;
}

bool SourceDocument::hasOriginal(const Json& reply)
{
    const auto it = reply.is_object() ? reply.find("hasOriginal") : reply.end();
    return it != reply.end() && it->is_boolean() && it->get<bool>();
}

} // namespace quillory
