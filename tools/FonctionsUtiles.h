#pragma once
// Small shared functions: cutting and filling texts to a width, path joining,
// the executable's folder, an INI read that writes missing defaults back, a
// registry read with a default, a date-time stamp for file names; and the
// 8-bit text-file helpers that the profile files and the registry store share.

#include "tools/AnsiText.h"

#include <QDateTime>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

enum class RegistryRoot;

// The weekday names, Monday first: the utility unit's own copy of the
// weekday labels of Constantes.h (same seven names, same order).
extern const std::array<AnsiString, 7> WeekdayNames;

AnsiString RightChars(const AnsiString& text, int n);
AnsiString LeftChars(const AnsiString& text, int n);
AnsiString RepeatChar(uint16_t count, char c);
AnsiString PadRightTo(const AnsiString& text, uint16_t width, char fill);
AnsiString PadLeftTo(const AnsiString& text, uint16_t width, char fill);

// The directory and the name with one "/" between them; an empty directory
// gives the name, an empty name the directory unchanged.
AnsiString JoinPathName(const AnsiString& directory, const AnsiString& name);
// The folder of the running executable, ending with "/".
AnsiString ExeDirectory();
AnsiString ExeRelativePath(const AnsiString& name);

// yyyy.mm.dd_hh"H"nn of `t`, or of the current local time when `t` is null
// (the null QDateTime stands for the date-time value 0).
AnsiString DateTimeStamp(const QDateTime& t = QDateTime());

// The string value `name` of `key` under `root`, or `defaultValue` when the key
// cannot be opened with full access, the value is missing or empty, or any error
// occurs.
AnsiString ReadRegistryString(RegistryRoot root, const AnsiString& key, const AnsiString& name,
                              const AnsiString& defaultValue);

// The value of `key` in `section` of the profile file `file`; a missing key is
// written into the file with `defaultValue` first. An empty value gives
// `defaultValue`. A failed write raises "Impossible d'écrire dans <file>".
AnsiString ReadIniValue(const AnsiString& file, const AnsiString& section, const AnsiString& key,
                        const AnsiString& defaultValue);

// ---- Helpers shared by the profile-file engine and the registry store ----

// True when `a` and `b` are the same text, letter case ignored (accented
// letters of the code page included: "é" matches "É").
bool AnsiSameText(const AnsiString& a, const AnsiString& b);
// `text` without the blanks (space, tab, CR, vertical tab, form feed) at both ends.
AnsiString TrimBlanks(const AnsiString& text);
// True when `text` holds a CR, a LF or a NUL, which no line of a text file can hold.
bool HasLineBreakOrNul(const AnsiString& text);

// One line of an 8-bit text file with its own line break ("\r\n", "\n", "\r",
// or "" for a last line without one), so that a file is rewritten byte for
// byte apart from the lines that change.
struct TextLine
{
    AnsiString text;
    AnsiString end;
};
struct TextLines
{
    std::vector<TextLine> lines;
    // The break of the file's first line, given to new lines ("\r\n" for a
    // file without any line break).
    AnsiString lineEnd = "\r\n";
    // The UTF-8 byte-order mark the file starts with, kept before its first
    // line when it is written back (empty for a file without one).
    std::string byteOrderMark;
};
// The lines of a file's bytes: a line ends with CR LF, LF, or a CR alone; a
// UTF-8 byte-order mark at the start is set aside, not part of the first line.
TextLines SplitTextLines(const std::string& bytes);
std::string JoinTextLines(const TextLines& text);
// Appends `line` with the file's line break, first ending an unfinished last line.
void AppendTextLine(TextLines& text, const AnsiString& line);

// The whole content of `path`; false when it cannot be read (missing, a folder, ...).
bool ReadFileBytes(const AnsiString& path, std::string& bytes);
