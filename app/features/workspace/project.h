#pragma once

#include "core/json/json.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace quillory {

class Project;
using ProjectPtr = std::shared_ptr<const Project>;

// A project of the workspace: stored unchanged in the workspace index.
// Immutable; no equality of its own (identity is the change test).
class Project {
public:
    static constexpr std::uint32_t kDefaultColor = 0xFF4A7CFF;

    Project(QString id, QString name, QString description = {}, std::uint32_t color = kDefaultColor);

    const QString& id() const { return id_; }
    const QString& name() const { return name_; }
    const QString& description() const { return description_; }
    std::uint32_t color() const { return color_; } // ARGB

    // The name a project has when the stored one is missing.
    static QString untitledName(); // "Progetto senza nome"

    // Keys in order: id, name, description, color.
    Json toJson() const;
    // "id" must be text; the other keys fall back when missing; a present
    // key of the wrong type throws JsonError.
    static ProjectPtr fromJson(const Json& json);

private:
    QString id_;
    QString name_;
    QString description_;
    std::uint32_t color_;
};

} // namespace quillory
