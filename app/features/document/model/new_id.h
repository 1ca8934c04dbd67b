#pragma once

#include <QString>

namespace quillory {

// A new random identifier for a document, page or block: a version 4 UUID in
// canonical form (36 characters, lower-case hexadecimal with hyphens).
QString newId();

} // namespace quillory
