/*
 * Supplies the Italian wording for sign-in, the service banner, the sidebar and the settings. It
 * defines the same accessors as the English file with the same parameters, so a changed signature
 * has to be carried through both files and the list header. Fixed texts come from the TEXT macro,
 * and the rest are joined from the arguments on each call. Counted phrases pass two complete
 * wordings to plural, because Italian changes nouns and verbs alike.
 */
#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

// Defines a const accessor that returns its literal as a QString. The data is laid out at compile
// time, so a call does not convert the text from another encoding. The value cannot be a variable
// or a function call, which is why texts with arguments are written as ordinary methods after the
// #undef.
#define TEXT(name, value) \
    QString AppLocalizationsIt::name() const { return QStringLiteral(value); }

// shell, sidebar, sign-in, access gate and settings

TEXT(signInTitle, "Accedi a Jelvor")
TEXT(signInIntro, "Inserisci la chiave ricevuta dal tuo amministratore. Ogni chiave è associata a un solo computer.")
TEXT(accessKeyLabel, "Chiave di accesso")
TEXT(showKey, "Mostra chiave")
TEXT(hideKey, "Nascondi chiave")
TEXT(vaultUnavailable, "Impossibile aprire l’archivio protetto del computer. Sblocca il portachiavi e riprova.")
TEXT(supervisionNotice,
     "L’amministratore può vedere presenza, sezioni utilizzate, tipo, durata ed esito delle richieste. Se abilitata "
     "sul servizio, la supervisione include il testo delle richieste inviate. Bozze, digitazione e allegati non vengono "
     "copiati nelle analitiche. La conservazione è limitata dalla configurazione del servizio; i documenti restano "
     "salvati sul computer.")
TEXT(supervisionNoticeRead, "Ho letto l’informativa sulla supervisione")
TEXT(activateOnThisComputer, "Attiva su questo computer")
TEXT(checkingKey, "Verifico la chiave…")

TEXT(serviceUnavailableTitle, "Connessione al servizio non disponibile")
TEXT(serviceUnavailableText,
     "Non è stato possibile verificare lo stato del servizio. Il lavoro locale resta disponibile; controlla la rete e "
     "riprova.")
TEXT(maintenanceDefaultText,
     "Le nuove richieste sono temporaneamente sospese. Il lavoro già salvato resta disponibile sul computer.")
TEXT(bannerDetails, "Dettagli")
TEXT(bannerTryAgain, "Riprova")

TEXT(brandName, "Jelvor")
TEXT(hideSidebar, "Nascondi la barra laterale")
TEXT(searchChats, "Cerca nelle conversazioni")
TEXT(sidebarLibrary, "Libreria")
TEXT(filterChats, "Filtra le conversazioni")
TEXT(projectsCaption, "Progetti")
TEXT(newProject, "Nuovo progetto")
TEXT(newProjectHint, "es. Rossi S.r.l.")
TEXT(createProject, "Crea")
TEXT(settingsButton, "Impostazioni")
TEXT(noChats, "Nessuna conversazione")
TEXT(showLessChats, "Mostra meno")
TEXT(showMoreChats, "Mostra altre")
TEXT(waitingForApproval, "In attesa della tua approvazione")
TEXT(deleteChat, "Elimina la conversazione")
TEXT(chatMenuRename, "Rinomina")
TEXT(chatMenuDelete, "Elimina")
TEXT(renameChatTitle, "Rinomina la conversazione")
TEXT(agentReady, "Agente pronto")
TEXT(sidePanelRegion, "Pannello laterale")

