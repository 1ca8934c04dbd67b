#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

#define TEXT(name, value) \
    QString AppLocalizationsIt::name() const { return QStringLiteral(value); }

// chat view, composer, chat header, new chat, file drop, message actions, pairing overlay

TEXT(chatWhatToWrite, "Cosa scriviamo?")
TEXT(chatSuggestionPolish, "Rendi più chiara la pagina 3 e riduci il testo")
TEXT(chatSuggestionOverview, "Dammi una panoramica del documento")
TEXT(chatSuggestionShowPage, "Mostrami la pagina 2")
TEXT(chatSuggestionDeleteLast, "Elimina l'ultima pagina")
TEXT(chatSuggestionEstimate, "Stima costi e benefici")
TEXT(chatCreateSuggestionProposal, "Scrivi una proposta di una pagina per un nuovo cliente")
TEXT(chatCreateSuggestionOnePager, "Scrivi una presentazione dello studio in una pagina")
TEXT(composerWorking, "Sto lavorando")
TEXT(composerHint, "Chiedi una modifica o descrivi un documento…")
TEXT(composerAttach, "Allega documenti o immagini")
TEXT(composerSend, "Invia  ·  Invio")
TEXT(composerNoDocument, "Nessun documento")
TEXT(composerDocumentTooltip, "Documento su cui lavora l'agente")
TEXT(composerNoDocumentEntry, "Nessun documento · lo crea l'agente")
TEXT(chatShowSidebar, "Mostra la barra laterale")
TEXT(chatShowPanel, "Mostra il pannello laterale")
TEXT(chatHidePanel, "Nascondi il pannello laterale")
TEXT(chatActions, "Azioni della conversazione")
TEXT(chatRename, "Rinomina")
TEXT(chatRenameTitle, "Rinomina la conversazione")
TEXT(chatDiagnostics, "Diagnostica")
TEXT(chatClear, "Svuota la conversazione")
TEXT(chatDelete, "Elimina la conversazione")
TEXT(newChatProject, "Progetto")
TEXT(newChatHint, "Descrivi il documento che ti serve…")
TEXT(newChatCardPolish, "Rifinisci una pagina")
TEXT(newChatCardOverview, "Panoramica")
TEXT(newChatCardProposal, "Nuova proposta")
TEXT(newChatCardOnePager, "Presentazione dello studio")
TEXT(dropTitle, "Rilascia i documenti per aggiungerli a questa conversazione")
TEXT(dropHelp, "PDF, .p7m firmati, DOCX, TXT e scansioni · più documenti o un'intera cartella")
TEXT(messageCopy, "Copia")
TEXT(messageCopied, "Copiato")
TEXT(transcriptName, "Conversazione")
TEXT(whatsappTitle, "WhatsApp")
TEXT(whatsappClose, "Chiudi")
TEXT(whatsappScan, "Scansiona il QR da WhatsApp > Dispositivi collegati")
TEXT(whatsappWaiting, "In attesa del collegamento")

#undef TEXT

QString AppLocalizationsIt::chatWhatToDoWith(const QString& title) const
{
    return QStringLiteral("Cosa facciamo con «") + title + QStringLiteral("»?");
}

QString AppLocalizationsIt::composerDocumentPage(const QString& title, int page) const
{
    return title + QStringLiteral(" · p. ") + QString::number(page);
}

QString AppLocalizationsIt::chatNewChatIn(const QString& project) const
{
    return QStringLiteral("Nuova conversazione in ") + project;
}

QString AppLocalizationsIt::newChatHintFor(const QString& title) const
{
    return QStringLiteral("Chiedi una modifica a «") + title + QStringLiteral("»…");
}

QString AppLocalizationsIt::leftOutUnsupported(int count, const QString& names, const QString& accepted) const
{
    return QStringLiteral("Documenti non allegati (") + QString::number(count) + QStringLiteral("): ") + names
        + QStringLiteral(". Formati accettati: ") + accepted + QStringLiteral(".");
}

QString AppLocalizationsIt::leftOutTooLarge(int count, const QString& names, int megabytes) const
{
    return QStringLiteral("Documenti troppo grandi (") + QString::number(count) + QStringLiteral("): ") + names
        + QStringLiteral(". Si allegano al massimo ") + QString::number(megabytes)
        + QStringLiteral(" MB per volta, contando quelli già allegati.");
}

QString AppLocalizationsIt::replyFinished(const QString& firstSentence) const
{
    return QStringLiteral("Risposta completata: ") + firstSentence;
}

QString AppLocalizationsIt::leftOutUnreadable(int count, const QString& names) const
{
    return QStringLiteral("Documenti non letti (") + QString::number(count) + QStringLiteral("): ") + names
        + QStringLiteral(". Forse sono aperti in un altro programma: chiudili e riprova.");
}

} // namespace quillory
