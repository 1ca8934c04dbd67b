#pragma once

// The icon button of toolbars, headers and rows: a glyph in the muted colour
// on a transparent square that tints on hover; selected, it is filled with
// the hover colour and its glyph takes the text colour. Without an action it
// is disabled. Its tooltip names the shortcut when it has one.
//
//   auto* undo = new ToolbarButton({.icon = icons::undo, .tooltip = l10n.undo(),
//                                   .shortcut = AppShortcut::undo, .onPressed = [this] { ... }, .size = 26});

#include "ui/shortcuts/app_shortcut.h"

#include "ui/common/painted_button.h"

#include <functional>
#include <optional>

namespace quillory {

class ToolbarButton : public PaintedButton {
    Q_OBJECT
public:
    // The button of the toolkit's default icon-button size is 32 x 32 with a 16-px glyph.
    static constexpr int defaultSize = 32;

    struct Props {
        char32_t icon = 0;
        QString tooltip;
        std::optional<AppShortcut> shortcut;
        // None: the button is disabled.
        std::function<void()> onPressed;
        bool selected = false;
        // S: the button is S x S and its glyph S / 2.
        std::optional<int> size;
    };

    explicit ToolbarButton(Props props, QWidget* parent = nullptr);
    ToolbarButton() : ToolbarButton(Props{}) {}

    void setProps(Props props);
    const Props& props() const { return props_; }
    bool isSelected() const { return props_.selected; }
    int glyphSize() const;

    // The tooltip for a text and an optional shortcut.
    static QString tooltipFor(const QString& text, const std::optional<AppShortcut>& shortcut);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Props props_;
};

} // namespace quillory
