#pragma once

// The composer's Send or Stop: a filled circle of at least 32 x 32 in the text
// colour with its glyph in the surface colour; disabled, the circle takes the
// hover colour. Stop shows a small filled square.

#include <QAbstractButton>

namespace quillory {

class SendButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int side = 32;
    enum class Mode { send, stop };

    explicit SendButton(QWidget* parent = nullptr);

    void setMode(Mode mode);
    Mode mode() const { return mode_; }

    QSize sizeHint() const override { return {side, side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Mode mode_ = Mode::send;
};

} // namespace quillory
