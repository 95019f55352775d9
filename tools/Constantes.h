#pragma once
// The suite's shared constants: the French label tables indexed by code, the
// program-wide connection slots, and DisplayMessage, the program's one way of
// telling the operator something.

#include "tools/AnsiText.h"

#include <array>
#include <functional>

class TSQLConnection;

extern const std::array<AnsiString, 10> PaymentTypeLabels;
extern const std::array<AnsiString, 12> ServiceLabels;
extern const std::array<AnsiString, 3> TicketKindLabels;
extern const std::array<AnsiString, 7> WeekdayLabels; // Monday first

// Program-wide connection slots (not owned). Start-up sets CurrentConnection;
// nothing sets AlternateConnection in this program.
extern TSQLConnection* CurrentConnection;
extern TSQLConnection* AlternateConnection;

// CurrentConnection when set, else AlternateConnection, else nullptr.
TSQLConnection* GetCurrentConnection();

// Shows `text` to the operator and waits until it is dismissed. The program
// installs the message dialog as the handler at start-up; tests install a
// recorder. Without a handler the text goes to standard error.
void DisplayMessage(const AnsiString& text);

using MessageHandler = std::function<void(const AnsiString&)>;
// Installs `handler` and returns the previous one.
MessageHandler SetMessageHandler(MessageHandler handler);
