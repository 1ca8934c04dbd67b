#pragma once

// A multi-line text field that takes only clipboard and drop data that holds
// text. Qt's text controls read the first of the data's formats without
// looking whether there is one, so pasting an empty clipboard (nothing ever
// copied, or the program that copied has ended) brings the program down.
// Every Ctrl+V, context-menu paste, middle-click paste and drop of a text
// field goes through the two hooks below; every QPlainTextEdit or QTextEdit
// of ours that can be typed into is built through this wrapper:
//
//   class PromptField : public PasteGuarded<QPlainTextEdit> { ... };
//   auto* area = new PasteGuarded<QTextEdit>(parent);
//
// Data without text (no formats, only an image, only a list of files) is
// refused: the field stays as it was, the paste entry of its context menu
// is disabled, and a drag of files passes on to the widgets behind the field.
// Only the plain text is taken; these fields hold no rich text.

#include <QMimeData>
#include <QString>

namespace quillory {

namespace paste {

// Whether the data announces plain text (asking for no data).
bool offersText(const QMimeData* data);
// The plain text the data holds; empty when it offers none or its owner
// gave nothing when asked.
QString textOf(const QMimeData* data);

} // namespace paste

template<typename Edit>
class PasteGuarded : public Edit {
public:
    using Edit::Edit;

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override
    {
        return !this->isReadOnly() && paste::offersText(source);
    }

    void insertFromMimeData(const QMimeData* source) override
    {
        if (this->isReadOnly())
            return;
        // Read once: the clipboard's owner may be gone by a second look.
        const QString text = paste::textOf(source);
        if (text.isEmpty())
            return;
        this->insertPlainText(text);
        this->ensureCursorVisible();
    }
};

} // namespace quillory
