#include "ui/chat/markdown/markdown_links.h"

#include "core/async/async.h"
#include "core/platform/debug_output.h"
#include "l10n/app_localizations.h"
#include "ui/common/reference_link.h"
#include "ui/common/source_label.h"
#include "ui/common/web_link.h"

#include <QPointer>

namespace quillory {

LinkTarget linkTarget(const InlineLink& link)
{
    LinkTarget target;
    target.source = SourceReference::fromUri(link.href);
    if (!target.source)
        target.web = publicWebUri(link.href);
    return target;
}

QString sourceLinkLabel(const SourceReference& reference, const AppLocalizations& l10n)
{
    return sourceLabel(l10n, reference);
}

QWidget* webLinkWidget(const InlineLink& link, const QUrl& address, QWidget* parent)
{
    const QString label = link.text.trimmed().isEmpty() ? link.href : link.text;
    const QString tooltip = label + QStringLiteral(" \u2014 ") + address.host();
    auto* button = new ReferenceLink(label, tooltip, {}, parent);
    QPointer<QWidget> element(button);
    // The link's own element opens it, so that a failure notice can show.
    button->setLink(label, tooltip, [element, address] {
        spawn(openWebLink(element, address),
              [](std::exception_ptr e) { debugLine(QStringLiteral("Opening a link failed: ") + errorText(e)); });
    });
    return button;
}

} // namespace quillory
