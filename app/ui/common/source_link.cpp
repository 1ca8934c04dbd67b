#include "ui/common/source_link.h"

#include "l10n/app_localizations.h"
#include "ui/common/reference_link.h"
#include "ui/common/source_citation_scope.h"
#include "ui/common/source_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace quillory {

SourceLink::SourceLink(SourceReference reference, QWidget* parent, std::shared_ptr<const AppLocalizations> l10n)
    : QWidget(parent), reference_(std::move(reference)), l10n_(std::move(l10n)), watch_(new SourceScopeWatch(this))
{
    setObjectName(QStringLiteral("SourceLink"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(watch_, &SourceScopeWatch::changed, this, &SourceLink::rebuild);
    rebuild();
}

QString SourceLink::label() const
{
    return sourceLabel(l10n_ ? *l10n_ : currentL10n(), reference_);
}

int SourceLink::firstBaseline() const
{
    if (link_)
        return link_->firstBaseline();
    return plain_ ? plain_->fontMetrics().ascent() : 0;
}

void SourceLink::rebuild()
{
    const QString text = label();
    const bool canOpen = watch_->canOpen();
    if (canOpen && !link_) {
        delete plain_;
        plain_ = nullptr;
        QPointer<SourceLink> self(this);
        link_ = new ReferenceLink(text, (l10n_ ? *l10n_ : currentL10n()).sourceOpen(text), [self] {
            // The scope in force when pressed opens the source.
            if (!self)
                return;
            if (SourceCitationScope* scope = SourceCitationScope::maybeOf(self); scope && scope->canOpen())
                scope->openSource()(self->reference_);
        }, this);
        layout()->addWidget(link_);
    } else if (!canOpen && !plain_) {
        delete link_;
        link_ = nullptr;
        plain_ = new QLabel(this);
        plain_->setTextFormat(Qt::PlainText);
        plain_->setText(text);
        layout()->addWidget(plain_);
    }
    updateGeometry();
}

} // namespace quillory
