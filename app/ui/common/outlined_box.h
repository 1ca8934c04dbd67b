#pragma once

// A box around one child: padding, an optional fill, a 1-px border (the
// border colour unless another is given) and the same radius on all corners.
//
//   auto* box = new OutlinedBox({.padding = QMargins(12, 10, 12, 10), .radius = 8});
//   box->setChild(row);

#include "ui/common/color_role.h"

#include <QMargins>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace quillory {

class OutlinedBox : public QWidget {
    Q_OBJECT
public:
    struct Props {
        std::optional<QMargins> padding;
        double radius = 0;
        std::optional<Tint> fill;
        // None: the border colour.
        std::optional<Tint> border;
    };

    explicit OutlinedBox(Props props, QWidget* parent = nullptr);
    OutlinedBox() : OutlinedBox(Props{}) {}

    void setProps(Props props);
    const Props& props() const { return props_; }
    // Takes the child (a previous one is deleted).
    void setChild(QWidget* child);
    QWidget* child() const { return child_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Props props_;
    QVBoxLayout* layout_;
    QWidget* child_ = nullptr;
};

} // namespace quillory
