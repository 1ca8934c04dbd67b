#pragma once

// A region that tells its child whether the pointer is over it: the builder
// runs with false when the region is made, with true when the pointer enters
// and with false when it leaves. Rows use it to show their actions on hover.
//
//   auto* row = new HoverBuilder(content, [actions](bool hovered) { actions->setVisible(hovered); });
//   auto* handle = new HoverBuilder(grip, paintGrip, Qt::SplitHCursor);

#include <QWidget>

#include <functional>
#include <optional>

namespace quillory {

class HoverBuilder : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<void(bool hovered)>;

    // cursor: none keeps the cursor of what lies beneath (the deferring cursor).
    HoverBuilder(QWidget* child, Builder builder, std::optional<Qt::CursorShape> cursor = std::nullopt,
                 QWidget* parent = nullptr);

    bool isHovered() const { return hovered_; }
    QWidget* child() const { return child_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    QWidget* child_;
    Builder builder_;
    bool hovered_ = false;
};

} // namespace quillory
