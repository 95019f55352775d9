#pragma once
// The bridge between runs of formatted text and the report window's editor
// document (QTextDocument), built for large reports.

#include "app/core/RtfRuns.h"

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
// The document's content as runs (line separators and block ends as '\n').
RtfRuns RunsFromDocument(const QTextDocument& document);
