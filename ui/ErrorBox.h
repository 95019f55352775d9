#pragma once
// The program's error box: the message of an error shown to the operator in a
// modal box, and handlers run so that their errors end there.

#include "tools/AnsiText.h"

#include <QString>

#include <exception>

// A modal error box titled `title` showing `text` (CR line breaks shown as
// such); without an application object the text goes to standard error.
void ShowErrorBox(const QString& title, const AnsiString& text);

// The title of the program's error boxes.
inline constexpr const char* ApplicationTitle = "SelectSQL";

// The application's default error display: the exception's message (with the
// full stop rule) in a modal error box titled "SelectSQL".
void ShowException(const std::exception& error);

// The error box for a thrown value that is not a std::exception.
void ShowUnknownException();

// Runs `handler`; an exception escaping it is shown by ShowException (any
// other thrown value as "Exception inconnue"). False when one was shown.
// A handler connected through this shows its errors without unwinding through
// Qt's own code, which does not expect exceptions; notify() remains the net
// for every other handler.
template <class Handler> bool RunShowingErrors(Handler&& handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowUnknownException();
    }
    return false;
}
