#pragma once
// The RTF reader of the report window: loads RTF written by this program or by
// common word processors, and plain 8-bit text when a file is not RTF. Never
// fails on content: what cannot be understood is skipped. Pure logic: no widgets.

#include "app/core/RtfRuns.h"

#include <QString>

#include <string_view>

// True when the bytes are an RTF document (they begin with "{\rtf").
bool IsRtf(std::string_view bytes);
// Reads an RTF document. Never fails: what cannot be understood is skipped.
// Nesting is bounded and the work is linear in the size of the input.
RtfRuns ReadRtf(std::string_view bytes);
// 8-bit text with its line breaks (CR LF, LF or CR) as paragraph ends.
RtfRuns ReadPlainText(std::string_view bytes);
// ReadRtf for an RTF document, ReadPlainText otherwise.
RtfRuns ReadRichOrPlainText(std::string_view bytes);

// The file at `path` read as rich or plain text. Raises "Impossible d'ouvrir
// le fichier "%s". %s" when it cannot be opened and "Erreur au chargement du
// flux" when it cannot be read.
RtfRuns LoadRichTextFile(const QString& path);
