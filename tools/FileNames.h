#pragma once
// The program's one conversion between its 8-bit file names (cp1252, as the
// suite's files and settings hold them) and the names the file system holds
// (UTF-8 bytes): cp1252 -> Unicode -> UTF-8 on the way out, and back on the
// way in. Every name that meets the system (opening, creating, renaming,
// handing a database file to the engine) goes through SystemFileName; every
// name that comes from the system (the executable's folder, the environment,
// a folder listing) through AnsiFileName. Qt's own file functions take the
// Unicode name (AnsiToQString) and encode it the same way.

#include "tools/AnsiText.h"

#include <string>
#include <string_view>

// The bytes the file system holds for the 8-bit name `name`.
std::string SystemFileName(std::string_view name);
// The 8-bit name for the bytes `systemName` of the file system. A byte
// sequence that is not UTF-8, or a character without a cp1252 byte, gives '?'.
AnsiString AnsiFileName(std::string_view systemName);
// True when every character of `text` has a byte of the code page, so that
// QStringToAnsi(text) names the same file.
bool FitsAnsi(const QString& text);

// Makes the C library's character set UTF-8 (LC_CTYPE "C.UTF-8") when the
// process's locale has another one (the "C" locale, a locale the system does
// not have): libraries that convert file names to "the system's character
// set", such as the database engine, then take them as the file system holds
// them. Numbers, dates and messages keep their locale.
void UseUtf8SystemNames();
