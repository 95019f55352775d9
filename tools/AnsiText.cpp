// cp1252 <-> UTF-16/UTF-8 conversion by table; see AnsiText.h.
#include "tools/AnsiText.h"

namespace {

// Code points of the bytes 0x80..0x9F; undefined bytes keep their own number.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

// Bytes 0x80..0x9F go through the table and every other byte is already its own code point,
// because cp1252 agrees with Latin-1 outside that range. For example, 0x80 gives kHigh[0] = U+20AC
// and 0x41 stays U+0041.
char16_t AnsiCharToUnicode(unsigned char c)
{
    if (c >= 0x80 && c < 0xA0)
        return kHigh[c - 0x80];
    return c;
}

// Code points below 0x80 and from 0xA0 to 0xFF are the byte itself; any other code point is
// searched for in the table. For example, U+0160 is found at index 10 and gives byte 0x8A, while
// U+0080 is not in the table and gives false.
bool UnicodeToAnsiChar(char32_t cp, unsigned char& out)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        out = static_cast<unsigned char>(cp);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == cp) {
            out = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// Each byte becomes exactly one UTF-16 unit, because every code point in the table is below
// 0x10000. The result can therefore be sized up front and left uninitialised, since every slot is
// then filled.
QString AnsiToQString(std::string_view ansi)
{
    QString result(static_cast<qsizetype>(ansi.size()), Qt::Uninitialized);
    QChar* out = result.data();
    for (unsigned char c : ansi)
        *out++ = QChar(AnsiCharToUnicode(c));
    return result;
}

AnsiString QStringToAnsi(const QString& text)
{
    AnsiString result;
    // The output never has more bytes than the input has UTF-16 units, because a surrogate pair
    // becomes one byte.
    result.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text.at(i).unicode();
        // A valid surrogate pair is joined into one code point, so a character outside the BMP
        // becomes a single '?' rather than two. A lone surrogate stays as its own unit, finds no
        // byte and also becomes '?'.
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            ++i;
        }
        unsigned char b;
        result.push_back(UnicodeToAnsiChar(cp, b) ? static_cast<char>(b) : '?');
    }
    return result;
}

std::optional<NonAnsiCharacter> FirstNonAnsiCharacter(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The index is taken before a surrogate pair advances i, so the reported place is the high
        // surrogate's. For example, "a" followed by U+1F600 gives codePoint 0x1F600 at index 1.
        const qsizetype start = i;
        char32_t cp = text.at(i).unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            ++i;
        }
        unsigned char b;
        if (!UnicodeToAnsiChar(cp, b))
            return NonAnsiCharacter{cp, start};
    }
    return std::nullopt;
}

AnsiString Ansi(std::string_view utf8)
{
    // UTF-8 is first decoded to UTF-16 and then narrowed. For example, "é" (C3 A9) becomes U+00E9,
    // which becomes byte 0xE9.
    return QStringToAnsi(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

std::string AnsiToUtf8(std::string_view ansi)
{
    // The conversion goes through QString, whose toStdString yields UTF-8.
    return AnsiToQString(ansi).toStdString();
}
