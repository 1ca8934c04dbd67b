#pragma once

// Plain text the user can select and copy (a tool's result, a matrix entry):
// never read as rich text, wrapped at word boundaries, in a colour role that
// follows a switch of theme.
//
//   auto* detail = new SelectableText(text, TextTheme::of().bodySmall.font(), ColorRole::muted);

#include "ui/common/color_role.h"

#include <QLabel>

namespace quillory {

class ThemeWatch;

class SelectableText : public QLabel {
    Q_OBJECT
    // What readers of the widget (tests, the gallery) see: the plain text,
    // also when it is laid out as escaped markup for its line height.
    Q_PROPERTY(QString text READ plainText WRITE setPlainText)
public:
    SelectableText(const QString& text, const QFont& font, Tint tint, QWidget* parent = nullptr);
    ~SelectableText() override;

    void setTint(Tint tint);
    // Line height as a multiple of the font size; 0: the font's own.
    void setLineHeight(double factor);
    // The text as given (plain).
    QString plainText() const { return text_; }
    void setPlainText(const QString& text);

private:
    void applyTint();
    void applyText();

    QString text_;
    double lineHeight_ = 0;
    Tint tint_;
    std::unique_ptr<ThemeWatch> theme_;
};

} // namespace quillory
