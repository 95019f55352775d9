#pragma once
// The bridge between runs of formatted text and the report window's editor
// document (QTextDocument), built for large reports.

#include "app/core/RtfRuns.h"

#include <cstddef>
#include <memory>
#include <string_view>

class QTextDocument;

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
