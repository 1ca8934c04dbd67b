#pragma once

#include <QString>

class QScrollArea;
class QWidget;

namespace quillory {

// A scroll area that pages a column: no frame, its content as wide as the
// view (so only up and down scroll), and no focus of its own, as a
// container: the controls in it take the focus.
void setUpScrollPage(QScrollArea& area);

// A new scroll area set up so, named for the style sheet and the tests.
QScrollArea* newScrollPage(const QString& objectName, QWidget* parent = nullptr);

} // namespace quillory
