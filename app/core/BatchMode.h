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
//                     [--utf8] [--bom] [--quote] [--timeout SECONDS]
//
// A CSV answer is written as it is read, record by record; a report keeps the
// answer in the result set (the column widths need every value) and writes
// its lines as a stream. SIGINT and SIGTERM, and the end of --timeout, cancel
// the running statement through the client library and end the run cleanly:
// the temporary file removed, the target untouched, a French message.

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
    // Bound on the whole run in seconds; 0: none.
    int timeoutSeconds = 0;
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
// UTF-8 (preceded by a byte-order mark when `bom`). The text is taken a piece
// at a time (a CR LF split between two pieces included), so that a large
// report is never held whole.
class ReportFileBytes
{
public:
    ReportFileBytes(bool utf8, bool bom);
    // The byte-order mark when asked.
    std::string Start() const;
    void Append(std::string& out, std::string_view reportPiece);
    // The line break after the last line.
    void Finish(std::string& out);

private:
    bool m_utf8;
    bool m_bom;
    bool m_pendingCr = false;
    // What each byte other than CR and LF becomes, and whether that is itself.
    std::string m_bytes[256];
    bool m_same[256] = {};
};

// Exit statuses of a run ended by SIGINT and by SIGTERM.
inline constexpr int InterruptedStatus = 130;
inline constexpr int TerminatedStatus = 143;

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
// SIGINT and SIGTERM sent to the process during the run, and the end of
// --timeout, stop it: "Requête annulée" and 130 or 143, or the timeout's
// message and 1. Signals are taken by a thread of the run's own, so the
// calling thread must have them blocked (BlockStopSignals) before any other
// thread starts; the last resort, when the run has not ended 1.6 s after the
// stop, ends the process itself with that status and message.
int RunBatch(const BatchOptions& options, std::ostream& err, bool progress = false);

// Blocks SIGINT and SIGTERM in the calling thread and in the threads it
// starts afterwards (the client library's included): the batch run takes
// them itself. Program start-up, before anything starts a thread.
void BlockStopSignals();

// The whole command: --help to `out` (status 0), an argument error to `err`
// (status 2), else RunBatch, with the progress line unless the answer itself
// goes to a terminal on standard output.
int BatchMain(const QStringList& arguments, std::ostream& out, std::ostream& err, bool progress = false);
