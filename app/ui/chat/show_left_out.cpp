/*
 * Turns the files that were left out into one text with a line per reason, and hands it to the
 * messenger as a single notice.
 */
#include "ui/chat/show_left_out.h"

#include "l10n/app_localizations.h"
#include "ui/common/app_messenger.h"

#include <QStringList>

namespace quillory {

namespace {

// The first three names joined by ", ", and "…" after them when there are more.
QString namesPart(const QStringList& names)
{
    // mid() takes what there is when the list is shorter: a, b gives "a, b", while a, b, c, d, e
    // gives "a, b, c…".
    QString part = names.mid(0, 3).join(QStringLiteral(", "));
    if (names.size() > 3)
        part += QStringLiteral("…");
    return part;
}

} // namespace

QString leftOutText(const AppLocalizations& l10n, const LeftOut& leftOut)
{
    // Each line gets the count of the whole list, so five files are still reported as five when
    // three are named.
    QStringList lines;
    if (!leftOut.unsupported.isEmpty())
        lines << l10n.leftOutUnsupported(int(leftOut.unsupported.size()), namesPart(leftOut.unsupported),
                                         attachableTypes().join(QStringLiteral(", ")));
    if (!leftOut.tooLarge.isEmpty())
        lines << l10n.leftOutTooLarge(int(leftOut.tooLarge.size()), namesPart(leftOut.tooLarge),
                                      kLeftOutBudgetMegabytes);
    if (!leftOut.unreadable.isEmpty())
        lines << l10n.leftOutUnreadable(int(leftOut.unreadable.size()), namesPart(leftOut.unreadable));
    return lines.join(QLatin1Char('\n'));
}

void showLeftOut(AppMessenger* notices, const AppLocalizations& l10n, const LeftOut& leftOut)
{
    if (leftOut.isEmpty() || !notices)
        return;
    notices->showNotice(leftOutText(l10n, leftOut));
}

} // namespace quillory
