#pragma once

#include "features/update/install_problem.h"
#include "features/update/update_phase.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable values in assertion messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join("] [").toStdString() << ']'; }

namespace quillory {
inline void PrintTo(UpdatePhase phase, std::ostream* os) { *os << updatePhaseText(phase).toStdString(); }
inline void PrintTo(InstallProblem problem, std::ostream* os) { *os << installProblemText(problem).toStdString(); }
} // namespace quillory
