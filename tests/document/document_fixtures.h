/*
 * Builds documents with fixed content from the inside out: blocks go into a page, pages into a
 * document, and the larger builders are made from the smaller ones. Ids and times are constants or
 * follow from an index or a prefix, so a test can work out what to expect. Several tests rely on
 * the order of the blocks and on exact values here, so a change can break expected texts
 * elsewhere.
 */
#pragma once

// Small builders of documents for the document tests and benchmarks.

#include "features/document/model/quill_document.h"

#include <QString>

#include <vector>

namespace quillory::testing {

// Counts microseconds from the Unix epoch, marked as UTC. The default is 1,700,000,000 seconds, or
// 2023-11-14T22:13:20Z.
inline DateTime fixedTime(std::int64_t micros = 1'700'000'000'000'000) { return DateTime::fromMicros(micros, true); }

inline BlockPtr paragraph(const QString& id, const QString& text)
{
    return std::make_shared<ParagraphBlock>(id, text);
}

inline BlockPtr heading(const QString& id, const QString& text, int level = 1)
{
    return std::make_shared<HeadingBlock>(id, text, level);
}

// Takes the blocks by value and moves them on, so a caller can pass a braced list or give up its
// own vector.
inline PagePtr page(const QString& id, const QString& title, std::vector<BlockPtr> blocks,
                    PageLayout layout = PageLayout::standard)
{
    return std::make_shared<DocPage>(id, title, layout, BlockList(std::move(blocks)));
}

// Uses the one time for creation and update, so a test that needs them to differ must build its
// own metadata.
inline DocMetadata metadata(const QString& title = QStringLiteral("Titolo"), DateTime at = fixedTime())
{
    return DocMetadata(title, QStringLiteral("Sottotitolo"), QStringLiteral("Autore"), QStringLiteral("Cliente"),
                       DocumentStatus::draft, at, at);
}

// The ids are the same on each call, so two documents made here cannot be told apart by id.
inline DocumentPtr document(std::vector<PagePtr> pages, DocMetadata meta = metadata(),
                            DocTheme theme = DocTheme(0xFF4A7CFF, QString()))
{
    return std::make_shared<QuillDocument>(QStringLiteral("doc"), QStringLiteral("proj"), std::move(meta),
                                           std::move(theme), PageList(std::move(pages)));
}

// Pages p0..p{n-1}, each with a heading h{i} and a paragraph b{i}.
inline DocumentPtr simpleDocument(int pageCount)
{
    std::vector<PagePtr> pages;
    for (int i = 0; i < pageCount; ++i) {
        const QString n = QString::number(i);
        // The number in the ids equals the page index, so h2 and b2 both stand on page 2.
        pages.push_back(page(u'p' + n, QStringLiteral("Pagina ") + n,
                             {heading(u'h' + n, QStringLiteral("Titolo ") + n),
                              paragraph(u'b' + n, QStringLiteral("Testo della pagina ") + n)}));
    }
    return document(std::move(pages));
}

// One page holding a block of every kind, with ids prefixed by `prefix`.
inline PagePtr richPage(const QString& prefix, const QString& title)
{
    // 32 hexadecimal digits give 16 bytes.
    const QByteArray image = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    // The page takes the prefix itself as its id. Tests reach blocks by position, such as the
    // heading at 0 and the image at 7, so new blocks belong at the end. The second table row has
    // one cell for two columns, to show that short rows are kept.
    return page(prefix, title,
                {std::make_shared<HeadingBlock>(prefix + QStringLiteral("-h"), QStringLiteral("Piano \"Alfa\""), 2),
                 std::make_shared<ParagraphBlock>(prefix + QStringLiteral("-p"),
                                                  QStringLiteral("Testo con accenti: è più così.")),
                 std::make_shared<BulletListBlock>(prefix + QStringLiteral("-l"),
                                                   QStringList{QStringLiteral("uno"), QStringLiteral("due")}),
                 std::make_shared<TableBlock>(
                     prefix + QStringLiteral("-t"), QStringList{QStringLiteral("Fase"), QStringLiteral("Costo")},
                     QList<QStringList>{{QStringLiteral("Analisi"), QStringLiteral("10")}, {QStringLiteral("Solo")}},
                     QStringLiteral("Tabella 1")),
                 std::make_shared<MetricsBlock>(prefix + QStringLiteral("-m"),
                                                QList<Metric>{Metric(QStringLiteral("Ricavi"), QStringLiteral("5 M"),
                                                                     QStringLiteral("+3%"))}),
                 std::make_shared<QuoteBlock>(prefix + QStringLiteral("-q"), QStringLiteral("Citazione"),
                                              QStringLiteral("Autrice")),
                 std::make_shared<CalloutBlock>(prefix + QStringLiteral("-c"), QStringLiteral("Nota"),
                                                QStringLiteral("Attenzione")),
                 std::make_shared<ImageBlock>(prefix + QStringLiteral("-i"), image, QStringLiteral("Logo"), 120.0)},
                PageLayout::twoColumn);
}

// A long document of `pageCount` pages, each holding every block kind with
// texts of a realistic length (about 10 KB of JSON per page).
inline DocumentPtr largeDocument(int pageCount)
{
    const QString sentence = QStringLiteral("Il presente accordo disciplina i rapporti tra le parti, è valido per tre anni e si rinnova. ");
    QByteArray image(5000, '\0');
    // As 131 is odd, its multiples modulo 256 pass through all 256 byte values before they repeat:
    // 0, 131, 6, 137 and so on. The data is varied yet the same on each run.
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i * 131) & 0xff);
    std::vector<PagePtr> pages;
    pages.reserve(std::size_t(pageCount));
    for (int p = 0; p < pageCount; ++p) {
        const QString n = QString::number(p);
        // Gives pg2-h for the heading of page 2, so ids do not clash between pages. It holds n by
        // reference and must not outlive this round of the loop.
        const auto id = [&n](const char* suffix) { return QStringLiteral("pg%1-%2").arg(n, QLatin1String(suffix)); };
        QList<QStringList> rows;
        // Row r = 2, for example, reads "Voce 2", "2500 €", "6%" and "nota breve".
        for (int r = 0; r < 8; ++r)
            rows.push_back({QStringLiteral("Voce %1").arg(r), QStringLiteral("%1 €").arg(r * 1250),
                            QStringLiteral("%1%").arg(r * 3), QStringLiteral("nota breve")});
        // Heading levels cycle through 1, 2 and 3 and layouts through kPageLayouts, so a few pages
        // already mix them.
        pages.push_back(page(
            u'p' + n, QStringLiteral("Pagina ") + n,
            {std::make_shared<HeadingBlock>(id("h"), QStringLiteral("Sezione ") + n, 1 + p % 3),
             std::make_shared<ParagraphBlock>(id("p"), sentence.repeated(20)),
             std::make_shared<BulletListBlock>(id("l"), QStringList{sentence, sentence, sentence, sentence, sentence}),
             std::make_shared<TableBlock>(id("t"), QStringList{"Voce", "Importo", "Quota", "Nota"}, rows,
                                          QStringLiteral("Tabella ") + n),
             std::make_shared<MetricsBlock>(id("m"), QList<Metric>{Metric("Ricavi", "5,2 M€", "+3%"),
                                                                   Metric("Clienti", "1.204", "+12"),
                                                                   Metric("Margine", "31%", "-1%")}),
             std::make_shared<QuoteBlock>(id("q"), sentence.repeated(2), QStringLiteral("Avv. Rossi")),
             std::make_shared<CalloutBlock>(id("c"), QStringLiteral("Attenzione"), sentence.repeated(3)),
             std::make_shared<ImageBlock>(id("i"), image, QStringLiteral("Figura ") + n, 160.0)},
            kPageLayouts[std::size_t(p) % kPageLayouts.size()]));
    }
    return document(std::move(pages));
}

} // namespace quillory::testing
