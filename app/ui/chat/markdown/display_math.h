#pragma once

#include "ui/chat/markdown/scroll_box.h"

#include <memory>


namespace quillory {

class TexFormula;

// A display formula: typeset in display style in the math style (16), 6
// above and below, centred, scrolling sideways when wider than the message.
// What cannot be typeset shows as its source in the code style at 16.
class DisplayMath : public ScrollBox {
    Q_OBJECT
    Q_PROPERTY(QString text READ tex)
public:
    static constexpr int margin = 6;

    explicit DisplayMath(QString tex, QWidget* parent = nullptr);
    ~DisplayMath() override;

    const QString& tex() const { return tex_; }
    bool isTypeset() const { return bool(formula_); }
    // The formula's own size, or the source's.
    QSize contentSize() const;

private:
    class View;
    QString tex_;
    std::unique_ptr<TexFormula> formula_;
};

} // namespace quillory
