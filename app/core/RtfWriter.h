#pragma once
// The RTF writer of the report window: runs of formatted text as an RTF
// document in the report font, in memory or replacing a file whole. Pure
// logic: no widgets.

#include "app/core/RtfRuns.h"

#include <QString>

#include <string>
#include <string_view>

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

// Writes the runs to `path` as RTF, replacing the file whole (a temporary
// file renamed over it). Raises "Impossible de créer le fichier "%s". %s"
// when it cannot be created and "Erreur à l'enregistrement du flux" when the
// writing fails; the old file is then unchanged.
void SaveRichTextFile(const QString& path, const RtfRuns& runs);
