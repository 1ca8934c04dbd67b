/*
 * Shows plain text in a label and keeps the given text apart from what the label lays out. Setting
 * the text or the line height rebuilds the label's content, and a new tint or a switch of theme
 * recolours its palette.
 */
#include "ui/chat/components/chrome/selectable_text.h"

#include "ui/common/theme_watch.h"

namespace quillory {

SelectableText::SelectableText(const QString& text, const QFont& font, Tint tint, QWidget* parent)
    : QLabel(parent), tint_(tint)
{
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setCursor(Qt::IBeamCursor);
    setFont(font);
    setPlainText(text);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    theme_ = std::make_unique<ThemeWatch>(this, [this] { applyTint(); });
}

SelectableText::~SelectableText() = default;

void SelectableText::setTint(Tint tint)
{
    tint_ = tint;
    applyTint();
}

void SelectableText::setLineHeight(double factor)
{
    lineHeight_ = factor;
    applyText();
}

void SelectableText::setPlainText(const QString& text)
{
    text_ = text;
    applyText();
}

void SelectableText::applyText()
{
    setAccessibleName(text_);
    if (lineHeight_ <= 0) {
        setTextFormat(Qt::PlainText);
        setText(text_);
        return;
    }
    // Plain labels cannot space their lines; the text goes in escaped, so
    // nothing of it is read as markup.
    QString escaped = text_.toHtmlEscaped();
    // Follows the escaping, which would otherwise turn the break tags into visible text.
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    setTextFormat(Qt::RichText);
    // A factor of 1.45 becomes 145 %. The text is appended after arg() has run, so a %1 inside it
    // stays as typed.
    setText(QStringLiteral("<div style=\"line-height:%1%\">").arg(qRound(lineHeight_ * 100)) + escaped +
            QStringLiteral("</div>"));
}

void SelectableText::applyTint()
{
    QPalette p = palette();
    const QColor c = tint_.resolve();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    setPalette(p);
}

} // namespace quillory
