#pragma once

#include "ui/chat/markdown/markdown_block.h"

#include <QUrl>

#include <optional>

class QWidget;

namespace quillory {
class AppLocalizations;
}

namespace quillory {

// Where a markdown link leads: a cited source (the jelvor-source scheme), a
// public web address, or neither (then it is shown as text, not followable).
struct LinkTarget {
    std::optional<SourceReference> source;
    std::optional<QUrl> web;
};

LinkTarget linkTarget(const InlineLink& link);

// The label of a citation.
QString sourceLinkLabel(const SourceReference& reference, const AppLocalizations& l10n);

// The link button of a public web address: the link's text, the tooltip of
// the text, " — " and the host, and the address opened in the browser.
QWidget* webLinkWidget(const InlineLink& link, const QUrl& address, QWidget* parent);

} // namespace quillory
