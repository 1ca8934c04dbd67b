/*
 * Finds the pages that differ between two versions of a document and turns each difference into
 * text lines. comparePages pairs pages by id, lets samePage and sameBlock decide whether a pair
 * differs, and returns entries that hold the page pointers of both sides. The line work waits
 * until PageChange::lines is called: pageLines flattens each page to text, and diffLines sorts the
 * lines into same, removed and added. For that it numbers both lists from one LineNumbers table,
 * so that LineDiff works on integers instead of strings.
 */
#include "features/document/service/page_change.h"

#include "features/document/service/line_diff.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdint>

namespace quillory {

namespace {

// Equal JSON forms, decided field by field instead of by writing both out:
// texts compare as the UTF-8 they are written as, image bytes as their
// Base64, and heights as the number text (so 0.0 and -0.0 differ, as in JSON).
bool sameText(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    // Texts that differ only in ill-formed UTF-16 can still be written alike.
    return a.size() == b.size() && a.toUtf8() == b.toUtf8();
}

bool sameTexts(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameText(a[i], b[i]))
            return false;
    return true;
}

bool sameNumber(double a, double b) { return json::dump(json::real(a)) == json::dump(json::real(b)); }

bool sameBlock(const DocBlock& x, const DocBlock& y)
{
    // The kinds must match before the switch, because its casts give y the type of x without
    // checking. A different id alone also makes two blocks unequal, even with the same content.
    if (x.kind() != y.kind() || !sameText(x.id(), y.id()))
        return false;
    switch (x.kind()) {
    case BlockKind::heading: {
        const auto& a = static_cast<const HeadingBlock&>(x);
        const auto& b = static_cast<const HeadingBlock&>(y);
        return a.level() == b.level() && sameText(a.text(), b.text());
    }
    case BlockKind::paragraph:
        return sameText(static_cast<const ParagraphBlock&>(x).text(), static_cast<const ParagraphBlock&>(y).text());
    case BlockKind::bullets:
        return sameTexts(static_cast<const BulletListBlock&>(x).items(), static_cast<const BulletListBlock&>(y).items());
    case BlockKind::table: {
        const auto& a = static_cast<const TableBlock&>(x);
        const auto& b = static_cast<const TableBlock&>(y);
        if (!sameText(a.caption(), b.caption()) || !sameTexts(a.columns(), b.columns()) ||
            a.rows().size() != b.rows().size())
            return false;
        for (qsizetype i = 0; i < a.rows().size(); ++i)
            if (!sameTexts(a.rows()[i], b.rows()[i]))
                return false;
        return true;
    }
    case BlockKind::metrics: {
        const auto& a = static_cast<const MetricsBlock&>(x).items();
        const auto& b = static_cast<const MetricsBlock&>(y).items();
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (!sameText(a[i].label(), b[i].label()) || !sameText(a[i].value(), b[i].value()) ||
                !sameText(a[i].delta(), b[i].delta()))
                return false;
        return true;
    }
    case BlockKind::quote: {
        const auto& a = static_cast<const QuoteBlock&>(x);
        const auto& b = static_cast<const QuoteBlock&>(y);
        return sameText(a.text(), b.text()) && sameText(a.author(), b.author());
    }
    case BlockKind::callout: {
        const auto& a = static_cast<const CalloutBlock&>(x);
        const auto& b = static_cast<const CalloutBlock&>(y);
        return sameText(a.title(), b.title()) && sameText(a.text(), b.text());
    }
    case BlockKind::image: {
        const auto& a = static_cast<const ImageBlock&>(x);
        const auto& b = static_cast<const ImageBlock&>(y);
        return a.data() == b.data() && sameText(a.caption(), b.caption()) && sameNumber(a.height(), b.height());
    }
    }
    return false;
}

bool samePage(const DocPage& a, const DocPage& b)
{
    if (&a == &b)
        return true;
    if (a.title() != b.title() || a.layout() != b.layout() || a.blocks().size() != b.blocks().size())
        return false;
    // Blocks are paired by position, not by id, so swapping two blocks with different ids makes
    // the page edited. Two versions may share a block object, and then the pointer test spares the
    // field comparison.
    for (std::size_t i = 0; i < a.blocks().size(); ++i) {
        const BlockPtr& x = a.blocks()[i];
        const BlockPtr& y = b.blocks()[i];
        if (x != y && !sameBlock(*x, *y))
            return false;
    }
    return true;
}

// These values belong to the document and not to a page, so samePage cannot see them; comparePages
// shows a change in them on the first page.
bool detailsChanged(const QuillDocument& before, const QuillDocument& after)
{
    const DocTheme& t0 = before.theme();
    const DocTheme& t1 = after.theme();
    const DocMetadata& m0 = before.metadata();
    const DocMetadata& m1 = after.metadata();
    return t0.accent() != t1.accent() || t0.brandName() != t1.brandName() || m0.title() != m1.title() ||
           m0.subtitle() != m1.subtitle() || m0.client() != m1.client();
}

// Equal lines get equal numbers, from 0 in order of first sight: an open
// table of the lines' hashes (no allocation per line).
class LineNumbers {
public:
    explicit LineNumbers(std::size_t lines)
    {
        // A power of two lets the mask stand in for a modulo, and at least twice the expected
        // lines leaves free slots where a search can end. For 20 lines the size goes 16, 32, 64
        // and the mask is 63. The table does not grow, so it must not be given more distinct lines
        // than announced here.
        std::size_t size = 16;
        while (size < 2 * lines)
            size *= 2;
        mask_ = size - 1;
        slots_.assign(size, Slot{0, -1});
        texts_.reserve(lines);
    }

