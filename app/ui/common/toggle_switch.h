#pragma once

// An on/off switch: a rounded track, in the primary colour when on, with a
// round knob at the side it is set to. A checkable button: a click, Space or
// Enter flips it and says so through toggled(); screen readers read it as a
// check box named by its accessible name.
//
//   auto* toggle = new ToggleSwitch(QStringLiteral("SpellCheckToggle"));
//   toggle->setAccessibleName(l10n.spellCheckRow());
//   connect(toggle, &QAbstractButton::toggled, row, [](bool on) { ... });

#include "ui/common/painted_button.h"

namespace quillory {

class ToggleSwitch : public PaintedButton {
    Q_OBJECT
public:
    static constexpr int trackWidth = 36;
    static constexpr int trackHeight = 20;
    // The knob's gap to the track's edge.
    static constexpr int knobInset = 3;
    // Room around the track for the focus ring.
    static constexpr int ringRoom = 3;

    explicit ToggleSwitch(const QString& objectName, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {trackWidth + 2 * ringRoom, trackHeight + 2 * ringRoom}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quillory
