// RTF writer and reader, plain-text loading, and the bridge to QTextDocument;
// see Rtf.h.
#include "app/Rtf.h"

#include "tools/Errors.h"
#include "tools/FileWrite.h"
#include "tools/FonctionsUtiles.h"

#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <optional>

namespace {

// ---------------------------------------------------------------- runs

// Appends text to the last run when it has the same format.
void AppendRun(RtfRuns& runs, QString&& text, const RtfCharFormat& format)
{
    // Empty text adds no run, so runs built here never hold an empty text.
    if (text.isEmpty())
        return;
    // Runs of equal format are merged, so consecutive runs always differ in format.
    if (!runs.empty() && runs.back().format == format)
        runs.back().text += text;
    else
        runs.push_back(RtfRun{std::move(text), format});
}

// The report size is held as 0, whether it was given or not.
int NormalSize(int halfPoints)
{
    // Holding the report size as 0 makes a run with that size written out compare equal to a run
    // with no size.
    return halfPoints == kReportHalfPoints ? 0 : halfPoints;
}

// ---------------------------------------------------------------- reader

// Destinations whose content is not text of the document. The list texts
// (listtext, pntext) are read: they are the numbers and bullets of lists
// for readers that do not lay out lists themselves.
// clang-format off
constexpr std::string_view kSkippedDestinations[] = {
    "fonttbl", "stylesheet", "info", "pict", "header", "headerl", "headerr", "headerf", "footer", "footerl",
    "footerr", "footerf", "fldinst", "object", "objdata", "themedata", "colorschememapping", "latentstyles",
    "datastore", "xmlnstbl", "listtable", "listoverridetable", "rsidtbl", "generator", "filetbl", "revtbl",
    "pgdsctbl", "footnote", "annotation", "atnid", "atnauthor", "xe", "tc", "txe", "rxe", "nonshppict",
    "mmathPr", "fchars", "lchars", "author", "operator", "title", "subject", "keywords", "comment",
    "doccomm", "company", "bkmkstart", "bkmkend", "userprops", "shpinst", "sp",
    "pntxta", "pntxtb", "template",
};
// clang-format on

bool IsSkippedDestination(std::string_view word)
{
    // The list is searched from start to end for each control word that reaches this test.
    return std::find(std::begin(kSkippedDestinations), std::end(kSkippedDestinations), word) !=
           std::end(kSkippedDestinations);
}

// Text collects characters; Skip drops characters and control words until the group closes, except
// \bin; ColorTable reads colour entries.
enum class Destination { Text, Skip, ColorTable };

// A copy of this state is pushed at '{' and restored at '}', so format, colour and destination
// changes end with their group.
struct GroupState
{
    RtfCharFormat format; // bold, italic, underline, size; colour by index below
    int colorIndex = 0;
    int unicodeSkip = 1;
    Destination destination = Destination::Text;
};

class RtfReader
{
public:
    explicit RtfReader(std::string_view input) : m_in(input) {}

    RtfRuns Read()
    {
        // Reading stops at the end of the input or once the document's outer group is closed.
        while (m_pos < m_in.size() && !m_done) {
            const char c = m_in[m_pos++];
            switch (c) {
            case '{':
                OpenGroup();
                break;
            case '}':
                CloseGroup();
                break;
            case '\\':
                ControlSequence();
                break;
            case '\r':
            case '\n':
            // Raw line ends and NUL bytes are not text in RTF; line breaks come from \par and
            // similar words.
            case '\0':
                break;
            default:
                // In the colour table a ';' ends the current entry; every other byte is read as
                // one character of the ANSI code page.
                if (m_state.destination == Destination::ColorTable && c == ';')
                    EndColor();
                else
                    Character(AnsiCharToUnicode(static_cast<unsigned char>(c)));
                break;
            }
        }
        // Text still being gathered becomes the last run.
        Flush();
        return std::move(m_runs);
    }

private:
    // Groups nested deeper than this keep the state of the deepest one kept.
    static constexpr size_t kMaxDepth = 256;
    // Colour entries past this count are not stored, so \cf indices that point past them give no
    // colour.
    static constexpr size_t kMaxColors = 1024;
    // Longer words are compared on their first 32 letters only, though all their letters are
    // consumed.
    static constexpr size_t kMaxWordLength = 32;

