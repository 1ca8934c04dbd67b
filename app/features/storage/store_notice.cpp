/*
 * Builds the banner sentences of the store's notices, each in Italian and in English.
 * StoreNotice::text picks one of the pair, Italian for the locale tag "it" and English for any
 * other, so both versions of a notice must state the same facts. The sentences are put together on
 * each call from values fixed at construction, and nothing here reads or changes the store.
 */
#include "features/storage/store_notice.h"

namespace quillory {

QString NewerDataNotice::italianText() const
{
    return QStringLiteral("Questi dati sono stati salvati da una versione più recente di Quillory: puoi "
                          "consultarli, ma le modifiche non verranno salvate finché non aggiorni l'app.");
}

QString NewerDataNotice::englishText() const
{
    return QStringLiteral("This data was saved by a newer version of Quillory: you can read it, but changes "
                          "will not be saved until you update the app.");
}

QString IndexRestoredNotice::italianText() const
{
    return QStringLiteral("L\u2019indice del lavoro salvato era danneggiato: ho ripristinato l\u2019ultimo "
                          "salvataggio valido. L\u2019originale è rimasto nella cartella dati.");
}

QString IndexRestoredNotice::englishText() const
{
    return QStringLiteral("The saved work index was damaged: I restored the last valid save. The damaged file "
                          "was left in the data folder.");
}

QString SaveFailedNotice::italianText() const
{
    // The message goes in as it was given, untranslated, so the Italian sentence can hold words in
    // the system's language. An empty message leaves "()".
    return QStringLiteral("Non riesco a salvare il lavoro sul disco (") + message_
        + QStringLiteral("). Le modifiche restano aperte: riprovo alla prossima modifica.");
}

QString SaveFailedNotice::englishText() const
{
    return QStringLiteral("Cannot save your work to disk (") + message_
        + QStringLiteral("). Your changes stay open: I will try again at the next change.");
}

QString UnreadableNotice::italianText() const
{
    return QStringLiteral("Non riesco a leggere una parte del lavoro salvato (") + message_
        + QStringLiteral("): forse è aperta in un altro programma. Ti mostro quello che ho letto, ma non "
                         "salvo le modifiche finché non riapri Quillory.");
}

QString UnreadableNotice::englishText() const
{
    // Reopening is named as the way out because the store's read-only state lasts for the rest of
    // the process, while a failed write can be tried again at the next change.
    return QStringLiteral("Cannot read part of your saved work (") + message_
        + QStringLiteral("): another program may have it open. I show what I could read, but changes are "
                         "not saved until you reopen Quillory.");
}

QString IndexRecoveredNotice::italianText() const
{
    return QStringLiteral("L'indice del lavoro salvato era illeggibile: ho recuperato ") + QString::number(documents_)
        + QStringLiteral(" documenti e ") + QString::number(conversations_) + QStringLiteral(" conversazioni nel progetto «")
        + projectName_ + QStringLiteral("».");
}

QString IndexRecoveredNotice::englishText() const
{
    return QStringLiteral("The saved work index was unreadable: I recovered ") + QString::number(documents_)
        + QStringLiteral(" documents and ") + QString::number(conversations_)
        + QStringLiteral(" conversations into the project \"") + projectName_ + QStringLiteral("\".");
}

} // namespace quillory
