#include "features/access/access_texts.h"

namespace quillory {

QString AccessTexts::invalidAddress(const QString& label, const QString& address) const
{
    if (italian)
        return QStringLiteral("L'indirizzo del servizio nella configurazione (") + label +
               QStringLiteral(") non è valido: «") + address + QStringLiteral("».");
    return QStringLiteral("The server address in the configuration (") + label + QStringLiteral(") is not valid: \"") +
           address + QStringLiteral("\".");
}

namespace {
// The same Italian text in both languages.
QString unexpectedText()
{
    return QStringLiteral(
        "Si è verificato un errore imprevisto. Riprova; se si ripete, copia il registro delle attività per l’assistenza.");
}
} // namespace

const AccessTexts& AccessTexts::it()
{
    static const AccessTexts texts{
        true,
        QStringLiteral("Il servizio non riconosce questa chiave: controlla di averla copiata per intero, o chiedine una nuova."),
        QStringLiteral("Jelvor è in manutenzione"),
        QStringLiteral("La configurazione "),
        QStringLiteral(" non è leggibile: va sostituita."),
        QStringLiteral("Manca la chiave di accesso: inseriscila nelle Impostazioni, alla voce «Chiave di accesso»."),
        QStringLiteral("L'indirizzo del servizio è impostato dall'ambiente QUILLORY_URL: chiedi all'amministratore di aggiornarlo."),
        QStringLiteral("Il collegamento a Quillory non è attivo su questo computer: avvialo e riprova."),
        QStringLiteral("Non riesco a raggiungere il servizio: controlla la connessione a internet e riprova."),
        QStringLiteral("Il collegamento sicuro con il servizio non è riuscito: controlla che data e ora del computer siano giuste, poi riprova."),
        QStringLiteral("Il servizio non ha risposto in tempo: riprova tra un momento."),
        QStringLiteral("Non riesco a raggiungere il servizio dell'agente."),
        unexpectedText(),
        QStringLiteral("Il servizio non ha accettato la richiesta (campo «dati della richiesta»). Riprova; se si ripete, segnalalo."),
        QStringLiteral("Il servizio dell'agente ha risposto con un errore ("),
        QStringLiteral(")."),
    };
    return texts;
}

const AccessTexts& AccessTexts::en()
{
    static const AccessTexts texts{
        false,
        QStringLiteral("The server does not recognise this key: check that you copied all of it, or ask for a new one."),
        QStringLiteral("Jelvor is under maintenance"),
        QStringLiteral("The configuration file "),
        QStringLiteral(" cannot be read: it needs to be replaced."),
        QStringLiteral("The access key is missing: enter it in Settings, under \"Access key\"."),
        QStringLiteral("The server address is set by QUILLORY_URL: ask your administrator to update it."),
        QStringLiteral("The Quillory connection is not running on this computer: start it and try again."),
        QStringLiteral("Cannot reach the server: check your internet connection and try again."),
        QStringLiteral("The secure connection to the server failed: check that the computer's date and time are right, then try again."),
        QStringLiteral("The server did not answer in time: try again in a moment."),
        QStringLiteral("Cannot reach the agent server."),
        unexpectedText(),
        QStringLiteral("The server did not accept the request (field \"dati della richiesta\"). Try again; if it happens again, report it."),
        QStringLiteral("The agent server answered with an error ("),
        QStringLiteral(")."),
    };
    return texts;
}

} // namespace quillory
