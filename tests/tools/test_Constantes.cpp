// Tests of the shared label tables and of the program-wide connection slots.
#include "tools/Constantes.h"

#include <gtest/gtest.h>

TEST(Constantes, EmptyLabelsAtCodeZero)
{
    // Code 0 means no service and no ticket kind, so those labels are empty, while payment type 0
    // has a label of its own.
    EXPECT_EQ(ServiceLabels[0], "");
    EXPECT_EQ(TicketKindLabels[0], "");
    EXPECT_EQ(PaymentTypeLabels[0], "Type Inconnu");
    EXPECT_EQ(TicketKindLabels[2], "Ticket");
    // The weekday table starts on Monday: index 0 is lundi and index 6 is dimanche.
    EXPECT_EQ(WeekdayLabels[0], "lundi");
    EXPECT_EQ(WeekdayLabels[6], "dimanche");
}

TEST(Constantes, AccentedLabelsAreSingleBytes)
{
    struct Case
    {
        // A reference, so the check is on the bytes stored in the table itself.
        const AnsiString& label;
        const char* bytes;
    };
    for (const Case& c :
         {Case{PaymentTypeLabels[1], "R\xE8glement"},
          Case{PaymentTypeLabels[9], "Virement produit non affect\xE9"}, Case{ServiceLabels[3], "Acc\xE8s"},
          Case{ServiceLabels[4], "R\xE9servation"}, Case{ServiceLabels[11], "Service inconnu"}}) {
        // Each accented letter must be one byte (0xE8 for è, 0xE9 for é), not its two-byte UTF-8
        // form.
        EXPECT_EQ(c.label, c.bytes);
    }
}

TEST(Constantes, CurrentConnectionFallsBackToTheAlternateOne)
{
    // The slots hold pointers they never follow, so any two distinct addresses do.
    alignas(8) char first = 0;
    alignas(8) char second = 0;
    auto* current = reinterpret_cast<TSQLConnection*>(&first);
    auto* alternate = reinterpret_cast<TSQLConnection*>(&second);
    struct Case
    {
        TSQLConnection* current;
        TSQLConnection* alternate;
        TSQLConnection* expected;
    };
    // The current slot wins whenever it is set. The alternate is returned only when current is
    // null, and both null give null.
    for (const Case& c : {Case{nullptr, nullptr, nullptr}, Case{current, nullptr, current},
                          Case{nullptr, alternate, alternate}, Case{current, alternate, current}}) {
        CurrentConnection = c.current;
        AlternateConnection = c.alternate;
        EXPECT_EQ(GetCurrentConnection(), c.expected);
    }
    // Cleared so that no later test finds these stack addresses in the global slots.
    CurrentConnection = nullptr;
    AlternateConnection = nullptr;
}

TEST(Constantes, MessagesGoToTheInstalledHandler)
{
    std::vector<AnsiString> shown;
    MessageHandler previous = SetMessageHandler([&](const AnsiString& text) { shown.push_back(text); });
    DisplayMessage(Ansi("Exportation terminée"));
    // The previous handler is put back so that later messages reach it again.
    SetMessageHandler(std::move(previous));
    // The literal is split because the hex escape \xE9 would otherwise swallow the following 'e'
    // as a hex digit.
    EXPECT_EQ(shown, std::vector<AnsiString>{"Exportation termin\xE9"
                                             "e"});
}
