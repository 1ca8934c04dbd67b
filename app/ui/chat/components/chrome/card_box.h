#pragma once

// The box every card sits in: an outlined box with corners of radius 12, the
// surface colour behind, the given inset around the child and the given
// border colour (the plain border colour by default). Colours are read when
// painting, so the box follows a switch of theme.
//
//   auto* box = new CardBox(QMargins(12, 12, 12, 12));
//   box->setChild(content);

#include "ui/common/outlined_box.h"

#include <optional>

namespace quillory {

class CardBox : public OutlinedBox {
    Q_OBJECT
public:
    static constexpr double radius = 12;

    explicit CardBox(std::optional<QMargins> inset = std::nullopt, std::optional<Tint> border = std::nullopt,
                     QWidget* parent = nullptr);

    // The border: none for the plain border colour; alpha scales its opacity.
    void setBorder(std::optional<Tint> border, double alpha = 1.0);
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double borderAlpha_ = 1.0;
};

} // namespace quillory
