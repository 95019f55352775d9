// Messages of the base error class; see Errors.h.
#include "tools/Errors.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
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

namespace {

// The C library's messages in the operator's language (LC_ALL, then
// LC_MESSAGES, then LANG) where the system has their translation, as UTF-8
// whatever the locale's own character set. Made once: a locale object is
// costly, and the program's own locale (numbers, dates) stays "C".
locale_t MessagesLocale()
{
    static const locale_t messages = [] {
        const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        std::string name;
        for (const char* variable : names) {
            const char* value = std::getenv(variable);
            if (value && *value) {
                name = value;
                break;
            }
        }
        if (name.empty() || name == "C" || name == "POSIX")
            return locale_t(nullptr);
        // The translations are chosen by LC_MESSAGES; the text comes out in
        // the character set of LC_CTYPE, asked for as UTF-8.
        const std::string language = name.substr(0, name.find_first_of(".@"));
        locale_t locale = newlocale(LC_MESSAGES_MASK, name.c_str(), locale_t(nullptr));
        if (!locale)
            locale = newlocale(LC_MESSAGES_MASK, (language + ".UTF-8").c_str(), locale_t(nullptr));
        if (!locale)
            return locale_t(nullptr);
        locale_t withText = newlocale(LC_CTYPE_MASK, (language + ".UTF-8").c_str(), locale);
        if (!withText)
            withText = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale);
        if (!withText) {
            freelocale(locale);
            return locale_t(nullptr);
        }
        return withText;
    }();
    return messages;
}

} // namespace

AnsiString SystemErrorText(int errorNumber)
{
    if (const locale_t locale = MessagesLocale())
        return Ansi(strerror_l(errorNumber, locale));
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
