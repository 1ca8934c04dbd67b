#pragma once

#include <QString>

class QWidget;

namespace quillory {

// Texts from the agent, the service, a file or the user are shown as
// written, wherever they are shown. Labels showing them are Qt::PlainText;
// the places below read markup of their own, and these helpers take it away.

// A tooltip that shows its text exactly as written. Qt shows a tooltip whose
// first line looks like HTML as rich text: an agent's link text such as
// `<img src="file:///…">` would be loaded and drawn, a `<span>` could shrink
// the words to nothing. Every tooltip that may hold such text is set through
// here. A text Qt takes as plain comes back unchanged; any other comes back
// as rich text that shows its characters literally (blanks and line breaks
// kept).
QString plainToolTip(const QString& text);

// widget->setToolTip(plainToolTip(text)).
void setPlainToolTip(QWidget* widget, const QString& text);

// A window title that shows a "[*]" of its text: Qt takes it for the
// unsaved-changes mark and drops it.
QString plainWindowTitle(const QString& text);

} // namespace quillory
