#pragma once

// Long agent answers as agents write them, for the tests and the benchmarks:
// a schedule of clauses as a table, a numbered list of obligations, one
// unbroken word, and a reply of a megabyte that mixes every block.

#include <QString>

#include <random>
#include <vector>

namespace quillory::testing {

// A table of `rows` body rows under a header: "| Art. N | N giorni | ... |".
inline QString clauseTable(int rows)
{
    QString text = QStringLiteral("| Articolo | Termine | Rimedio |\n|:---------|--------:|:--------|\n");
    for (int i = 1; i <= rows; ++i)
        text += QStringLiteral("| Art. %1 | %2 giorni | clausola penale e risoluzione |\n").arg(i).arg(10 + i % 80);
    return text;
}

// An ordered list of `items` obligations, one line each.
inline QString obligationList(int items)
{
    QString text;
    for (int i = 1; i <= items; ++i)
        text += QStringLiteral("%1. Il fornitore consegna il lotto %1 entro *trenta giorni*.\n").arg(i);
    return text;
}

// One word without a break of `length` characters made of `unit` repeated.
inline QString unbrokenWord(int length, const QString& unit = QStringLiteral("a"))
{
    QString word;
    word.reserve(length + unit.size());
    while (word.size() < length)
        word += unit;
    word.truncate(length);
    return word;
}

// Paragraphs that use one link reference definition: the whole text is one
// block, however long.
inline QString paragraphsWithDefinition(int paragraphs)
{
    QString text = QStringLiteral("Vedi la [nota] in fondo.\n\n");
    for (int i = 1; i <= paragraphs; ++i)
        text += QStringLiteral("Paragrafo %1.\n\n").arg(i);
    text += QStringLiteral("[nota]: https://example.com/nota \"Nota\"\n");
    return text;
}

// One emphasised paragraph of about `length` characters: "*a a ... a*".
inline QString emphasisedParagraph(int length)
{
    QString text = QStringLiteral("*a");
    while (text.size() < length - 1)
        text += QStringLiteral(" a");
    return text + u'*';
}

// A reply of at least `bytes` bytes of UTF-8 as a long analysis is written:
// sections with headings, paragraphs with emphasis, citations, inline math
// and links, lists, tables, quotes, code and display formulas.
inline QString megabyteReply(int bytes = 1'000'000)
{
    QString text = QStringLiteral("# Analisi del fascicolo\n\n");
    for (int s = 1; text.size() < bytes; ++s) {
        text += QStringLiteral("## Sezione %1: obblighi e termini\n\n").arg(s);
        text += QStringLiteral(
                    "Il conduttore paga il canone entro il giorno 5 di ogni mese, come dice «il canone è dovuto entro il "
                    "giorno 5» [Contratto_%1.pdf, p. %2]; l'aggiornamento vale $\\Delta c = c_0 \\cdot i$ e si applica "
                    "**dal secondo anno**, salvo *diverso accordo* scritto tra le parti (vedi "
                    "[la guida](https://example.com/guida/%1)).\n\n")
                    .arg(s)
                    .arg(1 + s % 40);
        text += QStringLiteral("- durata di **quattro anni**, rinnovabile;\n- deposito di $3$ mensilità;\n"
                               "  - restituito entro 60 giorni;\n- [x] registrazione verificata.\n\n");
        text += QStringLiteral("| Voce | Importo | Note |\n|:-----|--------:|:-----|\n");
        for (int r = 0; r < 8; ++r)
            text += QStringLiteral("| Voce %1.%2 | %3,00 € | ~~stimata~~ verificata |\n").arg(s).arg(r).arg(100 + r * 17);
        text += u'\n';
        text += QStringLiteral("> Il conduttore non può sublocare l'immobile senza il consenso scritto del locatore.\n\n");
        if (s % 3 == 0)
            text += QStringLiteral("```python\ndef canone(c0, i):\n    return round(c0 * (1 + i / 100), 2)\n```\n\n");
        if (s % 4 == 0)
            text += QStringLiteral("$$c_n = c_0 \\prod_{k=1}^{n} (1 + i_k)$$\n\n");
        text += QStringLiteral("1. Primo adempimento della sezione %1.\n2. Secondo adempimento, con `codice`.\n\n").arg(s);
    }
    return text;
}

// How the paragraphs of a dense reply stand: apart, each its own block; as
// the items of one loose list; or apart but with the links written by
// reference, their definitions at the end, so that the whole reply is one
// block.
enum class DenseForm { paragraphs, listItems, referenceLinks };

// A reply of at least `bytes` bytes of nothing but paragraphs, each with a
// web link, a citation and an inline formula of its own (no two alike), as
// an agent writes a long commentary on the documents.
inline QString denseReply(int bytes = 1'000'000, DenseForm form = DenseForm::paragraphs)
{
    QString text;
    QString definitions;
    for (int p = 1; text.size() + definitions.size() < bytes; ++p) {
        const QString link = form == DenseForm::referenceLinks ? QStringLiteral("[la massima][m%1]").arg(p)
                                                               : QStringLiteral("[la massima](https://example.com/massime/%1)").arg(p);
        if (form == DenseForm::listItems)
            text += QStringLiteral("%1. ").arg(p);
        text += QStringLiteral(
                    "Al punto %1 il contratto fissa il termine di pagamento, come si legge in «il canone è dovuto entro "
                    "il giorno %2» [Contratto_%3.pdf, p. %4]; la penale per il ritardo vale $p_{%1} = c_0 \\cdot %2 / 100$ "
                    "e la giurisprudenza la ritiene congrua (vedi %5) quando non supera il danno prevedibile.\n\n")
                    .arg(p)
                    .arg(1 + p % 28)
                    .arg(1 + p % 12)
                    .arg(1 + p % 40)
                    .arg(link);
        if (form == DenseForm::referenceLinks)
            definitions += QStringLiteral("[m%1]: https://example.com/massime/%1\n").arg(p);
    }
    return text + definitions;
}

// The text cut into pieces of random lengths in [1, most], as a stream
// delivers it; the same seed gives the same pieces.
inline std::vector<QString> randomChunks(const QString& text, int most, unsigned seed = 54)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> length(1, most);
    std::vector<QString> out;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype n = std::min<qsizetype>(length(random), text.size() - at);
        // Never between the halves of a surrogate pair.
        if (at + n < text.size() && text[at + n - 1].isHighSurrogate())
            ++n;
        out.push_back(text.mid(at, n));
        at += n;
    }
    return out;
}

} // namespace quillory::testing
