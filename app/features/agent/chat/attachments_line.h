#pragma once

#include <QString>

namespace quillory {

// The line under a prompt that lists its attachments, behind a blank line and
// a paperclip.
namespace AttachmentsLine {

// Two line feeds, U+1F4CE and a space.
const QString& separator();

// The prompt unchanged when the line is empty, else prompt + separator + line.
QString add(const QString& prompt, const QString& line);

// The text before the first separator; the whole text when there is none.
QString promptOf(const QString& text);

} // namespace AttachmentsLine
} // namespace quillory
