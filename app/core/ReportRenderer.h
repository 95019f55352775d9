#pragma once
// The result report as text: a result set turned into fixed-pitch report
// lines (field names right-aligned over a line of "=" signs, one line per
// record with every value right-aligned in its column, an empty line and the
// record count), and the report window's width for those lines. Pure logic:
// the window only shows the text.

#include "tools/AnsiText.h"

#include <cstddef>
#include <string_view>
#include <vector>

class TTarnClientDataSet;

struct ReportText
{
    // The report lines, joined by '\n' (no break after the last one). A value
    // with line breaks of its own keeps them, so its record spans several lines.
    AnsiString text;
    // Width of each column in characters: the longest of the field's name and
    // value texts, plus 2.
    std::vector<size_t> widths;
    // Length of every header, separator and record line: the sum of the widths.
    size_t lineWidth = 0;
};

// Renders the open result set from its first record to its end, where it is
// left positioned. An error reading a value ends the rendering and passes on;
// an error counting the records only leaves out the count line.
//
// Columns are never cut: a column wider than 65535 characters (beyond the
// 16-bit widths of PadLeftTo and PadRightTo) is aligned by the same rule at
// its full width.
ReportText RenderDataSet(TTarnClientDataSet& dataSet);

// Appends `text` right-aligned in `width`: the last `width` characters of
// `width` spaces followed by `text` (PadLeftTo's rule, at any width).
void AppendPadLeft(AnsiString& out, std::string_view text, size_t width);
// Appends the separator piece of a column: one space padded on the right with
// "=" to `width` (PadRightTo(" ", width, '=')'s rule, at any width).
void AppendSeparator(AnsiString& out, size_t width);

// The report window's outer width in pixels for report lines of `lineWidth`
// characters in a font of `fontPoints` points: points x characters + 5,
// limited to the largest width a window can have.
int ReportWindowWidth(int fontPoints, size_t lineWidth);

// The last line of the report: "Nombre d'enregistrements : " and the count.
AnsiString RecordCountLine(long long count);
