/*
 * Holds a project's fixed values and converts them to and from a JSON object. Reading checks each
 * key before a shared, immutable project is built, so a malformed entry ends in a JsonError and
 * never in a half-filled project.
 */
#include "features/workspace/project.h"

namespace quillory {

Project::Project(QString id, QString name, QString description, std::uint32_t color)
    : id_(std::move(id))
    , name_(std::move(name))
    , description_(std::move(description))
    , color_(color)
{
}

QString Project::untitledName() { return QStringLiteral("Progetto senza nome"); }

Json Project::toJson() const
{
    Json out = Json::object();
    out["id"] = json::toStd(id_);
    out["name"] = json::toStd(name_);
    out["description"] = json::toStd(description_);
    out["color"] = color_;
    return out;
}

ProjectPtr Project::fromJson(const Json& json)
{
    if (!json.is_object())
        throw JsonError("a project must be an object, not " + std::string(json::typeName(json)));
    const std::optional<QString> id = json::optString(json, "id");
    // Only the id has no fallback; the name, description and colour each get a default.
    if (!id)
        throw JsonError("a project needs an \"id\"");
    QString name = json::optString(json, "name").value_or(untitledName());
    QString description = json::optString(json, "description").value_or(QString());
    std::uint32_t color = kDefaultColor;
    if (!json::isMissing(json, "color")) {
        const Json& stored = json.at("color");
        // A colour is a whole number; 1.0 or "0xFF..." are not.
        if (!stored.is_number_integer() && !stored.is_number_unsigned())
            throw JsonError("\"color\" must be an integer, not " + std::string(json::typeName(stored)));
        // The mask keeps the low 32 bits, so a colour stored as a signed number reads the same:
        // -11895553 and 4283071743 both give 0xFF4A7CFF.
        color = std::uint32_t(stored.get<std::int64_t>() & 0xFFFFFFFF);
    }
    return std::make_shared<const Project>(*id, std::move(name), std::move(description), color);
}

} // namespace quillory
