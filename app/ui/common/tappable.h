#pragma once

// The base of the controls that paint themselves and answer a tap (rows,
// chips, pickers, swatches, thumbnails): a tap is a press of a tap button
// (the left one unless told) and the release of that same button inside the
// control. A release without its press, one outside the control, or one
// after the pointer left or the control was hidden does nothing. With the
// focus, the keys it is given tap it too. Without a tap action it takes no
// presses and no keys: they go on to its parent, unless it is told to take
// every press.
//
//   row->setOnTap([this] { open(); });
//   row->setTapKeys(Tappable::enterAndSpace());
//
// It sets no cursor, focus policy, hover look or accessible role: each
// control keeps its own. It has no meta-object of its own, so a control's
// class name stays its own, or QWidget's.

#include <QList>
#include <QPoint>
#include <QWidget>

#include <functional>

namespace quillory {

class Tappable : public QWidget {
public:
    // The keys that tap the control while it has the focus, and the
    // modifiers they may come with (any, unless told).
    struct Keys {
        QList<int> keys;
        Qt::KeyboardModifiers modifiers = Qt::KeyboardModifierMask;
    };
    // Return, the keypad's Enter and Space.
    static Keys enterAndSpace(Qt::KeyboardModifiers modifiers = Qt::KeyboardModifierMask);

    // How a tap came: the button (none for a key), and where the pointer
    // was pressed and released.
    struct Tap {
        Qt::MouseButton button = Qt::NoButton;
        QPoint pressedAt;
        QPoint releasedAt;
    };

    explicit Tappable(QWidget* parent = nullptr);

    void setOnTap(std::function<void()> onTap);
    bool hasTap() const { return bool(onTap_); }
    void setTapButtons(Qt::MouseButtons buttons) { buttons_ = buttons; }
    void setTapKeys(Keys keys) { keys_ = std::move(keys); }
    // Also takes the presses that make no tap, so that nothing beneath sees
    // them (a row over a scrim that a press closes).
    void setTakesEveryPress(bool takes) { takesEveryPress_ = takes; }
    // A press is held that may still become a tap.
    bool isPressed() const { return pressed_ != Qt::NoButton; }
    // Runs the tap action as a tap would.
    void tap();

protected:
    // A tap arrived; it runs the tap action unless a control that answers
    // in parts does otherwise. The action may destroy the control.
    virtual void tapped(const Tap& tap);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void letGo();

    std::function<void()> onTap_;
    Qt::MouseButtons buttons_ = Qt::LeftButton;
    Keys keys_;
    Qt::MouseButton pressed_ = Qt::NoButton;
    QPoint pressedAt_;
    bool takesEveryPress_ = false;
};

} // namespace quillory
