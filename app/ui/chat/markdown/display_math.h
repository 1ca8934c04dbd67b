#pragma once

#include <QWidget>

#include <memory>

class QScrollArea;

namespace quillory {

class TexFormula;

// A display formula: typeset in display style in the math style (16), 6
// above and below, centred, scrolling sideways when wider than the message.
// What cannot be typeset shows as its source in the code style at 16.
class DisplayMath : public QWidget {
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

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class View;
    QString tex_;
    std::unique_ptr<TexFormula> formula_;
    QScrollArea* scroll_;
    View* view_;
};

} // namespace quillory
