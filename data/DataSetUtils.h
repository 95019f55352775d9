#pragma once
// Turning a whole result set into lines of ";"-separated value texts (a header
// of field names, then one line per record) and writing them to a CSV file.

#include "data/TarnClientDataSet.h"

#include <functional>
#include <memory>
#include <vector>

// Opens the result set when it is closed, then hands each line (header first)
// to `line`, reusing one buffer. Errors go to the caller. The result set is
// left after its last record.
void ForEachDataSetLine(TTarnClientDataSet& dataSet, const std::function<void(const AnsiString&)>& line);

// The lines of the result set, or nullptr when building them failed (the
// error itself is not reported).
std::unique_ptr<std::vector<AnsiString>> DataSetToStrings(TTarnClientDataSet& dataSet);

// Writes the lines, each followed by CR LF, to `fileName` (replaced when it
// exists). The lines go to a temporary file beside it that takes its name only
// when everything was written, so a failed export leaves the target as it was.
// Raises "Impossible de créer le fichier "%s". %s" when the file cannot be
// created, "Erreur d'écriture dans le flux" when a write fails, and
// "Erreur à la lecture des données : <cause>" when the lines cannot be built.
void SaveDataSetToFile(TTarnClientDataSet& dataSet, const AnsiString& fileName);
