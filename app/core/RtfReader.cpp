// The RTF reader and plain-text loading; see RtfReader.h.
#include "app/core/RtfReader.h"

#include "tools/Errors.h"
#include "tools/FilePaths.h"
#include "tools/TextLines.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>

namespace {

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
    // Linear search of the list. It is called for every control word outside a colour table, so a
    // listed word switches its group to Skip wherever it appears in the group, not only at the
    // start.
    return std::find(std::begin(kSkippedDestinations), std::end(kSkippedDestinations), word) !=
           std::end(kSkippedDestinations);
}

// Where the current group's characters go: Text gathers them into runs, Skip drops them, and
// ColorTable reads them as ';'-ended colour entries.
enum class Destination { Text, Skip, ColorTable };

// Everything a '{' saves and the matching '}' restores, so any format, colour or destination
// change made inside a group ends with that group.
struct GroupState
{
    RtfCharFormat format; // bold, italic, underline, size; colour by index below
    // Set by \cf as an index into m_colors. 0, or an index with no stored colour, leaves the run
    // without a colour of its own.
    int colorIndex = 0;
    int unicodeSkip = 1;
    Destination destination = Destination::Text;
};

// Makes one pass over the input with m_pos. Braces save and restore GroupState, control words
// change it, and every text character goes through Character. Character gathers same-format
// characters in m_text and calls Flush when the format changes. Read moves the runs out, so each
// reader is used once.
class RtfReader
{
public:
    explicit RtfReader(std::string_view input) : m_in(input) {}

    RtfRuns Read()
    {
        // The loop also stops once the document's own group closes, so any bytes after it are
        // ignored.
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
            // Raw line breaks and NUL bytes carry no text in RTF; only control words such as \par
            // break lines.
            case '\r':
            case '\n':
            case '\0':
                break;
            default:
                // In the colour table a ';' ends an entry. Any other byte is text in the 8-bit
                // code page, converted by AnsiCharToUnicode.
                if (m_state.destination == Destination::ColorTable && c == ';')
                    EndColor();
                else
                    Character(AnsiCharToUnicode(static_cast<unsigned char>(c)));
                break;
            }
        }
        // Hands over the text still pending; a document without text yields no runs.
        Flush();
        return std::move(m_runs);
    }

