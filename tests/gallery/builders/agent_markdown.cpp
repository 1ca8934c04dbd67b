// Agent messages: the markdown renderer with every element, and the links
// to cited sources.

#include "gallery.h"

#include "ui/chat/markdown/agent_markdown.h"
#include "ui/chat/markdown/typing_caret.h"
#include "ui/common/reference_link.h"
#include "ui/common/source_citation_scope.h"
#include "ui/common/source_link.h"

#include <QVariantAnimation>

namespace quillory::gallery {
namespace {

// "text" is a string or a list of lines.
QString markdownText(const Json& spec)
{
    auto it = spec.find("text");
    if (it == spec.end())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    QStringList lines;
    if (it->is_array())
        for (const Json& line : *it)
            lines << (line.is_string() ? QString::fromStdString(line.get<std::string>()) : QString());
    return lines.join(u'\n');
}

// A child inside a citation scope whose action opens nothing (the links show
// as links), unless "scope" is false.
QWidget* inScope(const Json& spec, QWidget* child)
{
    if (!flag(spec, "scope", true))
        return child;
    return new SourceCitationScope(child, [](const SourceReference&) {});
}

// The message is filled once it stands in its scope, as in the transcript.
const Registrar agentMarkdown("AgentMarkdown", [](const Json& spec, GalleryContext& context) -> QWidget* {
    auto* markdown = new AgentMarkdown;
    QWidget* outer = inScope(spec, markdown);
    markdown->setLocalizations(context.l10nPtr());
    markdown->setMarkdown(markdownText(spec), flag(spec, "streaming"));
    markdown->flush();
    // The caret is caught at its brightest, not at the start of its fade.
    context.afterShow([markdown] {
        if (TypingCaret* caret = markdown->caret())
            if (auto* fade = caret->findChild<QVariantAnimation*>()) {
                fade->setCurrentTime(TypingCaret::fadeMs);
                fade->pause();
            }
    });
    return outer;
});

const Registrar sourceLink("SourceLink", [](const Json& spec, GalleryContext& context) -> QWidget* {
    SourceReference ref;
    ref.name = str(spec, "name", QStringLiteral("Contratto_di_locazione.pdf"));
    ref.page = integer(spec, "page", 1);
    if (spec.contains("last"))
        ref.last = integer(spec, "last");
    ref.unit = str(spec, "unit", QStringLiteral("page"));
    ref.wholeDocument = flag(spec, "wholeDocument");
    return inScope(spec, new SourceLink(ref, nullptr, context.l10nPtr()));
});

const Registrar referenceLink("ReferenceLink", [](const Json& spec, GalleryContext&) -> QWidget* {
    return new ReferenceLink(str(spec, "label"), str(spec, "tooltip"),
                             flag(spec, "action", true) ? std::function<void()>([] {}) : nullptr);
});

} // namespace
} // namespace quillory::gallery
