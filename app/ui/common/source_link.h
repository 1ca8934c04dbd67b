#pragma once

#include "features/agent/domain/source_reference.h"
#include "ui/common/reference_link.h"

#include <memory>

namespace quillory {

class AppLocalizations;
class SourceScopeWatch;

// A citation of a source: a ReferenceLink that opens the source through the
// SourceCitationScope above it, or, with no scope (or one without an
// action), its label as plain text in the surrounding style: not clickable,
// no tooltip.
class SourceLink : public ReferenceLink {
    Q_OBJECT
public:
    // Without texts of its own it shows the running (Italian) set.
    explicit SourceLink(SourceReference reference, QWidget* parent = nullptr,
                        std::shared_ptr<const AppLocalizations> l10n = nullptr);

    const SourceReference& reference() const { return reference_; }
    // The link, when the scope can open sources; else none.
    ReferenceLink* link() { return isPlain() ? nullptr : this; }

private:
    void rebuild();

    SourceReference reference_;
    std::shared_ptr<const AppLocalizations> l10n_;
    SourceScopeWatch* watch_;
};

} // namespace quillory
