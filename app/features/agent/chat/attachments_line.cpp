/*
 * Joins a prompt and its attachments line into one text, and cuts the prompt back out at the
 * separator.
 */
#include "features/agent/chat/attachments_line.h"

namespace quillory::AttachmentsLine {

const QString& separator()
{
    static const QString value = QStringLiteral("\n\n") + QString::fromUcs4(U"\U0001F4CE") + QLatin1Char(' ');
    return value;
}

QString add(const QString& prompt, const QString& line)
{
    if (line.isEmpty())
        return prompt;
    return prompt + separator() + line;
}

QString promptOf(const QString& text)
{
    // Undoes add only when the prompt holds no separator itself.
    const qsizetype at = text.indexOf(separator());
    return at < 0 ? text : text.left(at);
}

} // namespace quillory::AttachmentsLine
