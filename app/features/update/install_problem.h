#pragma once

#include <QString>

namespace quillory {

// Why a verified archive cannot be installed, in this order.
enum class InstallProblem {
    notWritable,  // the program folder cannot be written
    notInstalled, // no installer on this system
};

// "InstallProblem." and the value's name.
QString installProblemText(InstallProblem problem);

} // namespace quillory
