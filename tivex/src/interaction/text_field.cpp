#include "text_field.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tivex {

bool isEditableTextField(const QWidget* widget)
{
    // The viewport of a text edit, the line edit inside a spin box: the
    // first text control up the chain decides.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* line = qobject_cast<const QLineEdit*>(w))
            return !line->isReadOnly();
        if (auto* text = qobject_cast<const QTextEdit*>(w))
            return !text->isReadOnly();
        if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
            return !plain->isReadOnly();
        if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
            return !spin->isReadOnly();
        if (auto* combo = qobject_cast<const QComboBox*>(w); combo && combo->isEditable())
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

} // namespace tivex
