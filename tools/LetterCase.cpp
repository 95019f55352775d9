// Letter case of 8-bit text; see LetterCase.h.
#include "tools/LetterCase.h"

bool AnsiSameText(const AnsiString& a, const AnsiString& b)
{
    // Texts of different lengths return false at once, and identical bytes return true, before any
    // conversion.
    if (a.size() != b.size())
        return false;
    if (a == b)
        return true;
    // Decoded to Unicode, so accented letters of the code page compare without regard to case.
    return AnsiToQString(a).compare(AnsiToQString(b), Qt::CaseInsensitive) == 0;
}

AnsiString AsciiUpperCase(AnsiString text)
{
    // Only bytes from 'a' to 'z' change, so accented letters keep their case.
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

AnsiString AsciiLowerCase(AnsiString text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}
