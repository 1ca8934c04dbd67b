#pragma once

// A key label ("Ctrl Shift N") in the 10.5-px medium label style, in a small
// box with a 1-px border in the border colour and corners of radius 4.

#include <QWidget>

namespace quillory {

class KeyHint : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    static constexpr int radius = 4;

    explicit KeyHint(QString text = {}, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

} // namespace quillory
