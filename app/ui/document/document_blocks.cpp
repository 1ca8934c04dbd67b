/*
 * Builds the starting content of new blocks and pages, and turns bullet lists into editable text
 * and back. What bulletText writes, bulletItems reads, except that items come back trimmed, blank
 * ones vanish and one holding a line break is split. Nothing here changes a document; the builders
 * return new const objects for the caller to insert.
 */
#include "ui/document/document_blocks.h"

#include "features/document/model/new_id.h"
#include "l10n/app_localizations.h"

#include <QRegularExpression>

namespace quillory {

BlockPtr emptyBlock(const AppLocalizations& l10n, BlockKind kind)
{
    switch (kind) {
    case BlockKind::heading: return std::make_shared<const HeadingBlock>(newId(), l10n.editorNewHeading(), 2);
    case BlockKind::paragraph: return std::make_shared<const ParagraphBlock>(newId(), QString());
    case BlockKind::bullets:
        return std::make_shared<const BulletListBlock>(newId(), QStringList{l10n.editorFirstPoint()});
    case BlockKind::table:
        // Two column names and one row of two empty cells: the row must stay as wide as the
        // header.
        return std::make_shared<const TableBlock>(newId(), QStringList{l10n.editorItem(), l10n.editorValue()},
                                                  QList<QStringList>{QStringList{QString(), QString()}}, QString());
    case BlockKind::metrics: {
        const Metric metric(l10n.editorMetric(), QStringLiteral("0"), QString());
        return std::make_shared<const MetricsBlock>(newId(), QList<Metric>{metric, metric, metric});
    }
    case BlockKind::quote: return std::make_shared<const QuoteBlock>(newId(), l10n.editorNewQuote(), QString());
    case BlockKind::callout: return std::make_shared<const CalloutBlock>(newId(), l10n.editorNote(), QString());
    case BlockKind::image:
        return std::make_shared<const ImageBlock>(newId(), std::nullopt, l10n.editorNewImage(), kDefaultImageHeight);
    }
    // Reached only by a value outside the listed kinds, so the caller still gets a usable block
    // and not null.
    return std::make_shared<const ParagraphBlock>(newId(), QString());
}

PagePtr newSectionPage(const AppLocalizations& l10n)
{
    const QString title = l10n.editorNewSection();
    return std::make_shared<const DocPage>(
        newId(), title, PageLayout::standard,
        BlockList{std::make_shared<const HeadingBlock>(newId(), title, 1),
                  std::make_shared<const ParagraphBlock>(newId(), QString())});
}

QString bulletText(const QStringList& items)
{
    QStringList lines;
    lines.reserve(items.size());
    for (const QString& item : items)
        lines.push_back(QStringLiteral("\u2022 ") + item);
    return lines.join(QLatin1Char('\n'));
}

QStringList bulletItems(const QString& text)
{
    // Built once and reused across calls. Space after the marker is optional, so "- a" and "-a"
    // both give "a", while "- - a" loses one marker and gives "- a".
    static const QRegularExpression marker(QStringLiteral("^\\s*[\u2022\\-*]\\s*"));
    QStringList items;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line.remove(marker); // only the first match: the pattern is anchored
        line = line.trimmed();
        // A line holding just a marker is empty by now and is dropped too.
        if (!line.isEmpty())
            items.push_back(line);
    }
    return items;
}

char32_t blockKindIcon(BlockKind kind)
{
    switch (kind) {
    case BlockKind::heading: return 58244;
    case BlockKind::paragraph: return 57752;
    case BlockKind::bullets: return 57606;
    case BlockKind::table: return 57725;
    case BlockKind::metrics: return 58019;
    case BlockKind::quote: return 57913;
    case BlockKind::callout: return 57593;
    case BlockKind::image: return 57590;
    }
    // The paragraph icon again, matching the kind emptyBlock falls back to.
    return 57752;
}

} // namespace quillory
