#pragma once

// A tinted warning line of a legal card: the warning glyph and the text on
// the colour at 10 %, with 8 of space below.

#include "ui/common/color_role.h"

#include <QWidget>

#include <memory>

namespace quillory {

class ElidedLabel;
class ThemeWatch;

class LegalNotice : public QWidget {
    Q_OBJECT
public:
    static constexpr char32_t warningIcon = 57747;
    static constexpr double fillAlpha = 0.10;

    LegalNotice(const QString& text, ColorRole color, QWidget* parent = nullptr);
    ~LegalNotice() override;

    ElidedLabel* label() const { return label_; }
    ColorRole color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorRole color_;
    ElidedLabel* label_;
    std::unique_ptr<ThemeWatch> theme_;
};

} // namespace quillory
