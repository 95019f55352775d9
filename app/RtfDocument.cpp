// The bridge between runs and the editor's document; see RtfDocument.h.
#include "app/RtfDocument.h"

#include "tools/TextLines.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// Lines inside a block are joined by this character, which the editor shows as a line end without
// starting a new block.
constexpr char16_t kLineSeparator = 0x2028;
// A block ends at the first line end once 32 line ends, or 4096 characters, have gathered since
// the last block end.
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
    // Zero leaves the size unset, so the document's own font applies; 21 half points gives 10.5
    // points.
    if (f.halfPoints > 0)
        format.setFontPointSize(f.halfPoints / 2.0);
    if (f.hasColor)
        format.setForeground(QColor::fromRgb(f.color));
    return format;
}

RtfCharFormat FromCharFormat(const QTextCharFormat& format)
{
    RtfCharFormat f;
    // A weight counts as bold only when it was set explicitly and is heavier than Medium, so
    // DemiBold and above read back as bold.
    f.bold = format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() > QFont::Medium;
    f.italic = format.fontItalic();
    f.underline = format.fontUnderline();
    // Rounds to the nearest half point: 10.3 points gives 20.6 + 0.5, truncated to 21.
    if (format.hasProperty(QTextFormat::FontPointSize))
        f.halfPoints = RunHalfPoints(static_cast<int>(format.fontPointSize() * 2 + 0.5));
    // A foreground with no brush counts as no colour, so the run keeps the default colour.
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
        // Undo is turned off before the clear, so neither the clear nor the insertions enter the
        // history; the old setting comes back in the destructor.
        m_document.setUndoRedoEnabled(false);
        m_document.clear();
        m_cursor = QTextCursor(&m_document);
        // The whole fill is one edit block, closed only when the filler is destroyed.
        m_cursor.beginEditBlock();
    }
    ~DocumentFiller()
    {
        // The modified flag is cleared last, after the final insertion, so the filled document
        // reads as unmodified.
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
        m_cursor.insertText(text, ToCharFormat(format));
    }

private:
    QTextDocument& m_document;
    QTextCursor m_cursor;
    bool m_undo;
    int m_lines = 0;
    int m_chars = 0;
};

} // namespace

void FillDocument(QTextDocument& document, RtfRuns&& runs)
{
    DocumentFiller filler(document);
    for (RtfRun& run : runs) {
        filler.Insert(run.text, run.format);
        // Each run's text is released as soon as it is inserted, so only the document's copy
        // remains.
        run.text = QString();
    }
}

void FillDocumentWithAnsi(QTextDocument& document, std::string_view ansi)
{
    constexpr size_t kPiece = size_t(1) << 20;
    DocumentFiller filler(document);
    for (size_t begin = 0; begin < ansi.size();) {
        size_t end = std::min(begin + kPiece, ansi.size());
        // A CR at the end of a piece takes the next byte with it, so a CR LF pair is never read as
        // two line ends.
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
        // A '\n' goes between blocks, never after the last one; when the first block had no
        // fragments, an empty run is made to hold it.
        if (block != document.begin()) {
            if (runs.empty())
                runs.push_back(RtfRun{});
            runs.back().text += QChar('\n');
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QString text = fragment.text();
            text.replace(QChar(kLineSeparator), QChar('\n'));
            text.replace(QChar(QChar::ParagraphSeparator), QChar('\n'));
            // Object replacement characters, which stand for embedded objects, are dropped from
            // the text.
            text.remove(QChar(QChar::ObjectReplacementCharacter));
            AppendRun(runs, std::move(text), FromCharFormat(fragment.charFormat()));
        }
    }
    return runs;
}
