#pragma once

// A document's status as a pill: "Bozza" in the muted colour, "In revisione"
// in the warning colour, "Approvato" in the success colour.

#include "features/document/model/doc_metadata.h"
#include "ui/common/pill.h"

namespace quillory {

class AppLocalizations;

class DocStatusPill : public Pill {
    Q_OBJECT
public:
    DocStatusPill(DocumentStatus status, const AppLocalizations& l10n, QWidget* parent = nullptr);

    void setStatus(DocumentStatus status, const AppLocalizations& l10n);
    DocumentStatus status() const { return status_; }

    // The colour role of a status: draft muted, review warning, approved success.
    static ColorRole colorOf(DocumentStatus status);

private:
    DocumentStatus status_;
};

} // namespace quillory
