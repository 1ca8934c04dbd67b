/*
 * Rearranges the digits of a leading ISO date purely as text, so even "2024-13-45" comes back
 * reordered, as "45/13/2024".
 */
#include "ui/chat/components/legal/legal_date.h"

#include <QRegularExpression>

namespace quillory {

QString legalDate(const QString& text)
{
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"));
    const QRegularExpressionMatch match = iso.match(text);
    if (!match.hasMatch())
        return text;
    return match.captured(3) + QLatin1Char('/') + match.captured(2) + QLatin1Char('/') + match.captured(1);
}

} // namespace quillory
