#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"
#include "l10n/model_labels.h"
#include "l10n/plural.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace quillory {
namespace {

const AppLocalizationsIt it;
const AppLocalizationsEn en;

// Every accessor of a set with its name, formats called with their samples.
std::vector<std::pair<const char*, QString>> everyText(const AppLocalizations& l10n)
{
    std::vector<std::pair<const char*, QString>> texts;
#define QUILLORY_COLLECT_TEXT(name) texts.emplace_back(#name, l10n.name());
#define QUILLORY_COLLECT_FORMAT(name, parameters, samples) texts.emplace_back(#name, l10n.name samples);
    QUILLORY_FIXED_TEXTS(QUILLORY_COLLECT_TEXT)
    QUILLORY_FORMATTED_TEXTS(QUILLORY_COLLECT_FORMAT)
#undef QUILLORY_COLLECT_TEXT
#undef QUILLORY_COLLECT_FORMAT
    return texts;
}

TEST(AppLocalizations, bothSetsAnswerEveryAccessorWithAText)
{
    const auto italian = everyText(it);
    const auto english = everyText(en);
    ASSERT_EQ(italian.size(), english.size());
    for (std::size_t i = 0; i < italian.size(); ++i) {
        EXPECT_FALSE(italian[i].second.trimmed().isEmpty()) << "it " << italian[i].first;
        EXPECT_FALSE(english[i].second.trimmed().isEmpty()) << "en " << english[i].first;
    }
}

TEST(AppLocalizations, formatsCarryTheirValues)
{
    for (const AppLocalizations* l10n : {static_cast<const AppLocalizations*>(&it), static_cast<const AppLocalizations*>(&en)}) {
        const std::vector<std::pair<QString, QString>> cases = {
            {l10n->undidStep(QStringLiteral("§1")), QStringLiteral("§1")},
            {l10n->redidStep(QStringLiteral("§2")), QStringLiteral("§2")},
            {l10n->storeSaveFailed(QStringLiteral("disk full")), QStringLiteral("(disk full)")},
            {l10n->storeUnreadable(QStringLiteral("denied")), QStringLiteral("(denied)")},
            {l10n->agentHistoryLabel(QStringLiteral("add_page")), QStringLiteral("add_page")},
            {l10n->streamBroken(QStringLiteral("timeout")), QStringLiteral("timeout")},
            {l10n->opReplaceText(QStringLiteral("art. 5")), QStringLiteral("art. 5")},
            {l10n->opUpdatePage(12), QStringLiteral("12")},
        };
        for (const auto& [text, part] : cases)
            EXPECT_TRUE(text.contains(part)) << l10n->localeTag().toStdString() << ": " << text.toStdString();
    }
}

TEST(AppLocalizations, sharedTextsAreTheQuotedOnes)
{
    struct Case {
        std::function<QString(const AppLocalizations&)> text;
        const char* italian;
        const char* english;
    };
    const std::vector<Case> cases = {
        {&AppLocalizations::newChat, "Nuova conversazione", "New chat"},
        {&AppLocalizations::firstProject, "Generale", "General"},
        {&AppLocalizations::untitledProject, "Progetto senza nome", "Untitled project"},
        {&AppLocalizations::copy, "Copia", "Copy"},
        {&AppLocalizations::exitUnsavedHelp,
         "Il salvataggio non è riuscito. Mantieni aperta l’app e riprova dopo aver verificato spazio e permessi del "
         "disco. Uscendo perderai le modifiche non salvate.",
         "Saving failed. Keep the app open and try again after checking disk space and permissions. Quitting will "
         "discard unsaved changes."},
        {[](const AppLocalizations& l) { return l.agentHistoryLabel(QStringLiteral("Rossi")); }, "Agente · Rossi",
         "Agent · Rossi"},
        {[](const AppLocalizations& l) { return l.streamBroken(QStringLiteral("EOF")); },
         "Collegamento con l'agente interrotto: EOF", "The connection to the agent was interrupted: EOF"},
        {&AppLocalizations::streamSilent,
         "Il servizio dell'agente non dà segni di vita da qualche minuto: la richiesta è stata interrotta. Riprova.",
         "The agent server has shown no sign of life for several minutes: the request was stopped. Try again."},
        {&AppLocalizations::streamEnded,
         "Il collegamento con l'agente si è chiuso prima della fine della risposta. Riprova.",
         "The connection to the agent closed before the reply was finished. Try again."},
        {&AppLocalizations::serverUnknownError, "Errore sconosciuto del servizio.", "Unknown server error."},
        {&AppLocalizations::instanceUnavailable,
         "Jelvor è già aperto oppure la cartella dei dati non è accessibile. Chiudi l’altra finestra e riprova; se il "
         "problema persiste, verifica i permessi della cartella.",
         "Jelvor is already open or its data folder is unavailable. Close the other window and try again; if the "
         "issue persists, check folder permissions."},
        {&AppLocalizations::appTitle, "Jelvor", "Jelvor"},
        {[](const AppLocalizations& l) { return l.undidStep(QStringLiteral("Sposta blocco")); },
         "Annullato: Sposta blocco", "Undid: Sposta blocco"},
        {[](const AppLocalizations& l) { return l.storeIndexRecovered(4, 2, QStringLiteral("Lavoro recuperato")); },
         "L'indice del lavoro salvato era illeggibile: ho recuperato 4 documenti e 2 conversazioni nel progetto "
         "«Lavoro recuperato».",
         "The saved work index was unreadable: I recovered 4 documents and 2 conversations into the project "
         "\"Lavoro recuperato\"."},
        {[](const AppLocalizations& l) { return l.storeSaveFailed(QStringLiteral("No space left on device")); },
         "Non riesco a salvare il lavoro sul disco (No space left on device). Le modifiche restano aperte: riprovo "
         "alla prossima modifica.",
         "Cannot save your work to disk (No space left on device). Your changes stay open: I will try again at the "
         "next change."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text(it), QString::fromUtf8(c.italian));
        EXPECT_EQ(c.text(en), QString::fromUtf8(c.english));
    }
}

TEST(AppLocalizations, storeNoticesKeepTheirApostrophes)
{
    // Straight in the newer-data text, typographic in the restored-index text.
    EXPECT_TRUE(it.storeNewerData().contains(QStringLiteral("l'app.")));
    EXPECT_TRUE(it.storeIndexRestored().startsWith(QStringLiteral("L’indice")));
    EXPECT_TRUE(it.storeIndexRestored().contains(QStringLiteral("l’ultimo")));
}

TEST(AppLocalizations, evidenceSummaryCountsByTheItalianPluralRule)
{
    struct Case {
        int claims;
        int sources;
        const char* italian;
        const char* english;
    };
    const Case cases[] = {
        {1, 1, "1 affermazione · 1 fonte richiamata", "1 affermazioni · 1 fonti richiamate"},
        {3, 0, "3 affermazioni · 0 fonti richiamate", "3 affermazioni · 0 fonti richiamate"},
        {0, 2, "0 affermazioni · 2 fonti richiamate", "0 affermazioni · 2 fonti richiamate"},
        {21, 1, "21 affermazioni · 1 fonte richiamata", "21 affermazioni · 1 fonti richiamate"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(it.evidenceSummary(c.claims, c.sources), QString::fromUtf8(c.italian));
        EXPECT_EQ(en.evidenceSummary(c.claims, c.sources), QString::fromUtf8(c.english));
    }
}

TEST(AppLocalizations, pluralIsOneForExactlyOneAndZeroOnlyWhereGiven)
{
    const QString zero = QStringLiteral("z"), one = QStringLiteral("o"), other = QStringLiteral("x");
    EXPECT_EQ(plural(1, one, other), one);
    EXPECT_EQ(plural(0, one, other), other);
    EXPECT_EQ(plural(-1, one, other), other);
    EXPECT_EQ(plural(11, one, other), other);
    EXPECT_EQ(plural(0, zero, one, other), zero);
    EXPECT_EQ(plural(1, zero, one, other), one);
    EXPECT_EQ(plural(2, zero, one, other), other);
}

TEST(AppLocalizations, lookupChoosesByLanguageOnly)
{
    struct Case {
        const char* locale;
        const char* tag;
    };
    for (const Case c : {Case{"it", "it"}, Case{"it_IT", "it"}, Case{"it_CH", "it"}, Case{"en", "en"},
                         Case{"en_US", "en"}, Case{"en_GB", "en"}}) {
        EXPECT_EQ(lookupAppLocalizations(QString::fromLatin1(c.locale))->localeTag(), QString::fromLatin1(c.tag))
            << c.locale;
        EXPECT_EQ(lookupAppLocalizations(QLocale(QString::fromLatin1(c.locale)))->localeTag(), QString::fromLatin1(c.tag));
    }
    EXPECT_NE(lookupAppLocalizations(QStringLiteral("it")), lookupAppLocalizations(QStringLiteral("it")));
    EXPECT_EQ(currentL10n().localeTag(), QStringLiteral("it"));
}

TEST(AppLocalizations, theProviderGivesTheItalianSetAndCanBeOverridden)
{
    ProviderContainer plain;
    EXPECT_EQ(plain.read(l10nProvider)->localeTag(), QStringLiteral("it"));
    EXPECT_EQ(plain.read(l10nProvider), plain.read(l10nProvider)); // kept, not remade per read
    ProviderContainer english({.overrides = {l10nProvider.overrideWithValue(std::make_shared<AppLocalizationsEn>())}});
    EXPECT_EQ(english.read(l10nProvider)->newChat(), QStringLiteral("New chat"));
}

TEST(AppLocalizations, otherLanguagesAreAProgramErrorNamingTheLocale)
{
    for (const char* locale : {"de_DE", "fr", "iw", "xx"}) {
        try {
            lookupAppLocalizations(QString::fromLatin1(locale));
            ADD_FAILURE() << locale;
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(locale), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(lookupAppLocalizations(QLocale(QLocale::German)), std::invalid_argument);
}

TEST(ModelLabels, documentValueLabels)
{
    const ModelLabels itLabels(it), enLabels(en);
    struct Case {
        std::function<QString(const ModelLabels&)> label;
        const char* italian;
        const char* english;
    };
    const std::vector<Case> cases = {
        {[](const ModelLabels& m) { return m.docStatus(u"draft"); }, "Bozza", "Draft"},
        {[](const ModelLabels& m) { return m.docStatus(u"review"); }, "In revisione", "In review"},
        {[](const ModelLabels& m) { return m.docStatus(u"approved"); }, "Approvato", "Approved"},
        {[](const ModelLabels& m) { return m.docStatus(u"Draft"); }, "", ""},
        {[](const ModelLabels& m) { return m.layout(u"cover"); }, "Copertina", "Cover"},
        {[](const ModelLabels& m) { return m.layout(u"standard"); }, "Classica", "Standard"},
        {[](const ModelLabels& m) { return m.layout(u"twoColumn"); }, "Due colonne", "Two columns"},
        {[](const ModelLabels& m) { return m.layout(u"premium"); }, "Curata", "Premium"},
        {[](const ModelLabels& m) { return m.layoutValue(u"TWO_COLUMN"); }, "Due colonne", "Two columns"},
        {[](const ModelLabels& m) { return m.layoutValue(u"twocolumn"); }, "Due colonne", "Two columns"},
        {[](const ModelLabels& m) { return m.layoutValue(u"Two Columns"); }, "Due colonne", "Two columns"},
        {[](const ModelLabels& m) { return m.layoutValue(u"two-column"); }, "", ""},
        {[](const ModelLabels& m) { return m.layoutValue(u"COVER"); }, "Copertina", "Cover"},
        {[](const ModelLabels& m) { return m.layoutValue(u"Premium"); }, "Curata", "Premium"},
        {[](const ModelLabels& m) { return m.layoutValue(u"standard "); }, "", ""},
        {[](const ModelLabels& m) { return m.blockKind(u"heading"); }, "Titolo", "Heading"},
        {[](const ModelLabels& m) { return m.blockKind(u"paragraph"); }, "Paragrafo", "Paragraph"},
        {[](const ModelLabels& m) { return m.blockKind(u"bullets"); }, "Elenco puntato", "Bullet list"},
        {[](const ModelLabels& m) { return m.blockKind(u"table"); }, "Tabella", "Table"},
        {[](const ModelLabels& m) { return m.blockKind(u"metrics"); }, "Indicatori", "Metrics"},
        {[](const ModelLabels& m) { return m.blockKind(u"quote"); }, "Citazione", "Quote"},
        {[](const ModelLabels& m) { return m.blockKind(u"callout"); }, "Riquadro", "Callout"},
        {[](const ModelLabels& m) { return m.blockKind(u"image"); }, "Immagine", "Image"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.label(itLabels), QString::fromUtf8(c.italian));
        EXPECT_EQ(c.label(enLabels), QString::fromUtf8(c.english));
    }
}

OperationLabelFacts facts(OperationLabelKind kind, const QString& blockType = QString(), const QString& find = QString(),
                          int pageIndex = 0)
{
    OperationLabelFacts made;
    made.kind = kind;
    made.blockType = blockType;
    made.find = find;
    made.pageIndex = pageIndex;
    return made;
}

TEST(ModelLabels, operationLabels)
{
    using K = OperationLabelKind;
    struct Case {
        OperationLabelFacts facts;
        const char* italian;
        const char* english;
    };
    const std::vector<Case> cases = {
        {facts(K::updateMetadata), "Aggiorna dettagli", "Update details"},
        {facts(K::setTheme), "Cambia tema", "Change theme"},
        {facts(K::moveBlock), "Sposta blocco", "Move block"},
        {facts(K::removeBlock), "Rimuovi blocco", "Remove block"},
        {facts(K::addPage), "Aggiungi pagina", "Add page"},
        {facts(K::insertBlock, QStringLiteral("bullets")), "Inserisci elenco puntato", "Insert bullet list"},
        {facts(K::updateBlock, QStringLiteral("table")), "Modifica tabella", "Edit table"},
        {facts(K::updateBlock, QStringLiteral("heading")), "Modifica titolo", "Edit heading"},
        {facts(K::replaceText, QString(), QStringLiteral("art. 5")), "Sostituisci «art. 5»", "Replace \"art. 5\""},
        {facts(K::updatePage, QString(), QString(), 1), "Aggiorna pagina 2", "Update page 2"},
        {facts(K::movePage, QString(), QString(), 0), "Sposta pagina 1", "Move page 1"},
        {facts(K::deletePage, QString(), QString(), 2), "Elimina pagina 3", "Delete page 3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ModelLabels(it).operation(c.facts), QString::fromUtf8(c.italian));
        EXPECT_EQ(ModelLabels(en).operation(c.facts), QString::fromUtf8(c.english));
    }
}

TEST(ModelLabels, agentLabelsAreItalianInBothSets)
{
    struct Case {
        std::function<QString(const ModelLabels&)> label;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {[](const ModelLabels& m) { return m.phaseLabel(u"idle"); }, "Pronto"},
        {[](const ModelLabels& m) { return m.phaseLabel(u"thinking"); }, "Elaborazione"},
        {[](const ModelLabels& m) { return m.phaseLabel(u"working"); }, "Esecuzione"},
        {[](const ModelLabels& m) { return m.phaseLabel(u"waiting"); }, "In attesa"},
        {[](const ModelLabels& m) { return m.phaseLabel(u"error"); }, "Errore"},
        {[](const ModelLabels& m) { return m.eventLabel(u"request"); }, "Richiesta"},
        {[](const ModelLabels& m) { return m.eventLabel(u"status"); }, "Attività"},
        {[](const ModelLabels& m) { return m.eventLabel(u"text"); }, "Risposta"},
        {[](const ModelLabels& m) { return m.eventLabel(u"tool"); }, "Operazione"},
        {[](const ModelLabels& m) { return m.eventLabel(u"result"); }, "Risultato"},
        {[](const ModelLabels& m) { return m.eventLabel(u"ui"); }, "Scheda"},
        {[](const ModelLabels& m) { return m.eventLabel(u"approval"); }, "Conferma"},
        {[](const ModelLabels& m) { return m.eventLabel(u"attachment"); }, "Allegato"},
        {[](const ModelLabels& m) { return m.eventLabel(u"error"); }, "Errore"},
        {[](const ModelLabels& m) { return m.eventLabel(u"done"); }, "Conclusione"},
        {[](const ModelLabels& m) { return m.eventLabel(u"Done"); }, "Evento"},
        {[](const ModelLabels& m) { return m.eventLabel(u""); }, "Evento"},
        {[](const ModelLabels& m) { return m.componentLabel(u"tool_call"); }, "Operazione"},
        {[](const ModelLabels& m) { return m.componentLabel(u"pdf_page"); }, "Pagina"},
        {[](const ModelLabels& m) { return m.componentLabel(u"pdf_diff"); }, "Confronto delle modifiche"},
        {[](const ModelLabels& m) { return m.componentLabel(u"document_card"); }, "Documento"},
        {[](const ModelLabels& m) { return m.componentLabel(u"document_outline"); }, "Struttura del documento"},
        {[](const ModelLabels& m) { return m.componentLabel(u"chart"); }, "Grafico"},
        {[](const ModelLabels& m) { return m.componentLabel(u"export_result"); }, "Esportazione"},
        {[](const ModelLabels& m) { return m.componentLabel(u"approval"); }, "Conferma richiesta"},
        {[](const ModelLabels& m) { return m.componentLabel(u"change_summary"); }, "Riepilogo delle modifiche"},
        {[](const ModelLabels& m) { return m.componentLabel(u"norms"); }, "Riferimenti normativi"},
        {[](const ModelLabels& m) { return m.componentLabel(u"case_analysis"); }, "Analisi del fascicolo"},
        {[](const ModelLabels& m) { return m.componentLabel(u"progress"); }, "Avanzamento"},
        {[](const ModelLabels& m) { return m.componentLabel(u"evidence"); }, "Fonti e riscontri"},
        {[](const ModelLabels& m) { return m.componentLabel(u"matrix"); }, "Confronto documentale"},
        {[](const ModelLabels& m) { return m.componentLabel(u"Chart"); }, "Scheda"},
        {[](const ModelLabels& m) { return m.componentLabel(u"video"); }, "Scheda"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.label(ModelLabels(it)), QString::fromUtf8(c.expected));
        EXPECT_EQ(c.label(ModelLabels(en)), QString::fromUtf8(c.expected));
    }
}

TEST(ModelLabels, agentBackendNamesTheClientOrSaysItIsNotConnected)
{
    EXPECT_EQ(ModelLabels(it).agentBackend(std::nullopt, QStringLiteral("Quillory")), QStringLiteral("Quillory"));
    EXPECT_EQ(ModelLabels(en).agentBackend(std::nullopt, QStringLiteral("Quillory")), QStringLiteral("Quillory"));
    EXPECT_EQ(ModelLabels(it).agentBackend(QStringLiteral("no key"), QStringLiteral("Quillory")),
              QStringLiteral("Agente non collegato"));
    EXPECT_EQ(ModelLabels(en).agentBackend(QStringLiteral("no key"), QStringLiteral("Quillory")),
              QStringLiteral("Agent not connected"));
}

} // namespace
} // namespace quillory
