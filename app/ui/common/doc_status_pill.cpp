#include "ui/common/doc_status_pill.h"

#include "l10n/model_labels.h"

namespace quillory {

DocStatusPill::DocStatusPill(DocumentStatus status, const AppLocalizations& l10n, QWidget* parent)
    : Pill({}, parent), status_(status)
{
    setObjectName(QStringLiteral("DocStatusPill"));
    setStatus(status, l10n);
}

void DocStatusPill::setStatus(DocumentStatus status, const AppLocalizations& l10n)
{
    status_ = status;
    setProps({.label = ModelLabels(l10n).docStatus(documentStatusName(status)), .color = colorOf(status)});
}

ColorRole DocStatusPill::colorOf(DocumentStatus status)
{
    switch (status) {
    case DocumentStatus::draft: return ColorRole::muted;
    case DocumentStatus::review: return ColorRole::warning;
    case DocumentStatus::approved: return ColorRole::success;
    }
    return ColorRole::muted;
}

} // namespace quillory
