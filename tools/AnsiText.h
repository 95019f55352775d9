#pragma once
// 8-bit text of the Windows Western code page (cp1252), the program's text
// everywhere between files, the database and the screen, and its conversion
// to and from Qt's UTF-16 strings at the widget boundary.
//
// The conversion keeps all 256 byte values: the five bytes that cp1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control code points of
// the same number and back. A QChar with no cp1252 byte becomes '?'.

#include <QString>
#include <optional>
#include <string>
#include <string_view>

using AnsiString = std::string;

QString AnsiToQString(std::string_view ansi);
AnsiString QStringToAnsi(const QString& text);

// Source literals are UTF-8; French texts of the program go through this
// before they meet 8-bit data, e.g. Ansi("Impossible d'écrire dans ").
AnsiString Ansi(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);

// One byte to its Unicode code point and back (0 when a code point has no byte
// and is not 0 itself).
char16_t AnsiCharToUnicode(unsigned char c);
bool UnicodeToAnsiChar(char32_t codePoint, unsigned char& out);

// The first character of `text` that has no cp1252 byte, with its place
// (0-based index of its first UTF-16 unit), or nothing when every character
// has one.
struct NonAnsiCharacter
{
    char32_t codePoint = 0;
    qsizetype index = 0;
};
std::optional<NonAnsiCharacter> FirstNonAnsiCharacter(const QString& text);
