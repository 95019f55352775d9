// Label tables, connection slots and the message hook; see Constantes.h.
#include "tools/Constantes.h"

#include <cstdio>

// Indexed by payment type code. Ansi converts the UTF-8 literals to cp1252 when these globals are
// initialised.
const std::array<AnsiString, 10> PaymentTypeLabels = {
    Ansi("Type Inconnu"),
    Ansi("Règlement"),
    Ansi("Remise d'ordre"),
    Ansi("Remboursement"),
    Ansi("Virement"),
    Ansi("Paiement bourse"),
    Ansi("Type paiement inconnu"),
    Ansi("Paiement aides"),
    Ansi("Virement bourse"),
    Ansi("Virement produit non affecté"),
};

// Index 0 is an empty label.
const std::array<AnsiString, 12> ServiceLabels = {
    "",
    Ansi("Restauration"),
    Ansi("Produits"),
    Ansi("Accès"),
    Ansi("Réservation"),
    Ansi("Pressing"),
    Ansi("Tous services"),
    Ansi("Photocopieur"),
    Ansi("Boissons"),
    Ansi("Foyer"),
    Ansi("Retard"),
    Ansi("Service inconnu"),
};

// These labels are pure ASCII, which is the same in UTF-8 and cp1252, so they need no Ansi.
const std::array<AnsiString, 3> TicketKindLabels = {"", "Forfait", "Ticket"};

// Index 0 is Monday.
const std::array<AnsiString, 7> WeekdayLabels = {"lundi",    "mardi",  "mercredi", "jeudi",
                                                 "vendredi", "samedi", "dimanche"};

TSQLConnection* CurrentConnection = nullptr;
TSQLConnection* AlternateConnection = nullptr;

TSQLConnection* GetCurrentConnection()
{
    // Returns nullptr when neither slot is set.
    if (CurrentConnection)
        return CurrentConnection;
    return AlternateConnection;
}

namespace {
// Holds an empty function until SetMessageHandler installs one.
MessageHandler& Handler()
{
    static MessageHandler handler;
    return handler;
}
} // namespace

void DisplayMessage(const AnsiString& text)
{
    if (Handler()) {
        Handler()(text);
        return;
    }
    // With no handler installed, the cp1252 text is converted to UTF-8 for the terminal.
    std::string utf8 = AnsiToUtf8(text);
    std::fprintf(stderr, "%s\n", utf8.c_str());
}

MessageHandler SetMessageHandler(MessageHandler handler)
{
    // The previous handler is returned so a caller such as a test can put it back. Passing an
    // empty function brings back the standard-error fallback.
    MessageHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}
