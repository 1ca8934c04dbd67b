/*
 * Gives each install problem a fixed text.
 */
#include "features/update/install_problem.h"

namespace quillory {

QString installProblemText(InstallProblem problem)
{
    switch (problem) {
    case InstallProblem::notWritable: return QStringLiteral("InstallProblem.notWritable");
    case InstallProblem::notInstalled: return QStringLiteral("InstallProblem.notInstalled");
    }
    // Reached only by a value outside the enumerators, which gives a null string.
    return {};
}

} // namespace quillory
