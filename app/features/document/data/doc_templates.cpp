/*
 * Builds the four built-in starter documents, with Italian placeholder text, and offers them as
 * one list. Small helpers wrap a single block, page or document in a shared pointer under a fresh
 * id, and the build functions nest those helpers, so a whole document comes out of one expression.
 * The list pairs each build function with a title, a description, a page count and an accent.
 * Those values are literals written a second time beside the ones in the build functions, so a
 * change to a template has to be made in both places.
 */
#include "features/document/data/doc_templates.h"

namespace quillory {

namespace {

// Takes the level first, so that a call reads like a heading tag, while the block's constructor
// wants it last. Every helper down to document() calls newId() itself: building the same template
// twice gives two documents that share no ids.
BlockPtr h(int level, const QString& text) { return std::make_shared<HeadingBlock>(newId(), text, level); }
BlockPtr p(const QString& text) { return std::make_shared<ParagraphBlock>(newId(), text); }
BlockPtr bullets(QStringList items) { return std::make_shared<BulletListBlock>(newId(), std::move(items)); }
// Takes a list of pairs rather than a map, because order and repeated labels both count: the
// one-page template passes the same label three times and must get three metrics. The third
// argument of each Metric stays empty.
BlockPtr metrics(const QList<std::pair<QString, QString>>& items)
{
    QList<Metric> list;
    for (const auto& [label, value] : items)
        list.push_back(Metric(label, value, QString()));
    return std::make_shared<MetricsBlock>(newId(), std::move(list));
}
// Row lengths are not compared with the columns here, so each call has to pass one cell per
// column: three in the proposal, four in the quarterly report. The last argument of the block
// stays empty.
BlockPtr table(QStringList columns, QList<QStringList> rows)
{
    return std::make_shared<TableBlock>(newId(), std::move(columns), std::move(rows), QString());
}
BlockPtr callout(const QString& title, const QString& text)
{
    return std::make_shared<CalloutBlock>(newId(), title, text);
}
// The vector fixes the order of the blocks on the page. Braced lists at the call sites copy shared
// pointers, not blocks, so the nesting stays cheap.
PagePtr page(const QString& title, PageLayout layout, std::vector<BlockPtr> blocks)
{
    return std::make_shared<DocPage>(newId(), title, layout, BlockList(std::move(blocks)));
}

DocumentPtr document(const QString& projectId, const QString& title, const QString& subtitle, std::uint32_t accent,
                     std::vector<PagePtr> pages)
{
    // The clock is read once, so that both time stamps of a new document are exactly equal; two
    // readings could differ by a moment.
    const DateTime now = DateTime::now();
    return std::make_shared<QuillDocument>(
        newId(), projectId, DocMetadata(title, subtitle, QString(), QString(), DocumentStatus::draft, now, now),
        DocTheme(accent, QString()), PageList(std::move(pages)));
}

// Stands in for figures the user has yet to fill in. It is text like any other cell, so nothing in
// the model marks it as missing.
const QString kDash = QStringLiteral("—");

// The title appears twice, in the metadata and as the first heading. They are separate strings,
// and nothing here keeps them equal once one of them is edited.
DocumentPtr buildBlank(const QString& projectId)
{
    return document(projectId, QStringLiteral("Documento senza titolo"), QString(), 0xFF4A7CFF,
                    {page(QStringLiteral("Pagina 1"), PageLayout::standard,
                          {h(1, QStringLiteral("Documento senza titolo")),
                           p(QStringLiteral("Inizia a scrivere oppure chiedi all’agente di preparare questa pagina."))})});
}

// Five pages, the number the template list states. The durations agree with each other: the table
// gives 2 + 3 + 3 weeks for the three phases and the summary page says 8, so a change to one phase
// needs a new total there.
DocumentPtr buildProposal(const QString& projectId)
{
    return document(
        projectId, QStringLiteral("Proposta di consulenza"), QStringLiteral("Ambito, metodo e compensi"), 0xFF3B5BDB,
        {page(QStringLiteral("Proposta"), PageLayout::cover,
              {p(QStringLiteral("Preparato per il gruppo di lavoro del cliente."))}),
         page(QStringLiteral("Sintesi"), PageLayout::standard,
              {h(1, QStringLiteral("Sintesi della proposta")),
               p(QStringLiteral("Descrivi il problema del cliente e il risultato previsto.")),
               metrics({{QStringLiteral("Impatto"), kDash},
                        {QStringLiteral("Tempi"), QStringLiteral("8 settimane")},
                        {QStringLiteral("Investimento"), kDash}})}),
         page(QStringLiteral("Metodo"), PageLayout::twoColumn,
              {h(1, QStringLiteral("Il nostro metodo")), h(3, QStringLiteral("Analisi")),
               p(QStringLiteral("Colloqui, analisi dei dati e criteri di risultato.")),
               h(3, QStringLiteral("Progettazione")), p(QStringLiteral("Alternative, compromessi e piano proposto.")),
               h(3, QStringLiteral("Attuazione")), p(QStringLiteral("Supporto operativo e consegna del lavoro."))}),
         page(QStringLiteral("Compensi"), PageLayout::standard,
              {h(1, QStringLiteral("Investimento")),
               table({QStringLiteral("Fase"), QStringLiteral("Durata"), QStringLiteral("Compenso")},
                     {{QStringLiteral("Analisi"), QStringLiteral("2 settimane"), kDash},
                      {QStringLiteral("Progettazione"), QStringLiteral("3 settimane"), kDash},
                      {QStringLiteral("Attuazione"), QStringLiteral("3 settimane"), kDash}})}),
         page(QStringLiteral("Prossimi passi"), PageLayout::standard,
              {h(1, QStringLiteral("Prossimi passi")),
               bullets({QStringLiteral("Confermare l’ambito"), QStringLiteral("Firmare la lettera di incarico"),
                        QStringLiteral("Riunione di avvio")})})});
}

// Four pages, the number the template list states. The cover has a single paragraph and no heading
// block, while each page after it opens with a level 1 heading; a second section on the same page
// uses level 2.
DocumentPtr buildQuarterly(const QString& projectId)
{
    return document(
        projectId, QStringLiteral("Relazione trimestrale"), QStringLiteral("Valutazione dei risultati"), 0xFF7C3AED,
        {page(QStringLiteral("Relazione"), PageLayout::cover,
              {p(QStringLiteral("Edizione per il consiglio di amministrazione e la direzione."))}),
         page(QStringLiteral("Risultati principali"), PageLayout::standard,
              {h(1, QStringLiteral("Il trimestre in sintesi")),
               metrics({{QStringLiteral("Ricavi"), kDash},
                        {QStringLiteral("Clienti"), kDash},
                        {QStringLiteral("Clienti persi"), kDash}}),
               h(2, QStringLiteral("Risultati principali")),
               bullets({QStringLiteral("Primo risultato"), QStringLiteral("Secondo risultato"),
                        QStringLiteral("Terzo risultato")})}),
         page(QStringLiteral("Dati economici"), PageLayout::standard,
              {h(1, QStringLiteral("Dati economici")),
               table({QStringLiteral("Indicatore"), QStringLiteral("1° trimestre"), QStringLiteral("2° trimestre"),
                      QStringLiteral("3° trimestre")},
                     {{QStringLiteral("Ricavi"), kDash, kDash, kDash},
                      {QStringLiteral("Margine lordo"), kDash, kDash, kDash},
                      {QStringLiteral("Costi operativi"), kDash, kDash, kDash}})}),
         page(QStringLiteral("Prospettive"), PageLayout::premium,
              {h(1, QStringLiteral("Prospettive")),
               p(QStringLiteral("Priorità e rischi per il prossimo trimestre.")),
               callout(QStringLiteral("Rischio principale"),
                       QStringLiteral("Descrivi il rischio principale e le misure per ridurlo."))})});
}

// A single page with no subtitle. The three metrics carry the same label on purpose of being
// overwritten one by one, and they stay separate entries because the helper keeps a list.
DocumentPtr buildOnePager(const QString& projectId)
{
    return document(projectId, QStringLiteral("Scheda di presentazione"), QString(), 0xFF0F766E,
                    {page(QStringLiteral("Panoramica"), PageLayout::premium,
                          {h(1, QStringLiteral("Nome del prodotto")),
                           p(QStringLiteral("Una frase che spiega il valore della proposta.")),
                           metrics({{QStringLiteral("Indicatore"), kDash},
                                    {QStringLiteral("Indicatore"), kDash},
                                    {QStringLiteral("Indicatore"), kDash}}),
                           h(2, QStringLiteral("Perché è rilevante")),
                           bullets({QStringLiteral("Primo beneficio"), QStringLiteral("Secondo beneficio"),
                                    QStringLiteral("Terzo beneficio")})})});
}

} // namespace

// Hands out a reference to one constant vector that is never resized, so references to its
// elements also stay valid until the program ends its statics.
const std::vector<DocTemplate>& docTemplates()
{
    // Made on the first call; the language guarantees that this happens once even when threads
    // race for it. Each entry holds a function and not a finished document, so choosing a template
    // twice gives two independent documents. The page count is written by hand and must match the
    // page() calls in the build function: 1, 5, 4 and 1.
    static const std::vector<DocTemplate> templates{
        {QStringLiteral("Documento vuoto"), QStringLiteral("Una pagina vuota da cui iniziare."), 1, 0xFF4A7CFF,
         buildBlank},
        {QStringLiteral("Proposta di consulenza"),
         QStringLiteral("Copertina, sintesi, metodo, compensi e prossimi passi."), 5, 0xFF3B5BDB, buildProposal},
        {QStringLiteral("Relazione trimestrale"),
         QStringLiteral("Indicatori, risultati principali, dati economici e prospettive."), 4, 0xFF7C3AED,
         buildQuarterly},
        {QStringLiteral("Scheda di presentazione"),
         QStringLiteral("Una pagina curata per presentare un prodotto o servizio."), 1, 0xFF0F766E, buildOnePager},
    };
    return templates;
}

} // namespace quillory
