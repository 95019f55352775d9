#pragma once
// Lines of 8-bit text: a file's lines split with their own line breaks and
// joined again byte for byte, the checks a line's text must pass, and the
// conversion of CR, LF and CR LF line breaks to the single '\n' that Qt shows.

#include "tools/AnsiText.h"

#include <QString>

#include <string>
#include <string_view>
#include <vector>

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

// `text` as a widget shows it: every CR LF, lone CR and lone LF becomes one
// line break ("\n"). The program's messages break their lines with single CRs.
QString WithLineBreaks(const QString& text);
// The same for cp1252 text, converted in one pass: WithLineBreaks(AnsiToQString(ansi)).
QString PlainTextFromAnsi(std::string_view ansi);
