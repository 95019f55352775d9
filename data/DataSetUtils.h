#pragma once
// Turning a whole result set into lines of ";"-separated value texts (a header
// of field names, then one line per record) and writing them to a CSV file.

#include "data/TarnClientDataSet.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

// Optional forms of the CSV text, for spreadsheets on other systems. The
// defaults give the program's own file: 8-bit text, no byte-order mark, every
// piece unquoted.
struct CsvOptions
{
    // Every line converted from the 8-bit text to UTF-8.
    bool utf8 = false;
    // With utf8: the file begins with the UTF-8 byte-order mark.
    bool bom = false;
    // A piece holding ";", '"', CR or LF is put between '"', its own '"'
    // doubled (RFC 4180); other pieces stay as they are.
    bool quote = false;
    // When set, called after each part of the file has been written, with the
    // number of records written so far (the header not counted).
    std::function<void(size_t records)> written;
};

// Opens the result set when it is closed, then hands each line (header first)
// to `line`, reusing one buffer. Errors go to the caller. The result set is
// left after its last record.
void ForEachDataSetLine(TTarnClientDataSet& dataSet, const std::function<void(const AnsiString&)>& line,
                        const CsvOptions& options = {});

// The lines of the result set, or nullptr when building them failed (the
// error itself is not reported).
std::unique_ptr<std::vector<AnsiString>> DataSetToStrings(TTarnClientDataSet& dataSet,
                                                          const CsvOptions& options = {});

// The whole CSV text (the byte-order mark when asked, then every line followed
// by CR LF), handed to `write` in parts of about a megabyte; `write` answers
// false when the bytes could not be written. Raises "Erreur d'écriture dans le
// flux" when a write fails and "Erreur à la lecture des données : <cause>"
// when the lines cannot be built.
void WriteDataSetCsv(TTarnClientDataSet& dataSet, const std::function<bool(std::string_view bytes)>& write,
                     const CsvOptions& options = {});

// The CSV text of `sql`'s answer, as WriteDataSetCsv writes it for the
// result set opened on `sql`, byte for byte; but each record's line is made
// and written as the records are read, so memory does not grow with the
// answer (ForEachPart). `write` and options.written are called on a thread of
// their own, one call at a time, while the next records are read. Errors of
// the query reach the caller unchanged, and so do exceptions from `write`;
// `write` answering false raises "Erreur d'écriture dans le flux". On an
// error the bytes handed to `write` so far stay written.
void StreamQueryCsv(TTarnClientDataSet& dataSet, const AnsiString& sql,
                    const std::function<bool(std::string_view bytes)>& write, const CsvOptions& options = {});

// Writes the lines, each followed by CR LF, to `fileName` (replaced when it
// exists). The lines go to a temporary file beside it that takes its name only
// when everything was written, so a failed export leaves the target as it was.
// Raises "Impossible de créer le fichier "%s". %s" when the file cannot be
// created, "Erreur d'écriture dans le flux" when a write fails, and
// "Erreur à la lecture des données : <cause>" when the lines cannot be built.
void SaveDataSetToFile(TTarnClientDataSet& dataSet, const AnsiString& fileName,
                       const CsvOptions& options = {});
