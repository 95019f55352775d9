// Messages of the base error class; see Errors.h.
#include "tools/Errors.h"

#include <cstring>
#include <typeinfo>

AnsiString ExceptionMessage(const std::exception& e)
{
    if (auto* own = dynamic_cast<const EMirvaneError*>(&e))
        return own->Message();
    return Ansi(e.what());
}

AnsiString ExceptionClassName(const std::exception& e)
{
    if (auto* own = dynamic_cast<const EMirvaneError*>(&e))
        return own->ClassName();
    return typeid(e).name();
}

AnsiString SystemErrorText(int errorNumber)
{
    // strerror() follows LC_MESSAGES, which the program never sets: the text
    // is the C library's English one, in UTF-8 at most.
    return Ansi(std::strerror(errorNumber));
}

AnsiString CannotCreateFileMessage(const AnsiString& path, int errorNumber)
{
    return Ansi("Impossible de créer le fichier \"") + path + "\". " + SystemErrorText(errorNumber);
}

AnsiString CannotOpenFileMessage(const AnsiString& path, int errorNumber)
{
    return Ansi("Impossible d'ouvrir le fichier \"") + path + "\". " + SystemErrorText(errorNumber);
}
