#pragma once
// The query text, the first step of a selection: a query file read as 8-bit
// text, and the SQL text built from the lines the operator typed or the file
// held: blank lines are dropped and every other line is appended, unchanged,
// after one space, so the query reaches the server as a single line.

#include "tools/AnsiText.h"

#include <QString>

#include <vector>

// True when `line` holds nothing but blanks and control characters (every byte
// up to and including the space).
bool IsBlankLine(const AnsiString& line);

// " " + line for every line that is not blank, in order: an empty text when
// every line is blank; otherwise a text starting with a space and holding no
// line break.
AnsiString BuildQueryText(const std::vector<AnsiString>& lines);

// The lines of a text area's text, in the program's 8-bit text: every line
// break (LF, and the line separator a pasted text may hold) ends a line.
// A character with no 8-bit byte is refused rather than changed: raises
// NonAnsiQueryMessage's error.
std::vector<AnsiString> TextAreaLines(const QString& text);

// "La requête contient le caractère U+4E2D (ligne 2, colonne 8), absent de la
// page de code Windows-1252": the message refusing a character with no 8-bit
// byte at `line` and `column` (from 1, the column in characters).
AnsiString NonAnsiQueryMessage(char32_t codePoint, int line, int column);

// The largest query file text taken, in bytes (the main window's text area
// holds no more).
inline constexpr qint64 QueryFileCapacity = 64 * 1024 * 1024;

// The text of a query file, read as 8-bit characters. Raises "Impossible
// d'ouvrir le fichier ..." when it cannot be read, and "Le texte dépasse la
// capacité du mémo" when it holds more than `capacity` bytes.
AnsiString ReadQueryFile(const QString& path, qint64 capacity);
