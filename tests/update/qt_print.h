/*
 * Lets GoogleTest print update phases and install problems as their texts, through PrintTo
 * overloads that it finds by argument-dependent lookup in the namespace of the types.
 */
#pragma once

#include "support/qt_print.h"

#include "features/update/install_problem.h"
#include "features/update/update_phase.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable values in assertion messages.

namespace quillory {
inline void PrintTo(UpdatePhase phase, std::ostream* os) { *os << updatePhaseText(phase).toStdString(); }
inline void PrintTo(InstallProblem problem, std::ostream* os) { *os << installProblemText(problem).toStdString(); }
} // namespace quillory
