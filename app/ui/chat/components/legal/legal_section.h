#pragma once

// A labelled paragraph of a legal card: the label (small, semi-bold, muted),
// the selectable text below it and 8 of space after. Empty text: nothing, of
// no size.

#include <QWidget>

namespace quillory {

class ElidedLabel;
class SelectableText;

class LegalSection : public QWidget {
    Q_OBJECT
public:
    LegalSection(const QString& label, const QString& text, QWidget* parent = nullptr);

    ElidedLabel* label() const { return label_; }
    SelectableText* text() const { return text_; }

private:
    ElidedLabel* label_ = nullptr;
    SelectableText* text_ = nullptr;
};

} // namespace quillory
