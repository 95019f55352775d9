// The 8-bit <-> system file-name conversion; see FileNames.h.
#include "tools/FileNames.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>

// The name is decoded from the code page to Unicode and then encoded as UTF-8, so a one-byte
// accented letter such as "é" becomes two bytes on disk.
std::string SystemFileName(std::string_view name)
{
    return AnsiToQString(name).toUtf8().toStdString();
}

AnsiString AnsiFileName(std::string_view systemName)
{
    return QStringToAnsi(QString::fromUtf8(systemName.data(), static_cast<qsizetype>(systemName.size())));
}

bool FitsAnsi(const QString& text)
{
    // The text is converted to the code page and back: any character that has no byte there comes
    // back changed, so the two texts differ.
    return AnsiToQString(QStringToAnsi(text)) == text;
}

void UseUtf8SystemNames()
{
    const char* codeset = nl_langinfo(CODESET);
    // Both spellings of UTF-8 mean the locale already suits and is left alone; only LC_CTYPE is
    // changed otherwise.
    if (codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0))
        return;
    std::setlocale(LC_CTYPE, "C.UTF-8");
}
