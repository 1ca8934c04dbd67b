#pragma once

// The heading of a group inside a legal card: a muted glyph at 13 and the
// text (large label, semi-bold, muted), inset 12 left, top and right and 4 below.

#include <QWidget>

namespace quillory {

class ElidedLabel;

class LegalHeading : public QWidget {
    Q_OBJECT
public:
    LegalHeading(char32_t icon, const QString& text, QWidget* parent = nullptr);

    ElidedLabel* label() const { return label_; }

private:
    ElidedLabel* label_;
};

} // namespace quillory