    // Keeps the address of a new line, not a copy, so the string must stay alive and in place as
    // long as this object is used.
    int of(const QString& line)
    {
        const std::size_t hash = qHash(line, std::size_t(0x9e3779b9));
        // Steps to the next slot on a collision and wraps at the end. Slots are never freed, so
        // the first empty one proves that the line is new.
        for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
            Slot& slot = slots_[at];
            if (slot.number < 0) {
                slot = Slot{hash, int(texts_.size())};
                texts_.push_back(&line);
                return slot.number;
            }
            if (slot.hash == hash && *texts_[std::size_t(slot.number)] == line)
                return slot.number;
        }
    }

    std::size_t count() const { return texts_.size(); }

private:
    struct Slot {
        std::size_t hash;
        int number;
    };
    std::vector<Slot> slots_;
    std::vector<const QString*> texts_; // the first line of each number
    std::size_t mask_ = 0;
};

} // namespace

QString pageChangeKindName(PageChangeKind kind)
{
    switch (kind) {
    case PageChangeKind::added:
        return QStringLiteral("added");
    case PageChangeKind::removed:
        return QStringLiteral("removed");
    case PageChangeKind::edited:
        return QStringLiteral("edited");
    }
    return {};
}

int PageChange::wordsBefore() const { return before ? before->wordCount() : 0; }
int PageChange::wordsAfter() const { return after ? after->wordCount() : 0; }

std::vector<DiffLine> PageChange::lines() const
{
    // An absent page becomes an empty list, so an added page comes out as added lines only and a
    // removed page as removed lines only.
    return diffLines(pageLines(before).value_or(QStringList()), pageLines(after).value_or(QStringList()));
}

std::vector<PageChange> comparePages(const QuillDocument& before, const QuillDocument& after)
{
    const PageList& oldPages = before.pages();
    const PageList& newPages = after.pages();

    QHash<QString, std::size_t> oldById;
    oldById.reserve(qsizetype(oldPages.size()));
    for (std::size_t k = 0; k < oldPages.size(); ++k)
        oldById.insert(oldPages[k]->id(), k); // a later page with the same id wins
    QSet<QString> newIds;
    newIds.reserve(qsizetype(newPages.size()));
    for (const PagePtr& page : newPages)
        newIds.insert(page->id());

    std::vector<PageChange> changes;
    for (std::size_t j = 0; j < newPages.size(); ++j) {
        const PagePtr& page = newPages[j];
        const auto it = oldById.constFind(page->id());
        if (it == oldById.cend()) {
            changes.push_back({PageChangeKind::added, page->title(), std::nullopt, j, nullptr, page});
        } else if (!samePage(*oldPages[*it], *page)) {
            // Only content counts here: an unchanged page that moved from position 2 to 5 is found
            // by its id and gives no entry.
            changes.push_back({PageChangeKind::edited, page->title(), *it, j, oldPages[*it], page});
        }
    }
    for (std::size_t k = 0; k < oldPages.size(); ++k) {
        const PagePtr& page = oldPages[k];
        if (!newIds.contains(page->id()))
            changes.push_back({PageChangeKind::removed, page->title(), k, std::nullopt, page, nullptr});
    }

    // A change of theme or metadata needs a page to appear on, so the first page is reported as
    // edited unless it already has an entry. Removed pages have no afterIndex, which never equals
    // 0, so they do not suppress it.
    if (detailsChanged(before, after) && !oldPages.empty() && !newPages.empty() &&
        std::none_of(changes.begin(), changes.end(), [](const PageChange& c) { return c.afterIndex == 0u; })) {
        // Put at the front so that the stable sort keeps it ahead of a removed page whose old
        // position is also 0.
        changes.insert(changes.begin(), PageChange{PageChangeKind::edited, newPages[0]->title(), 0u, 0u,
                                                   oldPages[0], newPages[0]});
    }

    // Sorts by new position, or by old position for removed pages, which lack a new one. Ties keep
    // the order of insertion: with one page edited at new position 2 and another removed from old
    // position 2, the edited one comes first.
    std::stable_sort(changes.begin(), changes.end(), [](const PageChange& x, const PageChange& y) {
        const std::size_t px = x.afterIndex ? *x.afterIndex : *x.beforeIndex;
        const std::size_t py = y.afterIndex ? *y.afterIndex : *y.beforeIndex;
        return px < py;
    });
    return changes;
}

