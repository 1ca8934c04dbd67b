#include "ui/common/plain_text.h"

#include <QTextDocument>
#include <QWidget>

namespace quillory {

QString plainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // Escaped, the markup is only characters; pre-wrap keeps the blanks of
    // "text  ·  keys" and the line breaks as they are.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void setPlainToolTip(QWidget* widget, const QString& text)
{
    widget->setToolTip(plainToolTip(text));
}

QString plainWindowTitle(const QString& text)
{
    QString title = text;
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return title;
}

} // namespace quillory
