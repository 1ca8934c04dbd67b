#pragma once

// A suggestion card of the new-chat view: 170 px wide and at least 112 high,
// an outlined box with corners of 12 holding a glyph, a title and the prompt
// it sends, cut after two lines (the whole prompt is then the card's tooltip).

#include "ui/common/painted_button.h"

#include <QString>

namespace quillory {

class ElidedLabel;

class SuggestionCard : public PaintedButton {
    Q_OBJECT
public:
    static constexpr int width = 170;
    static constexpr int minHeight = 112;
    static constexpr int radius = 12;
    static constexpr int iconSize = 16;

    SuggestionCard(char32_t icon, const QString& title, const QString& prompt, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    const QString& prompt() const { return prompt_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString title_;
    QString prompt_;
    ElidedLabel* body_;
};

} // namespace quillory
