// The RTF writer; see RtfWriter.h.
#include "app/core/RtfWriter.h"

#include "tools/Errors.h"
#include "tools/FilePaths.h"
#include "tools/FileWrite.h"

#include <algorithm>

namespace {

void AppendControl(std::string& out, std::string_view word, int value)
{
    out += '\\';
    out += word;
    out += std::to_string(value);
    out += ' ';
}

// Writes control words only for what differs between the two formats. Sizes are compared with 0
// read as the report size, so moving from 0 to 20 writes nothing.
void AppendFormatChange(std::string& out, const RtfCharFormat& from, const RtfCharFormat& to,
                        const std::vector<RtfColor>& colors)
{
    if (from.bold != to.bold)
        out += to.bold ? "\\b " : "\\b0 ";
    if (from.italic != to.italic)
        out += to.italic ? "\\i " : "\\i0 ";
    if (from.underline != to.underline)
        out += to.underline ? "\\ul " : "\\ulnone ";
    const int fromSize = from.halfPoints ? from.halfPoints : kReportHalfPoints;
    const int toSize = to.halfPoints ? to.halfPoints : kReportHalfPoints;
    if (fromSize != toSize)
        AppendControl(out, "fs", toSize);
    // A colour is written as its position in `colors` plus 1, because table entry 0 is the empty
    // default; no colour writes \cf0.
    if (from.hasColor != to.hasColor || (to.hasColor && from.color != to.color)) {
        int index = 0;
        if (to.hasColor)
            index = static_cast<int>(std::find(colors.begin(), colors.end(), to.color) - colors.begin()) + 1;
        AppendControl(out, "cf", index);
    }
}

void AppendEscapedText(std::string& out, const QString& text)
{
    static const char kHexDigits[] = "0123456789abcdef";
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        // A '\n' becomes \par; the CR LF after it only breaks the file's lines, since raw line
        // breaks carry no text in RTF.
        if (c == '\n') {
            out += "\\par\r\n";
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (unsigned char b; UnicodeToAnsiChar(c, b)) {
            out += "\\'";
            out += kHexDigits[b >> 4];
            out += kHexDigits[b & 15];
        } else {
            AppendControl(out, "u", static_cast<int16_t>(c));
            out.pop_back();
            out += '?';
        }
    }
}

} // namespace

std::string WriteRtf(const RtfRuns& runs)
{
    // Each distinct colour once, in order of first use; these become the colour table.
    std::vector<RtfColor> colors;
    size_t textSize = 0;
    for (const RtfRun& run : runs) {
        textSize += static_cast<size_t>(run.text.size());
        if (run.format.hasColor && std::find(colors.begin(), colors.end(), run.format.color) == colors.end())
            colors.push_back(run.format.color);
    }
    std::string out;
    out.reserve(textSize + textSize / 8 + 512);
    out +=
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Courier New;}}\r\n";
    if (!colors.empty()) {
        out += "{\\colortbl ;";
        for (RtfColor c : colors) {
            AppendControl(out, "red", RtfRed(c));
            AppendControl(out, "green", RtfGreen(c));
            AppendControl(out, "blue", RtfBlue(c));
            // Drops the space after the blue value so that ';' ends the entry.
            out.pop_back();
            out += ';';
        }
        out += "}\r\n";
    }
    // Sets the state that the default `current` stands for, so the first run writes only what
    // differs from plain 10-point text.
    out += "\\viewkind4\\pard\\plain\\f0\\fs20 ";
    RtfCharFormat current;
    for (const RtfRun& run : runs) {
        AppendFormatChange(out, current, run.format, colors);
        current = run.format;
        AppendEscapedText(out, run.text);
    }
    out += "\r\n}\r\n";
    return out;
}

void SaveRichTextFile(const QString& path, const RtfRuns& runs)
{
    // The creating flag tells a failure to create the file apart from a failure while writing.
    if (const auto failure = TryReplaceFile(path, WriteRtf(runs))) {
        if (failure->creating)
            throw EMirvaneError(CannotCreateFileMessage(FullPath(path), failure->errorNumber));
        throw EMirvaneError(Ansi("Erreur à l'enregistrement du flux"));
    }
}