    void OpenGroup()
    {
        m_pendingSkip = 0;
        // The first '{' pushes nothing, so its matching '}' finds the stack empty and ends the
        // reading.
        if (!m_started) {
            m_started = true;
            return; // the document's own group
        }
        // Groups past the depth limit are only counted, so that each of their '}' consumes one
        // count instead of restoring a state.
        if (m_stack.size() >= kMaxDepth) {
            ++m_ignoredDepth;
            return;
        }
        m_stack.push_back(m_state);
    }

    void CloseGroup()
    {
        m_pendingSkip = 0;
        if (m_ignoredDepth > 0) {
            --m_ignoredDepth;
            return;
        }
        // A '}' before any '{' also ends the reading here.
        if (m_stack.empty()) {
            m_done = true; // the document's group is closed: what follows is not part of it
            return;
        }
        m_state = m_stack.back();
        m_stack.pop_back();
    }

    void ControlSequence()
    {
        // A backslash at the end of the input is ignored.
        if (m_pos >= m_in.size())
            return;
        const char c = m_in[m_pos];
        // A letter starts a control word. Anything else is a one-character control symbol,
        // consumed here.
        if (IsLetter(c)) {
            ControlWord();
            return;
        }
        ++m_pos;
        switch (c) {
        case '\'': {
            unsigned value = 0;
            // With no two hex digits after \', nothing is emitted, and the bytes that follow are
            // read as plain text.
            if (HexByte(m_in.data() + m_pos, m_in.data() + m_in.size(), value)) {
                m_pos += 2;
                Character(AnsiCharToUnicode(static_cast<unsigned char>(value)));
            }
            break;
        }
        case '\\':
        case '{':
        case '}':
            Character(static_cast<char16_t>(c));
            break;
        case '~':
            Character(0x00A0);
            break;
        case '_':
            Character('-');
            break;
        case '*':
            // \* makes the rest of the group skipped, whether or not the destination word that
            // follows is known.
            m_state.destination = Destination::Skip;
            break;
        case '\r':
        case '\n':
            // A backslash before a raw line end stands for a paragraph end.
            Character('\n');
            break;
        default: // \- (optional hyphen), \: and others show nothing
            break;
        }
    }