std::optional<QStringList> pageLines(const DocPage* page)
{
    if (!page)
        return std::nullopt;
    const QString bar = QStringLiteral(" | ");
    // Holds block text only. A change of title, layout, table caption, image bytes or image height
    // makes a page edited, yet leaves these lines equal.
    QStringList lines;
    for (const BlockPtr& block : page->blocks()) {
        switch (block->kind()) {
        case BlockKind::heading: {
            const auto& h = static_cast<const HeadingBlock&>(*block);
            lines.push_back(QString(h.level(), u'#') + u' ' + h.text());
            break;
        }
        case BlockKind::paragraph:
            // One paragraph is one line even if it contains line breaks, so changing a word
            // replaces the whole paragraph in the difference.
            lines.push_back(static_cast<const ParagraphBlock&>(*block).text());
            break;
        case BlockKind::bullets:
            for (const QString& item : static_cast<const BulletListBlock&>(*block).items())
                lines.push_back(QStringLiteral("• ") + item);
            break;
        case BlockKind::table: {
            const auto& t = static_cast<const TableBlock&>(*block);
            lines.push_back(t.columns().join(bar));
            for (const QStringList& row : t.rows())
                lines.push_back(row.join(bar));
            break;
        }
        case BlockKind::metrics:
            for (const Metric& metric : static_cast<const MetricsBlock&>(*block).items()) {
                // Label Users, value 40 and delta +5 give "Users: 40 (+5)"; with an empty delta
                // the brackets are left out.
                QString line = metric.label() + QStringLiteral(": ") + metric.value();
                if (!metric.delta().isEmpty())
                    line += QStringLiteral(" (") + metric.delta() + u')';
                lines.push_back(std::move(line));
            }
            break;
        case BlockKind::quote: {
            const auto& q = static_cast<const QuoteBlock&>(*block);
            lines.push_back(QStringLiteral("“") + q.text() + QStringLiteral("” — ") + q.author());
            break;
        }
        case BlockKind::callout: {
            const auto& c = static_cast<const CalloutBlock&>(*block);
            lines.push_back(u'[' + c.title() + QStringLiteral("] ") + c.text());
            break;
        }
        case BlockKind::image:
            lines.push_back(QStringLiteral("[image] ") + static_cast<const ImageBlock&>(*block).caption());
            break;
        }
    }
    return lines;
}

std::vector<DiffLine> diffLines(const QStringList& oldLines, const QStringList& newLines)
{
    std::vector<DiffLine> out;
    out.reserve(std::size_t(oldLines.size() + newLines.size()));

    // A leading run of equal lines is always walked as "same" first, so it
    // can be taken off before anything else without changing the result.
    qsizetype prefix = 0;
    while (prefix < oldLines.size() && prefix < newLines.size() && oldLines[prefix] == newLines[prefix]) {
        out.push_back({DiffOp::same, oldLines[prefix]});
        ++prefix;
    }
    if (prefix == oldLines.size() && prefix == newLines.size())
        return out;

    // Lines as small integers: one hash per line instead of a text
    // comparison per step.
    LineNumbers numbers(std::size_t(oldLines.size() + newLines.size() - 2 * prefix));
    // Both lists must go through the same table, or equal lines would get different numbers. For A
    // B C against A B D the prefix is 2, the table is sized for 3 + 3 - 4 = 2 lines, C becomes 0
    // and D becomes 1, so a is {0} and b is {1}.
    const auto number = [&numbers](const QStringList& lines, qsizetype from) {
        std::vector<int> out;
        out.reserve(std::size_t(lines.size() - from));
        for (qsizetype i = from; i < lines.size(); ++i)
            out.push_back(numbers.of(lines[i]));
        return out;
    };
    const std::vector<int> a = number(oldLines, prefix);
    const std::vector<int> b = number(newLines, prefix);
    // The steps carry no line positions, so these cursors follow along, starting behind the prefix
    // already written. A same step moves both, removed only i and added only j; the indexing
    // relies on walk using up each list exactly.
    qsizetype i = prefix;
    qsizetype j = prefix;
    for (const detail::LineDiff::Step step : detail::LineDiff::walk(a, b)) {
        switch (step) {
        case detail::LineDiff::Step::same:
            out.push_back({DiffOp::same, oldLines[i++]});
            ++j;
            break;
        case detail::LineDiff::Step::removed:
            out.push_back({DiffOp::removed, oldLines[i++]});
            break;
        case detail::LineDiff::Step::added:
            out.push_back({DiffOp::added, newLines[j++]});
            break;
        }
    }
    return out;
}

} // namespace quillory
