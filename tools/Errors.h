#pragma once
// The program's base error class. Every failure that the program reports is an
// exception of this class (or derived from it) carrying an 8-bit French message
// and a help context number. The application's default handler shows the
// message in an error box (ui/Application.h).

#include "tools/AnsiText.h"

#include <exception>

class EMirvaneError : public std::exception
{
public:
    explicit EMirvaneError(AnsiString message, int helpContext = 0)
        : m_message(std::move(message)), m_helpContext(helpContext)
    {}

    const AnsiString& Message() const noexcept { return m_message; }
    int HelpContext() const noexcept { return m_helpContext; }
    // The message bytes (cp1252), as for every std::exception of the program.
    const char* what() const noexcept override { return m_message.c_str(); }
    // The kind of error, as named in the start-up error box.
    virtual const char* ClassName() const noexcept { return "EMirvaneError"; }

private:
    AnsiString m_message;
    int m_helpContext;
};

// The 8-bit message of any exception: the message of an EMirvaneError, the
// what() text of other standard exceptions (taken as UTF-8).
AnsiString ExceptionMessage(const std::exception& e);
// The kind of an exception for messages: the ClassName() of an EMirvaneError,
// the C++ type name otherwise.
AnsiString ExceptionClassName(const std::exception& e);

// The system's text for an errno value, in the program's 8-bit text.
AnsiString SystemErrorText(int errorNumber);

// "Impossible de créer le fichier "%s". %s" and "Impossible d'ouvrir le fichier
// "%s". %s" with the full path and the system's error text.
AnsiString CannotCreateFileMessage(const AnsiString& path, int errorNumber);
AnsiString CannotOpenFileMessage(const AnsiString& path, int errorNumber);
