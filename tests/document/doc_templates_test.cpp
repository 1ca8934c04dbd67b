/*
 * Pins down the built-in document templates: their order, their listed properties and the exact
 * documents they build. Since ids and times differ from build to build, the helpers either gather
 * the ids for a check of their own or strip ids and times from the JSON so that the rest can be
 * compared as text. A change to a template's wording, layout or order therefore has to be made
 * here as well.
 */
#include "features/document/data/doc_templates.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace quillory;

namespace {

// Puts the ids of the document, its pages and its blocks into one list, so that a page and a block
// sharing an id also count as a clash.
QStringList allIds(const QuillDocument& doc)
{
    QStringList ids{doc.id()};
    for (const PagePtr& p : doc.pages()) {
        ids.push_back(p->id());
        for (const BlockPtr& b : p->blocks())
            ids.push_back(b->id());
    }
    return ids;
}

// The JSON form without ids and times.
Json withoutIdsAndTimes(const QuillDocument& doc)
{
    // The erasing works on this tree and leaves the document as it was. The project id stays in,
    // so two builds compare equal only when made for the same project.
    Json j = doc.toJson();
    j.erase("id");
    j["metadata"].erase("createdAt");
    j["metadata"].erase("updatedAt");
    for (Json& p : j["pages"]) {
        p.erase("id");
        for (Json& b : p["blocks"])
            b.erase("id");
    }
    return j;
}

} // namespace

TEST(DocTemplates, ListInDisplayOrder)
{
    const auto& t = docTemplates();
    ASSERT_EQ(t.size(), 4u);
    // The rows stand in the order of the list, as the loop below pairs row i with template i.
    struct Row {
        const char* title;
        const char* description;
        int pages;
        std::uint32_t accent;
    } rows[] = {
        {"Documento vuoto", "Una pagina vuota da cui iniziare.", 1, 0xFF4A7CFF},
        {"Proposta di consulenza", "Copertina, sintesi, metodo, compensi e prossimi passi.", 5, 0xFF3B5BDB},
        {"Relazione trimestrale", "Indicatori, risultati principali, dati economici e prospettive.", 4, 0xFF7C3AED},
        {"Scheda di presentazione", "Una pagina curata per presentare un prodotto o servizio.", 1, 0xFF0F766E},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t[i].title, QString::fromUtf8(rows[i].title));
        EXPECT_EQ(t[i].description, QString::fromUtf8(rows[i].description));
        EXPECT_EQ(t[i].pageCount, rows[i].pages);
        EXPECT_EQ(t[i].accent, rows[i].accent);
        // Builds the document to check that the listed page count and accent match what the
        // template really makes; the list holds them apart from the build.
        const DocumentPtr doc = t[i].build(QStringLiteral("prog"));
        EXPECT_EQ(int(doc->pages().size()), t[i].pageCount);
        EXPECT_EQ(doc->theme().accent(), t[i].accent);
        EXPECT_EQ(doc->theme().brandName(), QString());
        EXPECT_EQ(doc->projectId(), QStringLiteral("prog"));
        EXPECT_EQ(doc->metadata().status(), DocumentStatus::draft);
        // A new document counts as not yet changed, so both of its times must be the same instant.
        EXPECT_EQ(doc->metadata().createdAt(), doc->metadata().updatedAt());
        // Template times are not in UTC, unlike those of the test fixtures, which are.
        EXPECT_FALSE(doc->metadata().createdAt().isUtc());
        EXPECT_EQ(doc->metadata().author(), QString());
        EXPECT_EQ(doc->metadata().client(), QString());
    }
    // Compares addresses: a second call must return the same list, so references into it, such as
    // t, are not tied to one call.
    EXPECT_EQ(&docTemplates(), &t);
}

