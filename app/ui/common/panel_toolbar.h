#pragma once

// The strip at the top of a side-panel tab: exactly 44 px high, filled with
// the given colour (none: transparent), its children in one row from the left.
//
//   auto* bar = new PanelToolbar(ColorRole::panel);
//   bar->addWidget(new DocStatusPill(...));
//   bar->addStretch();
//   bar->addWidget(new ToolbarButton(...));

#include "ui/common/color_role.h"

#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace quillory {

class PanelToolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 44;

    explicit PanelToolbar(std::optional<Tint> background = std::nullopt, QWidget* parent = nullptr);

    void setBackground(std::optional<Tint> background);
    const std::optional<Tint>& background() const { return background_; }
    void addWidget(QWidget* child);
    void addStretch();
    void addSpacing(int pixels);
    QHBoxLayout* row() const { return row_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Tint> background_;
    QHBoxLayout* row_;
};

} // namespace quillory
