#include "ui/common/source_label.h"

#include "l10n/app_localizations.h"

namespace quillory {

QString sourceLabel(const AppLocalizations& l10n, const SourceReference& reference)
{
    const QString title = reference.title();
    if (reference.wholeDocument)
        return title;
    if (reference.unit == QLatin1String("section"))
        return l10n.sourceLabelSection(title, reference.page);
    if (reference.last && *reference.last > reference.page)
        return l10n.sourceLabelPages(title, reference.page, *reference.last);
    return l10n.sourceLabelPage(title, reference.page);
}

} // namespace quillory
