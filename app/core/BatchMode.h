#pragma once
// Batch mode: one selection run from the command line, without a window. The
// settings component, the connection data module, the query text, the result
// set, the CSV lines, the report lines and the RTF writer are the window
// program's own; this unit only reads the arguments, puts those parts together
// in the window program's order and writes the answer to a file or to
// standard output.
//
//     selectsql-batch [--ini-folder DIR] [--database CONNECTION]
//                     (--query-file FILE | --query TEXT)
//                     (--csv FILE | --report FILE | --report-rtf FILE)
//                     [--utf8] [--bom] [--quote]

#include "tools/AnsiText.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

// The name of the output that stands for standard output.
inline constexpr const char* StandardOutputName = "-";

enum class BatchOutputKind { Csv, Report, ReportRtf };

struct BatchOptions
{
    // The folder whose "Mirvane.ini" the run uses; the run stops when it holds
    // none (empty: the usual search).
    QString iniFolder;
    // A database file or connection string put in place of the configured
    // one, as "Changer" does.
    std::optional<QString> database;
    // Exactly one of the two: a query file, or the query itself.
    std::optional<QString> queryFile;
    std::optional<QString> queryText;
    BatchOutputKind outputKind = BatchOutputKind::Csv;
    // A file name, or "-" for standard output.
    QString output;
    bool utf8 = false;
    bool bom = false;
    bool quote = false;
};

struct BatchArguments
{
    BatchOptions options;
    bool help = false;
    // Empty when the arguments are sound; otherwise the French reason.
    AnsiString error;
};

// Reads the arguments (without the program name). "--name value" and
// "--name=value" are both taken.
BatchArguments ParseBatchArguments(const QStringList& arguments);

// The text of --help.
QString BatchUsage();

// The one-line SQL text of the query: the query file's text or the --query
// text, taken apart into lines and joined as the main window joins the lines
// of its text area. Raises the main window's errors for a query file that
// cannot be read.
AnsiString BatchQueryText(const BatchOptions& options);

// The report lines (joined by '\n', as the renderer gives them) as the bytes
// of a text file: every line break of the report, those inside values
// included, written as CR LF, and one after the last line; 8-bit text, or
// UTF-8 (preceded by a byte-order mark when `bom`).
std::string ReportFileBytes(const AnsiString& reportText, bool utf8, bool bom);

// `bytes` written to `output`: to standard output for "-" (as they come),
// otherwise to the named file, replaced whole only once every byte has been
// written (a temporary file beside it, then renamed). Raises "Impossible de
// créer le fichier "%s". %s" and "Erreur d'écriture dans le flux".
void WriteBatchOutput(const QString& output, std::string_view bytes);

// A progress line on standard error for long answers: records read, then
// records written, rewritten in place at most five times a second (the first
// count and the last always shown). Silent unless `enabled` (standard error is
// a terminal) and the answer holds at least `threshold` records.
class BatchProgress
{
public:
    static constexpr size_t DefaultThreshold = 10000;

    BatchProgress(std::ostream& err, bool enabled, size_t threshold = DefaultThreshold);
    ~BatchProgress();
    BatchProgress(const BatchProgress&) = delete;
    BatchProgress& operator=(const BatchProgress&) = delete;

    void Read(size_t records);
    void Written(size_t records, size_t total);
    // Ends the line (when one was shown) with the last counts.
    void Finish();

private:
    void Show(const std::string& text, bool force);

    std::ostream& m_err;
    bool m_enabled;
    size_t m_threshold;
    bool m_shown = false;
    std::string m_last;
    std::chrono::steady_clock::time_point m_lastShown;
};

// Runs the selection of `options`: the program-wide settings component and
// the connection data module as the window program makes them, the database
// of --database, the query, the output. Every message of the settings
// component goes to `err`. Returns 0 on success; on failure writes the French
// message to `err` (UTF-8) and returns 1. `progress` shows the progress line.
int RunBatch(const BatchOptions& options, std::ostream& err, bool progress = false);

// The whole command: --help to `out` (status 0), an argument error to `err`
// (status 2), else RunBatch, with the progress line unless the answer itself
// goes to a terminal on standard output.
int BatchMain(const QStringList& arguments, std::ostream& out, std::ostream& err, bool progress = false);
