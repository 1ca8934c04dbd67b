/*
 * Turns the outcome of one tool call, or of a whole turn, into card properties.
 * presentToolResult() goes by the tool's name: three tools have cards of their own, and any other
 * that changes the document can give a diff of a single page. summarizeChanges() lists all changed
 * pages between two versions. Cards refer to versions by the keys put returns, and put is called
 * after the checks that could end without a card, so such calls store nothing.
 */
#include "features/agent/chat/tool_result_cards.h"

#include "features/document/service/page_change.h"

#include <stdexcept>

namespace quillory {

namespace {

Json text(const QString& value) { return json::toStd(value); }

UiComponent card(const char* type, Json props) { return UiComponent{QString::fromLatin1(type), std::move(props)}; }

// The change a diff card shows: the first one with a page after the call
// (at the focused page when the tool focused one), else the first edit.
const PageChange* chosenChange(const std::vector<PageChange>& changes, std::optional<int> focus)
{
    // focus counts from 1 and afterIndex from 0, so focus 3 matches the change at afterIndex 2.
    // Without a focus, the first change that has a page after the call is taken.
    for (const PageChange& change : changes) {
        if (change.afterIndex && (!focus || int(*change.afterIndex) + 1 == *focus))
            return &change;
    }
    // Reached when the focused page is not among the changes, or when no change has a page after
    // the call.
    for (const PageChange& change : changes) {
        if (change.kind == PageChangeKind::edited)
            return &change;
    }
    return nullptr;
}

} // namespace

std::vector<UiComponent> presentToolResult(const DocumentPtr& after, const DocumentPtr& before,
                                           const AgentToolCall& call, const ToolResultFacts& result,
                                           const PutVersion& put)
{
    if (!result.ok)
        return {};
    const QString& tool = call.name;

    if (tool == QStringLiteral("create_document")) {
        if (!after)
            return {};
        Json props = Json::object();
        props["documentId"] = text(after->id());
        props["snapshot"] = text(put(after));
        return {card("document_card", std::move(props))};
    }

    if (tool == QStringLiteral("export_pdf")) {
        if (!after || !result.data.is_object())
            return {};
        const auto path = result.data.find("path");
        // A missing or null path gives no card; any other value is passed on as it is.
        if (path == result.data.end() || path->is_null())
            return {};
        Json props = Json::object();
        props["path"] = *path;
        props["documentId"] = text(after->id());
        props["pages"] = after->pages().size();
        return {card("export_result", std::move(props))};
    }

    if (tool == QStringLiteral("add_page")) {
        if (!result.focusPage || !after)
            return {};
        Json props = Json::object();
        props["documentId"] = text(after->id());
        props["snapshot"] = text(put(after));
        // Already counted from 1, unlike the indexes of the diff card below, so nothing is added.
        props["page"] = *result.focusPage;
        props["added"] = true;
        return {card("pdf_page", std::move(props))};
    }

    // The same pointer on both sides means the call left no new version, and different ids mean
    // two documents whose pages have no common ground to compare.
    if (!result.mutates || !before || !after || before == after || before->id() != after->id())
        return {};
    const std::vector<PageChange> changes = comparePages(*before, *after);
    const PageChange* change = chosenChange(changes, result.focusPage);
    // A diff needs the page on both sides. When the chosen change lacks one, no other change is
    // tried and the call gives no card.
    if (!change || !change->before || !change->after || !change->beforeIndex || !change->afterIndex)
        return {};
    Json props = Json::object();
    props["documentId"] = text(after->id());
    props["before"] = text(put(before));
    props["after"] = text(put(after));
    // Indexes count from 0 and pages from 1, so index 4 is page 5. The two numbers differ when the
    // page has moved between the versions.
    props["pageBefore"] = *change->beforeIndex + 1;
    props["page"] = *change->afterIndex + 1;
    props["title"] = text(change->title);
    props["wordsBefore"] = change->wordsBefore();
    props["wordsAfter"] = change->wordsAfter();
    props["layoutBefore"] = text(pageLayoutName(change->before->layout()));
    props["layoutAfter"] = text(pageLayoutName(change->after->layout()));
    return {card("pdf_diff", std::move(props))};
}

Json summarizeChanges(const DocumentPtr& after, const DocumentPtr& before, std::chrono::microseconds elapsed,
                      const PutVersion& put, int tools, const QString& turnId)
{
    // A missing version is a caller's error here, whereas presentToolResult() answers it with no
    // card.
    if (!after || !before)
        throw std::invalid_argument("summarizeChanges needs both versions");
    Json props = Json::object();
    props["turnId"] = text(turnId);
    props["documentId"] = text(after->id());
    props["title"] = text(after->metadata().title());
    props["before"] = text(put(before));
    props["after"] = text(put(after));
    // Cut to whole milliseconds before the division: 1,234,999 microseconds become 1234 ms and
    // then 1.234 seconds.
    const std::int64_t millis = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    props["seconds"] = json::real(double(millis) / 1000.0);
    props["tools"] = tools;
    Json pages = Json::array();
    // Two versions without differences still give a summary, with an empty "pages" array.
    for (const PageChange& change : comparePages(*before, *after)) {
        Json page = Json::object();
        page["kind"] = text(pageChangeKindName(change.kind));
        page["title"] = text(change.title);
        // The position after the turn is preferred; a page that has none is listed at its old one,
        // so beforeIndex 4 alone gives page 5. With neither index the entry reads page 1.
        const std::size_t index = change.afterIndex ? *change.afterIndex : change.beforeIndex.value_or(0);
        page["page"] = index + 1;
        page["wordsBefore"] = change.wordsBefore();
        page["wordsAfter"] = change.wordsAfter();
        pages.push_back(std::move(page));
    }
    props["pages"] = std::move(pages);
    return props;
}

} // namespace quillory
