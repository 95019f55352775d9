// Lines of 8-bit text; see TextLines.h.
#include "tools/TextLines.h"

AnsiString TrimBlanks(const AnsiString& text)
{
    static constexpr const char* kBlanks = " \t\r\v\f";
    // When every character is a blank, no non-blank is found and the result is empty. Otherwise
    // the text is cut from the first to the last non-blank: "  ab \r" gives first 2 and last 3, so
    // substr(2, 2) is "ab".
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == AnsiString::npos)
        return AnsiString();
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

bool HasLineBreakOrNul(const AnsiString& text)
{
    // The count of 3 puts the NUL into the set of characters searched for. Built from the bare
    // literal, the string would stop at the NUL and only CR and LF would be found.
    return text.find_first_of(AnsiString("\r\n\0", 3)) != AnsiString::npos;
}

TextLines SplitTextLines(const std::string& bytes)
{
    TextLines result;
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    size_t start = 0;
    // A view shorter than three bytes compares unequal, so a file of one or two bytes keeps them
    // as text.
    if (std::string_view(bytes).substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        result.byteOrderMark = kByteOrderMark;
        start = kByteOrderMark.size();
    }
    // Only the first line that has a break sets lineEnd. A file with no break at all keeps the
    // default "\r\n".
    bool endKnown = false;
    // A file ending in a break adds no empty last line: "a\n" gives the single line {"a", "\n"},
    // and joining it gives the same bytes back.
    while (start < bytes.size()) {
        const size_t brk = bytes.find_first_of("\r\n", start);
        if (brk == std::string::npos) {
            result.lines.push_back({bytes.substr(start), AnsiString()});
            break;
        }
        // For "a\r\nb", brk is 1 and bytes[2] is LF, so the break is 2 bytes long. A CR at the
        // very end, or one followed by anything else, is a break of 1 byte.
        const size_t breakSize =
            bytes[brk] == '\r' && brk + 1 < bytes.size() && bytes[brk + 1] == '\n' ? 2 : 1;
        TextLine line{bytes.substr(start, brk - start), bytes.substr(brk, breakSize)};
        if (!endKnown) {
            result.lineEnd = line.end;
            endKnown = true;
        }
        result.lines.push_back(std::move(line));
        start = brk + breakSize;
    }
    return result;
}

std::string JoinTextLines(const TextLines& text)
{
    // This reverses SplitTextLines: the mark first, then each line's text followed by its own
    // break.
    std::string bytes = text.byteOrderMark;
    for (const TextLine& line : text.lines) {
        bytes += line.text;
        bytes += line.end;
    }
    return bytes;
}

void AppendTextLine(TextLines& text, const AnsiString& line)
{
    // Without this, a last line that has no break would run into the appended line when the lines
    // are joined.
    if (!text.lines.empty() && text.lines.back().end.empty())
        text.lines.back().end = text.lineEnd;
    text.lines.push_back({line, text.lineEnd});
}

QString WithLineBreaks(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QString PlainTextFromAnsi(std::string_view ansi)
{
    // The output is never longer than the input, because each CR LF shrinks to one character. The
    // buffer is sized to the input and cut to what was written.
    QString text(static_cast<qsizetype>(ansi.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (size_t i = 0; i < ansi.size(); ++i) {
        const auto c = static_cast<unsigned char>(ansi[i]);
        if (c == '\r') {
            // A CR followed by LF is consumed as one break, and the LF is skipped.
            if (i + 1 < ansi.size() && ansi[i + 1] == '\n')
                ++i;
            *out++ = QChar('\n');
        } else {
            *out++ = QChar(AnsiCharToUnicode(c));
        }
    }
    text.truncate(out - text.constData());
    return text;
}
