#pragma once
// Rich text (RTF) for the report window: a writer that saves the editor's
// content as an RTF document in the report font, a reader that loads RTF
// written by this program or by common word processors (plain 8-bit text when
// the file is not RTF), and the bridge between the run list and the editor's
// QTextDocument. Pure logic: no widgets.

#include "tools/AnsiText.h"

#include <QRgb>
#include <QString>

#include <memory>

#include <string>
#include <string_view>
#include <vector>

class QTextDocument;

// The character formatting that a run of text carries.
struct RtfCharFormat
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 0; // font size in half points; 0: the report size (10 points)
    bool hasColor = false;
    QRgb color = 0;

    bool operator==(const RtfCharFormat&) const = default;
};

// A piece of text with one format. '\n' ends a paragraph.
struct RtfRun
{
    QString text;
    RtfCharFormat format;
};
using RtfRuns = std::vector<RtfRun>;

// The report font's size in half points (10 points), written as \fs20.
inline constexpr int kReportHalfPoints = 20;

// True when the bytes are an RTF document (they begin with "{\rtf").
bool IsRtf(std::string_view bytes);
// Reads an RTF document. Never fails: what cannot be understood is skipped.
// Nesting is bounded and the work is linear in the size of the input.
RtfRuns ReadRtf(std::string_view bytes);
// 8-bit text with its line breaks (CR LF, LF or CR) as paragraph ends.
RtfRuns ReadPlainText(std::string_view bytes);
// ReadRtf for an RTF document, ReadPlainText otherwise.
RtfRuns ReadRichOrPlainText(std::string_view bytes);
// The runs as an RTF document in the report font (Courier New, 10 points).
std::string WriteRtf(const RtfRuns& runs);

// The document WriteRtf makes of one run of unformatted text, written a piece
// at a time so that a large text never exists whole: Start, then the 8-bit
// text in pieces of any size (line breaks as PlainTextFromAnsi reads them, a
// CR LF split between two pieces included), then Finish.
class RtfPlainTextWriter
{
public:
    static std::string Start();
    void Append(std::string& out, std::string_view ansi);
    void Finish(std::string& out);

private:
    bool m_pendingCr = false;
};

// cp1252 text with its line breaks (CR LF, LF or CR) turned into '\n'.
QString PlainTextFromAnsi(std::string_view ansi);

// Replaces the document's content with the runs (their texts are consumed to
// keep one copy of a large text in memory), with no undo history and the
// modified flag cleared. Lines are grouped a few dozen to a text block,
// joined inside a block by line separators (U+2028), which the editor shows as
// line ends: a document of a million blocks takes seconds and a kilobyte per
// line to lay out, a few thousand blocks take next to nothing.
void FillDocument(QTextDocument& document, RtfRuns&& runs);
// The same for 8-bit text in the editor's own format (line breaks as for
// PlainTextFromAnsi), converted a piece at a time so that a large report
// never exists whole in UTF-16 besides the document.
void FillDocumentWithAnsi(QTextDocument& document, std::string_view ansi);

// FillDocumentWithAnsi a piece at a time, for a caller that lets the event
// loop run between the pieces. The text must outlive the object, and the
// document must not be changed otherwise until the object is destroyed; the
// document is complete once Step has answered false.
class TAnsiDocumentFill
{
public:
    // About a megabyte of text per piece.
    static constexpr size_t PieceSize = size_t(1) << 20;

    TAnsiDocumentFill(QTextDocument& document, std::string_view ansi, size_t pieceSize = PieceSize);
    ~TAnsiDocumentFill();
    TAnsiDocumentFill(const TAnsiDocumentFill&) = delete;
    TAnsiDocumentFill& operator=(const TAnsiDocumentFill&) = delete;

    // Inserts the next piece; false when there was none left.
    bool Step();
    // Ends the filling: the document holds what was inserted so far.
    void Finish();

private:
    std::unique_ptr<class DocumentFiller> m_filler;
    std::string_view m_ansi;
    size_t m_pieceSize;
    size_t m_done = 0;
};
// The document's content as runs (line separators and block ends as '\n').
RtfRuns RunsFromDocument(const QTextDocument& document);

// The file at `path` read as rich or plain text. Raises "Impossible d'ouvrir
// le fichier "%s". %s" when it cannot be opened and "Erreur au chargement du
// flux" when it cannot be read.
RtfRuns LoadRichTextFile(const QString& path);
// Writes the runs to `path` as RTF, replacing the file whole (a temporary
// file renamed over it). Raises "Impossible de créer le fichier "%s". %s"
// when it cannot be created and "Erreur à l'enregistrement du flux" when the
// writing fails; the old file is then unchanged.
void SaveRichTextFile(const QString& path, const RtfRuns& runs);