    void ControlWord()
    {
        const size_t start = m_pos;
        while (m_pos < m_in.size() && IsLetter(m_in[m_pos]))
            ++m_pos;
        const std::string_view word = m_in.substr(start, std::min(m_pos - start, kMaxWordLength));
        bool hasParam = false;
        long long param = 0;
        bool negative = false;
        // A minus sign belongs to the parameter only when a digit follows it.
        if (m_pos < m_in.size() && m_in[m_pos] == '-' && m_pos + 1 < m_in.size() &&
            IsDigit(m_in[m_pos + 1])) {
            negative = true;
            ++m_pos;
        }
        while (m_pos < m_in.size() && IsDigit(m_in[m_pos])) {
            hasParam = true;
            // Once the value passes 1,000,000,000, further digits are consumed but no longer
            // added.
            if (param < 1'000'000'000)
                param = param * 10 + (m_in[m_pos] - '0');
            ++m_pos;
        }
        // One space after a control word delimits it and is not text.
        if (m_pos < m_in.size() && m_in[m_pos] == ' ')
            ++m_pos;
        const int value = static_cast<int>(negative ? -param : param);

        if (word == "bin") { // binary data: skipped whatever the destination
            m_pos +=
                std::min<size_t>(hasParam && value > 0 ? static_cast<size_t>(value) : 0, m_in.size() - m_pos);
            return;
        }
        if (m_pendingSkip > 0) { // a control word stands for one character after \u
            --m_pendingSkip;
            return;
        }
        // Inside the colour table only the colour words count; a value is clamped to 0–255, and
        // any other word is ignored.
        if (m_state.destination == Destination::ColorTable) {
            if (word == "red")
                m_red = std::clamp(value, 0, 255), m_colorSet = true;
            else if (word == "green")
                m_green = std::clamp(value, 0, 255), m_colorSet = true;
            else if (word == "blue")
                m_blue = std::clamp(value, 0, 255), m_colorSet = true;
            return;
        }
        if (IsSkippedDestination(word)) {
            m_state.destination = Destination::Skip;
            return;
        }
        // A colour table starts only from text; inside a skipped group it is ignored. A new table
        // replaces the previous one.
        if (word == "colortbl") {
            if (m_state.destination == Destination::Text) {
                m_state.destination = Destination::ColorTable;
                m_colors.clear();
                m_colorSet = false;
            }
            return;
        }
        if (m_state.destination == Destination::Skip)
            return;

        RtfCharFormat& f = m_state.format;
        // A toggle with no parameter or a non-zero one turns on: "\b" and "\b1" set bold, "\b0"
        // clears it.
        const bool on = !hasParam || value != 0;
        // Other ul words except ulc are underline styles, all taken as plain underline. \fs with
        // no value means 24 half-points and is clamped to 0–3276. \cf keeps only the index, which
        // is looked up at each character.
        if (word == "par" || word == "line" || word == "row" || word == "page")
            Character('\n');
        else if (word == "tab" || word == "cell")
            Character('\t');
        else if (word == "u") {
            if (hasParam) {
                const int unit = value < 0 ? value + 65536 : value;
                if (unit > 0 && unit < 65536)
                    Character(static_cast<char16_t>(unit));
            }
            m_pendingSkip = m_state.unicodeSkip;
        } else if (word == "uc")
            m_state.unicodeSkip = std::clamp(value, 0, 255);
        else if (word == "plain") {
            f = RtfCharFormat();
            m_state.colorIndex = 0;
        } else if (word == "b")
            f.bold = on;
        else if (word == "i")
            f.italic = on;
        else if (word == "ulnone")
            f.underline = false;
        else if (word == "ul")
            f.underline = on;
        else if (word.size() > 2 && word.substr(0, 2) == "ul" && word != "ulc")
            f.underline = true; // \uld, \uldb, \ulw, \ulwave ...
        else if (word == "fs")
            f.halfPoints = NormalSize(hasParam ? std::clamp(value, 0, 3276) : 24);
        else if (word == "cf")
            m_state.colorIndex = std::max(value, 0);
        else if (word == "emdash")
            Character(0x2014);
        else if (word == "endash")
            Character(0x2013);
        else if (word == "bullet")
            Character(0x2022);
        else if (word == "lquote")
            Character(0x2018);
        else if (word == "rquote")
            Character(0x2019);
        else if (word == "ldblquote")
            Character(0x201C);
        else if (word == "rdblquote")
            Character(0x201D);
        else if (word == "emspace" || word == "enspace" || word == "qmspace")
            Character(' ');
    }

    void EndColor()
    {
        // An entry with no colour words, such as the empty one before the first ';', is stored as
        // no colour. It stays in the table so that later indices keep their positions.
        if (m_colors.size() < kMaxColors)
            m_colors.push_back(m_colorSet ? std::optional<QRgb>(qRgb(m_red, m_green, m_blue)) : std::nullopt);
        m_red = m_green = m_blue = 0;
        m_colorSet = false;
    }

    void Character(char16_t c)
    {
        if (m_state.destination != Destination::Text)
            return;
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        RtfCharFormat format = m_state.format;
        const int index = m_state.colorIndex;
        // Index 0, an index past the table and an entry without colour all give text with no
        // colour.
        if (index > 0 && static_cast<size_t>(index) < m_colors.size() && m_colors[index]) {
            format.hasColor = true;
            format.color = *m_colors[index];
        }
        // A change of format closes the text gathered so far as a run.
        if (!(format == m_textFormat)) {
            Flush();
            m_textFormat = format;
        }
        m_text.append(QChar(c));
    }

    void Flush()
    {
        // AppendRun merges the text into the last run when their formats match, and drops it when
        // empty.
        AppendRun(m_runs, std::move(m_text), m_textFormat);
        m_text = QString();
    }

    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    // Two hexadecimal digits at `p` (the end of the input not passed).
    static bool HexByte(const char* p, const char* end, unsigned& value)
    {
        // Signs are refused and next must reach p + 2, so only exactly two hex digits give a byte.
        if (end - p < 2 || p[0] == '-' || p[0] == '+')
            return false;
        const auto [next, error] = std::from_chars(p, p + 2, value, 16);
        return error == std::errc() && next == p + 2;
    }

    std::string_view m_in;
    size_t m_pos = 0;
    bool m_started = false;
    bool m_done = false;
    GroupState m_state;
    std::vector<GroupState> m_stack;
    size_t m_ignoredDepth = 0;
    int m_pendingSkip = 0;
    std::vector<std::optional<QRgb>> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorSet = false;
    RtfRuns m_runs;
    QString m_text;
    RtfCharFormat m_textFormat;
};

// ---------------------------------------------------------------- writer

void AppendControl(std::string& out, std::string_view word, int value)
{
    // The trailing space delimits the control word; callers pop it when a ';' or '?' must follow
    // the number directly.
    out += '\\';
    out += word;
    out += std::to_string(value);
    out += ' ';
}

// Only properties that differ from the previous run's format are written, so unchanged formatting
// costs nothing.
void AppendFormatChange(std::string& out, const RtfCharFormat& from, const RtfCharFormat& to,
                        const std::vector<QRgb>& colors)
{
    if (from.bold != to.bold)
        out += to.bold ? "\\b " : "\\b0 ";
    if (from.italic != to.italic)
        out += to.italic ? "\\i " : "\\i0 ";
    if (from.underline != to.underline)
        out += to.underline ? "\\ul " : "\\ulnone ";
    // Size 0 stands for the report size, so sizes are compared after that is resolved.
    const int fromSize = from.halfPoints ? from.halfPoints : kReportHalfPoints;
    const int toSize = to.halfPoints ? to.halfPoints : kReportHalfPoints;
    if (fromSize != toSize)
        AppendControl(out, "fs", toSize);
    // The colour index is the 1-based position in the table WriteRtf builds from every run's
    // colour; index 0 is the table's empty first entry.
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
        if (c == '\n') {
            // A line end is written as \par followed by CR LF; the reader ignores the raw CR LF.
            out += "\\par\r\n";
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            // Printable ASCII goes out as is; characters of the ANSI code page go out as \' and
            // two hex digits.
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

// ---------------------------------------------------------------- document

constexpr char16_t kLineSeparator = 0x2028;
// A new block starts at every 32nd line end, or at a line end once 4096 characters have been
// inserted since the last block start.
constexpr int kLinesPerBlock = 32;
constexpr int kCharsPerBlock = 4096;

QTextCharFormat ToCharFormat(const RtfCharFormat& f)
{
    QTextCharFormat format;
    if (f.bold)
        format.setFontWeight(QFont::Bold);
    if (f.italic)
        format.setFontItalic(true);
    if (f.underline)
        format.setFontUnderline(true);
    if (f.halfPoints > 0)
        format.setFontPointSize(f.halfPoints / 2.0);
    if (f.hasColor)
        format.setForeground(QColor::fromRgb(f.color));
    return format;
}

RtfCharFormat FromCharFormat(const QTextCharFormat& format)
{
    RtfCharFormat f;
    // Weight counts only when it is set, and only above Medium, so DemiBold and heavier read as
    // bold.
    f.bold = format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() > QFont::Medium;
    f.italic = format.fontItalic();
    f.underline = format.fontUnderline();
    if (format.hasProperty(QTextFormat::FontPointSize))
        f.halfPoints = NormalSize(static_cast<int>(format.fontPointSize() * 2 + 0.5));
    // A foreground with no brush is taken as no colour.
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush) {
        f.hasColor = true;
        f.color = format.foreground().color().rgb();
    }
    return f;
}

// Replaces a document's content, text inserted piece by piece, with no undo
// history; the modified flag is cleared at the end. Line ends become line
// separators inside blocks of a few dozen lines.
class DocumentFiller
{
public:
    explicit DocumentFiller(QTextDocument& document)
        : m_document(document), m_undo(document.isUndoRedoEnabled())
    {
        // Undo is turned off before the clear, so neither the clear nor the fill enters the
        // history. The previous setting is restored by the destructor.
        m_document.setUndoRedoEnabled(false);
        m_document.clear();
        m_cursor = QTextCursor(&m_document);
        // All insertions form one edit block, which the destructor ends.
        m_cursor.beginEditBlock();
    }
    ~DocumentFiller()
    {
        m_cursor.endEditBlock();
        m_document.setUndoRedoEnabled(m_undo);
        m_document.setModified(false);
    }
    DocumentFiller(const DocumentFiller&) = delete;
    DocumentFiller& operator=(const DocumentFiller&) = delete;

    // Inserts `text` ('\n' for line ends), whose line ends it rewrites in place.
    void Insert(QString& text, const RtfCharFormat& format)
    {
        QChar* p = text.data();
        QChar* const end = p + text.size();
        for (; p != end; ++p) {
            if (*p != QChar('\n')) {
                ++m_chars;
            } else if (++m_lines >= kLinesPerBlock || m_chars >= kCharsPerBlock) {
                m_lines = m_chars = 0;
            } else {
                *p = QChar(kLineSeparator);
            }
        }
        // The format is converted for each insertion, and the inserted text keeps its line
        // separators inside the block.
        m_cursor.insertText(text, ToCharFormat(format));
    }

private:
    QTextDocument& m_document;
    QTextCursor m_cursor;
    bool m_undo;
    int m_lines = 0;
    int m_chars = 0;
};

// Declared noreturn, so callers need no return or value after calling it.
[[noreturn]] void Raise(const AnsiString& message)
{
    throw EMirvaneError(message);
}

AnsiString FullPath(const QString& path)
{
    return QStringToAnsi(QFileInfo(path).absoluteFilePath());
}

} // namespace

bool IsRtf(std::string_view bytes)
{
    // Only the first five bytes are tested, so a text file that starts with "{\rtf" is read as
    // RTF.
    return bytes.substr(0, 5) == "{\\rtf";
}

RtfRuns ReadRtf(std::string_view bytes)
{
    return RtfReader(bytes).Read();
}

QString PlainTextFromAnsi(std::string_view ansi)
{
    // The output is sized to the input, which it never exceeds, since a CR LF pair shrinks to one
    // character.
    QString text(static_cast<qsizetype>(ansi.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (size_t i = 0; i < ansi.size(); ++i) {
        const auto c = static_cast<unsigned char>(ansi[i]);
        // CR LF and a lone CR both become one '\n'.
        if (c == '\r') {
            if (i + 1 < ansi.size() && ansi[i + 1] == '\n')
                ++i;
            *out++ = QChar('\n');
        } else {
            *out++ = QChar(AnsiCharToUnicode(c));
        }
    }
    // The text is cut to the characters actually written, dropping the space freed by CR LF pairs.
    text.truncate(out - text.constData());
    return text;
}

RtfRuns ReadPlainText(std::string_view bytes)
{
    RtfRuns runs;
    // The whole text becomes one unformatted run; empty input gives no runs at all.
    AppendRun(runs, PlainTextFromAnsi(bytes), RtfCharFormat());
    return runs;
}

RtfRuns ReadRichOrPlainText(std::string_view bytes)
{
    return IsRtf(bytes) ? ReadRtf(bytes) : ReadPlainText(bytes);
}

std::string WriteRtf(const RtfRuns& runs)
{
    std::vector<QRgb> colors;
    // Colours are collected in order of first use, so the table and the \cf indices agree with
    // AppendFormatChange.
    size_t textSize = 0;
    for (const RtfRun& run : runs) {
        textSize += static_cast<size_t>(run.text.size());
        if (run.format.hasColor && std::find(colors.begin(), colors.end(), run.format.color) == colors.end())
            colors.push_back(run.format.color);
    }
    std::string out;
    // The reservation adds an eighth of the text for escapes and a fixed amount for the header.
    out.reserve(textSize + textSize / 8 + 512);
    out +=
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Courier New;}}\r\n";
    if (!colors.empty()) {
        // The leading ';' is the empty entry 0, so the colours start at index 1.
        out += "{\\colortbl ;";
        for (QRgb c : colors) {
            AppendControl(out, "red", qRed(c));
            AppendControl(out, "green", qGreen(c));
            AppendControl(out, "blue", qBlue(c));
            // The space after the blue value is replaced by the ';' that ends the entry.
            out.pop_back();
            out += ';';
        }
        out += "}\r\n";
    }
    out += "\\viewkind4\\pard\\plain\\f0\\fs20 ";
    // Runs start from the default format, so the first run writes only how it differs from the
    // default.
    RtfCharFormat current;
    for (const RtfRun& run : runs) {
        AppendFormatChange(out, current, run.format, colors);
        current = run.format;
        AppendEscapedText(out, run.text);
    }
    out += "\r\n}\r\n";
    return out;
}

void FillDocument(QTextDocument& document, RtfRuns&& runs)
{
    DocumentFiller filler(document);
    for (RtfRun& run : runs) {
        filler.Insert(run.text, run.format);
        // Each run's text is freed once inserted, so the runs and the document do not both hold
        // the whole text until the end.
        run.text = QString();
    }
}

void FillDocumentWithAnsi(QTextDocument& document, std::string_view ansi)
{
    // Plain text is converted and inserted in pieces of 1 MiB instead of all at once.
    constexpr size_t kPiece = size_t(1) << 20;
    DocumentFiller filler(document);
    for (size_t begin = 0; begin < ansi.size();) {
        size_t end = std::min(begin + kPiece, ansi.size());
        // A piece ending in CR takes one more byte, so a CR LF pair is not split into two line
        // ends.
        if (end < ansi.size() && ansi[end - 1] == '\r')
            ++end; // a CR LF pair stays in one piece
        QString piece = PlainTextFromAnsi(ansi.substr(begin, end - begin));
        filler.Insert(piece, RtfCharFormat());
        begin = end;
    }
}

RtfRuns RunsFromDocument(const QTextDocument& document)
{
    RtfRuns runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Each block after the first adds a '\n'. When nothing has been gathered yet, an empty run
        // is added to hold it.
        if (block != document.begin()) {
            if (runs.empty())
                runs.push_back(RtfRun{});
            runs.back().text += QChar('\n');
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QString text = fragment.text();
            // Line and paragraph separators become '\n' again, and object replacement characters
            // are dropped; AppendRun then drops any text left empty.
            text.replace(QChar(kLineSeparator), QChar('\n'));
            text.replace(QChar(QChar::ParagraphSeparator), QChar('\n'));
            text.remove(QChar(QChar::ObjectReplacementCharacter));
            AppendRun(runs, std::move(text), FromCharFormat(fragment.charFormat()));
        }
    }
    return runs;
}

RtfRuns LoadRichTextFile(const QString& path)
{
    QFile file(path);
    // errno is cleared first, so only an error from this open is reported, with ENOENT when none
    // was set.
    errno = 0;
    // A directory is refused and reported with EISDIR.
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        const int error = QFileInfo(path).isDir() ? EISDIR : (errno ? errno : ENOENT);
        Raise(CannotOpenFileMessage(FullPath(path), error));
    }
    const QByteArray bytes = file.readAll();
    // A read error after a successful open is reported as a stream loading error.
    if (file.error() != QFileDevice::NoError)
        Raise(Ansi("Erreur au chargement du flux"));
    return ReadRichOrPlainText(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

void SaveRichTextFile(const QString& path, const RtfRuns& runs)
{
    // A failure while creating the file is reported with its path and error number; any other
    // failure gets the stream saving message.
    if (const auto failure = TryReplaceFile(path, WriteRtf(runs))) {
        if (failure->creating)
            Raise(CannotCreateFileMessage(FullPath(path), failure->errorNumber));
        Raise(Ansi("Erreur à l'enregistrement du flux"));
    }
}
