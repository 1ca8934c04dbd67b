#pragma once

class QWidget;

namespace tivex {

// True when the widget, or the nearest of its ancestors that is a text
// control, is a text field the user can type in (a line or text edit, a spin
// box, an editable combo box). A right click there opens the field's own edit
// menu, not the window's; the window's keys leave the field its own undo.
bool isEditableTextField(const QWidget* widget);

} // namespace tivex
