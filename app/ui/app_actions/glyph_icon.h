#pragma once

#include <QIcon>

namespace quillory {

// An icon drawn from a code point of the application's icon font
// ("Material Icons"), in the text colour of the palette, sharp at any size.
QIcon glyphIcon(int codePoint);

} // namespace quillory