private:
    // Groups nested deeper than this keep the state of the deepest one kept.
    static constexpr size_t kMaxDepth = 256;
    // Colour entries beyond kMaxColors are not stored, so a \cf naming them gives no colour. Words
    // longer than kMaxWordLength are compared cut to that length, but every letter is still
    // consumed.
    static constexpr size_t kMaxColors = 1024;
    static constexpr size_t kMaxWordLength = 32;

    void OpenGroup()
    {
        m_pendingSkip = 0;
        if (!m_started) {
            m_started = true;
            return; // the document's own group
        }
        if (m_stack.size() >= kMaxDepth) {
            ++m_ignoredDepth;
            return;
        }
        m_stack.push_back(m_state);
    }

    // A '}' with an empty stack closes the document. For example, in "{\rtf1 {\b x}}y" the inner
    // '}' pops the saved state, the outer '}' sets m_done, and "y" is never read.
    void CloseGroup()
    {
        m_pendingSkip = 0;
        if (m_ignoredDepth > 0) {
            --m_ignoredDepth;
            return;
        }
        if (m_stack.empty()) {
            m_done = true; // the document's group is closed: what follows is not part of it
            return;
        }
        m_state = m_stack.back();
        m_stack.pop_back();
    }

    // Handles a backslash followed by a non-letter; a backslash at the very end of the input is
    // dropped.
    void ControlSequence()
    {
        if (m_pos >= m_in.size())
            return;
        const char c = m_in[m_pos];
        if (IsLetter(c)) {
            ControlWord();
            return;
        }
        ++m_pos;
        switch (c) {
        case '\'': {
            unsigned value = 0;
            // \'hh gives one byte of the code page. Without two hex digits, the symbol is dropped
            // and the bytes after it are read as text.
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
        // \* marks an optional destination. The whole group is skipped and its previous
        // destination comes back at its '}'.
        case '*':
            m_state.destination = Destination::Skip;
            break;
        case '\r':
        case '\n':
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
        if (m_pos < m_in.size() && m_in[m_pos] == '-' && m_pos + 1 < m_in.size() &&
            IsDigit(m_in[m_pos + 1])) {
            negative = true;
            ++m_pos;
        }
        while (m_pos < m_in.size() && IsDigit(m_in[m_pos])) {
            hasParam = true;
            // Digits stop adding once the value reaches 1,000,000,000, but they are all still
            // consumed.
            if (param < 1'000'000'000)
                param = param * 10 + (m_in[m_pos] - '0');
            ++m_pos;
        }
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
        // In a colour table only \red, \green and \blue count, and every other word is ignored,
        // even one that names a destination.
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
        // A colour table only starts in a text group, so one inside a skipped group stays skipped.
        // A second table replaces the first.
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
        // A bare switch or a non-zero parameter turns it on: \b and \b1 set bold, \b0 clears it.
        const bool on = !hasParam || value != 0;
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
            f.halfPoints = RunHalfPoints(hasParam ? std::clamp(value, 0, 3276) : 24);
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

    // An entry without any red, green or blue word, such as the leading one in "{\colortbl ;", is
    // stored empty and means the default colour.
    void EndColor()
    {
        if (m_colors.size() < kMaxColors)
            m_colors.push_back(m_colorSet ? std::optional<RtfColor>(RtfRgb(m_red, m_green, m_blue))
                                          : std::nullopt);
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
        if (index > 0 && static_cast<size_t>(index) < m_colors.size() && m_colors[index]) {
            format.hasColor = true;
            format.color = *m_colors[index];
        }
        // Only a format change flushes. For example, "a{\b b}c" gives three runs: "a", a bold "b",
        // and "c".
        if (!(format == m_textFormat)) {
            Flush();
            m_textFormat = format;
        }
        m_text.append(QChar(c));
    }

    void Flush()
    {
        // AppendRun ignores empty text, so a flush with nothing pending adds no run.
        AppendRun(m_runs, std::move(m_text), m_textFormat);
        m_text = QString();
    }

    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    // Two hexadecimal digits at `p` (the end of the input not passed).
    static bool HexByte(const char* p, const char* end, unsigned& value)
    {
        // A sign is refused so that only two real hex digits are accepted.
        if (end - p < 2 || p[0] == '-' || p[0] == '+')
            return false;
        // Both characters must be consumed, so "\'4x" fails.
        const auto [next, error] = std::from_chars(p, p + 2, value, 16);
        return error == std::errc() && next == p + 2;
    }

    std::string_view m_in;
    size_t m_pos = 0;
    bool m_started = false;
    bool m_done = false;
    GroupState m_state;
    std::vector<GroupState> m_stack;
    // The number of groups opened beyond kMaxDepth and not yet closed.
    size_t m_ignoredDepth = 0;
    int m_pendingSkip = 0;
    std::vector<std::optional<RtfColor>> m_colors;
    // The components of the colour entry being read; they are reset after each ';'.
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorSet = false;
    RtfRuns m_runs;
    // Text not yet moved to m_runs, all of it in m_textFormat.
    QString m_text;
    RtfCharFormat m_textFormat;
};

} // namespace

bool IsRtf(std::string_view bytes)
{
    // substr clamps to the input, so a shorter input compares unequal. The test is case-sensitive.
    return bytes.substr(0, 5) == "{\\rtf";
}

RtfRuns ReadRtf(std::string_view bytes)
{
    return RtfReader(bytes).Read();
}

RtfRuns ReadPlainText(std::string_view bytes)
{
    RtfRuns runs;
    AppendRun(runs, PlainTextFromAnsi(bytes), RtfCharFormat());
    return runs;
}

RtfRuns ReadRichOrPlainText(std::string_view bytes)
{
    return IsRtf(bytes) ? ReadRtf(bytes) : ReadPlainText(bytes);
}

RtfRuns LoadRichTextFile(const QString& path)
{
    QFile file(path);
    // errno is cleared so that a failed open reports its own cause, with ENOENT used when none was
    // set. A directory is reported as EISDIR.
    errno = 0;
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        const int error = QFileInfo(path).isDir() ? EISDIR : (errno ? errno : ENOENT);
        throw EMirvaneError(CannotOpenFileMessage(FullPath(path), error));
    }
    const QByteArray bytes = file.readAll();
    // A read that fails after a good open gets its own message.
    if (file.error() != QFileDevice::NoError)
        throw EMirvaneError(Ansi("Erreur au chargement du flux"));
    return ReadRichOrPlainText(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}
