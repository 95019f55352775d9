// Building the one-line SQL text of a selection from the text area's lines.
#include "app/QueryText.h"

#include <algorithm>

bool IsBlankLine(const AnsiString& line)
{
    // Every character at or below the space counts as blank, so an empty line and a line of only
    // tabs or control characters are both dropped.
    return std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

AnsiString BuildQueryText(const std::vector<AnsiString>& lines)
{
    AnsiString query;
    for (const AnsiString& line : lines) {
        if (IsBlankLine(line))
            continue;
        // Each kept line is preceded by one space, so the lines "SELECT *" and "FROM t" give "
        // SELECT * FROM t", with a leading space.
        query += ' ';
        query += line;
    }
    return query;
}

std::vector<AnsiString> TextAreaLines(const QString& text)
{
    std::vector<AnsiString> lines;
    qsizetype start = 0;
    // The loop runs one past the end so the last line is kept without a final line end; empty text
    // gives one empty line, and a trailing line feed gives a trailing empty line.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == QChar::LineFeed || text[i] == QChar::LineSeparator ||
            text[i] == QChar::ParagraphSeparator) {
            lines.push_back(QStringToAnsi(text.mid(start, i - start)));
            start = i + 1;
        }
    }
    return lines;
}
