#pragma once
// The RTF writer of the report window: runs of formatted text as an RTF
// document in the report font, in memory or replacing a file whole. Pure
// logic: no widgets.

#include "app/core/RtfRuns.h"

#include <QString>

#include <string>

// The runs as an RTF document in the report font (Courier New, 10 points).
std::string WriteRtf(const RtfRuns& runs);

// Writes the runs to `path` as RTF, replacing the file whole (a temporary
// file renamed over it). Raises "Impossible de créer le fichier "%s". %s"
// when it cannot be created and "Erreur à l'enregistrement du flux" when the
// writing fails; the old file is then unchanged.
void SaveRichTextFile(const QString& path, const RtfRuns& runs);
