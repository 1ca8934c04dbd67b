#pragma once

#include <QByteArray>

namespace quillory {

// The text of install.ps1 (kept beside this file and built into the
// program), plain ASCII.
QByteArray installScript();

} // namespace quillory
