#pragma once

#include "features/document/model/quill_document.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace quillory {

struct DocTemplate {
    QString title;
    QString description;
    int pageCount;
    std::uint32_t accent;
    // A new document of the given project; every call gives new ids.
    std::function<DocumentPtr(const QString& projectId)> build;
};

// The four built-in templates in display order, made once.
const std::vector<DocTemplate>& docTemplates();

} // namespace quillory
