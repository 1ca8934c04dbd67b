#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace quillory {

// Opens the file with its default application; completes when the launcher
// has answered. Failures are not reported to the user, only to the debug output.
QCoro::Task<> openFile(QString path);

// Shows the file in the file explorer. On Windows the explorer is started with
// "/select," and the path and awaited until it exits; elsewhere there is no
// common way to select a file, so the folder that holds it is opened.
QCoro::Task<> revealFile(QString path);

} // namespace quillory