TEXT(showSidebar, "Mostra la barra laterale")
TEXT(settingsTitle, "Impostazioni")
TEXT(appearanceSection, "Aspetto")
TEXT(themeRow, "Tema")
TEXT(themeSystem, "Sistema")
TEXT(themeLight, "Chiaro")
TEXT(themeDark, "Scuro")
TEXT(languageRow, "Lingua")
TEXT(languageItalian, "Italiano")
TEXT(agentSection, "Agente")
TEXT(serverRow, "Servizio")
TEXT(serverHelp, "L'agente gira su un servizio ospitato in proprio.")
TEXT(replaceKey, "Sostituisci")
TEXT(enterKey, "Inserisci")
TEXT(keyEnteredHelp, "Chiave inserita. Se ne hai ricevuta una nuova, sostituiscila.")
TEXT(keyMissingHelp, "La chiave personale che hai ricevuto per usare l'agente: si inserisce una volta sola.")
TEXT(connectionRow, "Connessione Jelvor")
TEXT(resetConnection, "Ripristina")
TEXT(resetConnectionHelp, "Usa il servizio predefinito dell'app mantenendo la chiave di accesso.")
TEXT(connectionResetDone, "Connessione ripristinata. La chiave di accesso è stata mantenuta.")
TEXT(toolsRow, "Strumenti")
TEXT(toolsNoApproval, "L'agente modifica il documento con strumenti dedicati.")
TEXT(chatComponentsRow, "Componenti nella conversazione")
TEXT(whatsappSection, "WhatsApp")
TEXT(whatsappConnected, "Collegato")
TEXT(connectWhatsapp, "Collega WhatsApp")
TEXT(whatsappHelp, "Messaggi di testo e appuntamenti tramite l'agente, con sessione salvata su questo computer.")
TEXT(whatsappScanHint, "Scansiona il QR da WhatsApp > Dispositivi collegati")
TEXT(shortcutsSection, "Scorciatoie da tastiera")

#undef TEXT

QString AppLocalizationsIt::accessKeyFormError(const QString& prefix) const
{
    // The prefix sits between the sentence and its full stop. The lead-in ends with a space, so
    // the caller passes the prefix without any padding.
    return QStringLiteral("Inserisci una chiave Jelvor completa, con prefisso ") + prefix + QStringLiteral(".");
}

// The project name is placed last and inserted unchanged, which spares the sentence any agreement
// with it: "Studio Rossi" gives "Nuova conversazione in Studio Rossi".
QString AppLocalizationsIt::newChatInProject(const QString& project) const
{
    return QStringLiteral("Nuova conversazione in ") + project;
}

QString AppLocalizationsIt::chatsRunning(int count) const
{
    // Only the noun changes between the forms, since "in corso" stays the same. The whole phrase
    // is still repeated so that each form can be read and edited as one piece. For 2 the plural
    // wording is "2 conversazioni in corso".
    return plural(count, QStringLiteral("1 conversazione in corso"),
                  QString::number(count) + QStringLiteral(" conversazioni in corso"));
}

QString AppLocalizationsIt::documentToolCount(int count) const
{
    // The words after the noun belong to both wordings, so a change to them has to be made twice.
    // For 18 the plural wording is "18 strumenti sul documento".
    return plural(count, QStringLiteral("1 strumento sul documento"),
                  QString::number(count) + QStringLiteral(" strumenti sul documento"));
}

// The count only selects the verb form and is not printed. It must therefore equal the number of
// actions named in descriptions, which arrive as one joined string.
QString AppLocalizationsIt::toolsApproval(int count, const QString& descriptions) const
{
    // With a count of 1 and "Elimino la pagina" the description is followed by " chiede prima la
    // tua approvazione."; several descriptions need "chiedono". The leading space in both endings
    // separates the verb from the last description, and the semicolon before the descriptions
    // keeps everything in one sentence.
    return QStringLiteral("L'agente modifica il documento con strumenti dedicati; ") + descriptions +
           plural(count, QStringLiteral(" chiede prima la tua approvazione."),
                  QStringLiteral(" chiedono prima la tua approvazione."));
}

QString AppLocalizationsIt::componentCount(int count) const
{
    // The singular wording has its 1 written in, and the plural one takes the number from count,
    // so 14 gives "14 componenti".
    return plural(count, QStringLiteral("1 componente"), QString::number(count) + QStringLiteral(" componenti"));
}

// Closes the list with a full stop, so "Operazione, Pagina" ends as "Operazione, Pagina." in the
// finished sentence. With no labels the colon would be followed by the full stop alone, as the
// empty case is not treated separately.
QString AppLocalizationsIt::componentsHelp(const QString& labels) const
{
    return QStringLiteral("Cosa l'agente può mostrare nella conversazione: ") + labels + QStringLiteral(".");
}

} // namespace quillory
