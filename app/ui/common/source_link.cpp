#include "ui/common/source_link.h"

#include "l10n/app_localizations.h"
#include "ui/common/source_citation_scope.h"
#include "ui/common/source_label.h"

#include <QPointer>

namespace quillory {

SourceLink::SourceLink(SourceReference reference, QWidget* parent, std::shared_ptr<const AppLocalizations> l10n)
    : ReferenceLink(QString(), QString(), {}, parent), reference_(std::move(reference)), l10n_(std::move(l10n)),
      watch_(new SourceScopeWatch(this))
{
    setObjectName(QStringLiteral("SourceLink"));
    connect(watch_, &SourceScopeWatch::changed, this, &SourceLink::rebuild);
    rebuild();
}

void SourceLink::rebuild()
{
    const AppLocalizations& l10n = l10n_ ? *l10n_ : currentL10n();
    const QString text = sourceLabel(l10n, reference_);
    if (!watch_->canOpen()) {
        setPlain(true);
        setLink(text, QString(), {});
        return;
    }
    QPointer<SourceLink> self(this);
    setPlain(false);
    setLink(text, l10n.sourceOpen(text), [self] {
        // The scope in force when pressed opens the source.
        if (!self)
            return;
        if (SourceCitationScope* scope = SourceCitationScope::maybeOf(self); scope && scope->canOpen())
            scope->openSource()(self->reference_);
    });
}

} // namespace quillory