// Building twice from one template shows that ids are made on each build and not once for the
// template, while the content stays the same.
TEST(DocTemplates, TwoBuildsShareNoIdAndHaveEqualContent)
{
    for (const DocTemplate& t : docTemplates()) {
        SCOPED_TRACE(t.title.toStdString());
        const DocumentPtr a = t.build(QStringLiteral("p"));
        const DocumentPtr b = t.build(QStringLiteral("p"));
        const QStringList ida = allIds(*a);
        const QStringList idb = allIds(*b);
        // A set drops duplicates, so its size equals that of the list only if no id repeats within
        // the document.
        EXPECT_EQ(QSet<QString>(ida.begin(), ida.end()).size(), ida.size());
        for (const QString& id : ida) {
            EXPECT_FALSE(idb.contains(id));
            // A UUID in text form has 32 hexadecimal digits and 4 hyphens, which makes 36
            // characters.
            EXPECT_EQ(id.size(), 36);
        }
        EXPECT_EQ(json::dump(withoutIdsAndTimes(*a)), json::dump(withoutIdsAndTimes(*b)));
    }
}

// Compares whole JSON texts, so the order of keys, the accents and the typographic characters
// count as much as the words. Text fields left empty are expected as "" and not left out.
TEST(DocTemplates, TextsAreExact)
{
    // The project id "p" given here is the one in each expected text below.
    const auto form = [](int i) { return json::dump(withoutIdsAndTimes(*docTemplates()[std::size_t(i)].build("p"))); };
    // The accent is written without its alpha byte, so 0xFF4A7CFF appears as #4a7cff.
    EXPECT_EQ(form(0),
              R"({"projectId":"p","metadata":{"title":"Documento senza titolo","subtitle":"","author":"","client":"","status":"draft"},)"
              R"("theme":{"accent":"#4a7cff","brandName":""},"pages":[{"title":"Pagina 1","layout":"standard","blocks":[)"
              R"({"type":"heading","text":"Documento senza titolo","level":1},)"
              R"({"type":"paragraph","text":"Inizia a scrivere oppure chiedi all’agente di preparare questa pagina."}]}]})");
    // Five pages, as the list promises. The metrics and the table use a dash where the user has
    // yet to fill in a figure, while the durations are already given: 2, 3 and 3 weeks add up to
    // the 8 in the summary.
    EXPECT_EQ(form(1),
              R"({"projectId":"p","metadata":{"title":"Proposta di consulenza","subtitle":"Ambito, metodo e compensi","author":"","client":"","status":"draft"},)"
              R"("theme":{"accent":"#3b5bdb","brandName":""},"pages":[)"
              R"({"title":"Proposta","layout":"cover","blocks":[{"type":"paragraph","text":"Preparato per il gruppo di lavoro del cliente."}]},)"
              R"({"title":"Sintesi","layout":"standard","blocks":[{"type":"heading","text":"Sintesi della proposta","level":1},)"
              R"({"type":"paragraph","text":"Descrivi il problema del cliente e il risultato previsto."},)"
              R"({"type":"metrics","items":[{"label":"Impatto","value":"—","delta":""},{"label":"Tempi","value":"8 settimane","delta":""},)"
              R"({"label":"Investimento","value":"—","delta":""}]}]},)"
              R"({"title":"Metodo","layout":"twoColumn","blocks":[{"type":"heading","text":"Il nostro metodo","level":1},)"
              R"({"type":"heading","text":"Analisi","level":3},{"type":"paragraph","text":"Colloqui, analisi dei dati e criteri di risultato."},)"
              R"({"type":"heading","text":"Progettazione","level":3},{"type":"paragraph","text":"Alternative, compromessi e piano proposto."},)"
              R"({"type":"heading","text":"Attuazione","level":3},{"type":"paragraph","text":"Supporto operativo e consegna del lavoro."}]},)"
              R"({"title":"Compensi","layout":"standard","blocks":[{"type":"heading","text":"Investimento","level":1},)"
              R"({"type":"table","columns":["Fase","Durata","Compenso"],"rows":[["Analisi","2 settimane","—"],)"
              R"(["Progettazione","3 settimane","—"],["Attuazione","3 settimane","—"]],"caption":""}]},)"
              R"({"title":"Prossimi passi","layout":"standard","blocks":[{"type":"heading","text":"Prossimi passi","level":1},)"
              R"({"type":"bullets","items":["Confermare l’ambito","Firmare la lettera di incarico","Riunione di avvio"]}]}]})");
    // Each table row has four cells to match the four columns: a label and one dash for each of
    // three quarters.
    EXPECT_EQ(form(2),
              R"({"projectId":"p","metadata":{"title":"Relazione trimestrale","subtitle":"Valutazione dei risultati","author":"","client":"","status":"draft"},)"
              R"("theme":{"accent":"#7c3aed","brandName":""},"pages":[)"
              R"({"title":"Relazione","layout":"cover","blocks":[{"type":"paragraph","text":"Edizione per il consiglio di amministrazione e la direzione."}]},)"
              R"({"title":"Risultati principali","layout":"standard","blocks":[{"type":"heading","text":"Il trimestre in sintesi","level":1},)"
              R"({"type":"metrics","items":[{"label":"Ricavi","value":"—","delta":""},{"label":"Clienti","value":"—","delta":""},)"
              R"({"label":"Clienti persi","value":"—","delta":""}]},{"type":"heading","text":"Risultati principali","level":2},)"
              R"({"type":"bullets","items":["Primo risultato","Secondo risultato","Terzo risultato"]}]},)"
              R"({"title":"Dati economici","layout":"standard","blocks":[{"type":"heading","text":"Dati economici","level":1},)"
              R"({"type":"table","columns":["Indicatore","1° trimestre","2° trimestre","3° trimestre"],"rows":[["Ricavi","—","—","—"],)"
              R"(["Margine lordo","—","—","—"],["Costi operativi","—","—","—"]],"caption":""}]},)"
              R"({"title":"Prospettive","layout":"premium","blocks":[{"type":"heading","text":"Prospettive","level":1},)"
              R"({"type":"paragraph","text":"Priorità e rischi per il prossimo trimestre."},)"
              R"({"type":"callout","title":"Rischio principale","text":"Descrivi il rischio principale e le misure per ridurlo."}]}]})");
    // The three metrics share one label on purpose of the layout, so the label cannot serve to
    // tell them apart; only their position does.
    EXPECT_EQ(form(3),
              R"({"projectId":"p","metadata":{"title":"Scheda di presentazione","subtitle":"","author":"","client":"","status":"draft"},)"
              R"("theme":{"accent":"#0f766e","brandName":""},"pages":[{"title":"Panoramica","layout":"premium","blocks":[)"
              R"({"type":"heading","text":"Nome del prodotto","level":1},{"type":"paragraph","text":"Una frase che spiega il valore della proposta."},)"
              R"({"type":"metrics","items":[{"label":"Indicatore","value":"—","delta":""},{"label":"Indicatore","value":"—","delta":""},)"
              R"({"label":"Indicatore","value":"—","delta":""}]},{"type":"heading","text":"Perché è rilevante","level":2},)"
              R"({"type":"bullets","items":["Primo beneficio","Secondo beneficio","Terzo beneficio"]}]}]})");
}

// The exact texts above would also match if both sides held the same wrong character, so this test
// names the expected ones by code point.
TEST(DocTemplates, TypographicCharactersAreTheIntendedOnes)
{
    const DocumentPtr blank = docTemplates()[0].build("p");
    // Block 1 is the paragraph after the heading; its text has an apostrophe, which must be U+2019
    // and not the plain ASCII one.
    const QString text = blank->pages()[0]->blocks()[1]->plainText();
    EXPECT_TRUE(text.contains(QChar(0x2019)));
    EXPECT_FALSE(text.contains(u'\''));
    const DocumentPtr proposal = docTemplates()[1].build("p");
    // The cast is not checked, so it relies on page 1 holding a heading, a paragraph and then the
    // metrics. Their first value must be U+2014.
    EXPECT_EQ(static_cast<const MetricsBlock&>(*proposal->pages()[1]->blocks()[2]).items()[0].value(), QString(QChar(0x2014)));
}
