#pragma once

#include "features/agent/domain/source_reference.h"

#include <QWidget>

#include <memory>

class QLabel;

namespace quillory {
class AppLocalizations;
}

namespace quillory {

class ReferenceLink;
class SourceScopeWatch;

// A citation of a source: a ReferenceLink that opens the source through the
// SourceCitationScope above it, or, with no scope (or one without an
// action), its label as plain text in the surrounding style.
class SourceLink : public QWidget {
    Q_OBJECT
public:
    // Without texts of its own it shows the running (Italian) set.
    explicit SourceLink(SourceReference reference, QWidget* parent = nullptr,
                        std::shared_ptr<const AppLocalizations> l10n = nullptr);

    const SourceReference& reference() const { return reference_; }
    QString label() const;
    // The link, when the scope can open sources; else none.
    ReferenceLink* link() const { return link_; }
    // The distance from the top to the baseline of the label's first line.
    int firstBaseline() const;

private:
    void rebuild();

    SourceReference reference_;
    std::shared_ptr<const AppLocalizations> l10n_;
    SourceScopeWatch* watch_;
    ReferenceLink* link_ = nullptr;
    QLabel* plain_ = nullptr;
};

} // namespace quillory
