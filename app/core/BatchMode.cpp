// Batch mode: arguments, the selection run from the command line, and its
// output to a file or to standard output; see BatchMode.h.
#include "app/core/BatchMode.h"

#include "app/core/QueryText.h"
#include "app/core/ReportRenderer.h"
#include "app/core/RtfWriter.h"
#include "data/DataSetUtils.h"
#include "data/SqlConnection.h"
#include "data/TarnClientDataSet.h"
#include "data/UDBExpressConnection.h"
#include "settings/MirvaneIniU.h"
#include "tools/Constantes.h"
#include "tools/Errors.h"
#include "tools/FileNames.h"
#include "tools/FilePaths.h"
#include "tools/FileWrite.h"
#include "tools/MessageText.h"
#include "tools/TextLines.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Runs `undo` when the scope ends, however it ends.
template <typename F> class AtScopeEnd
{
public:
    explicit AtScopeEnd(F undo) : m_undo(std::move(undo)) {}
    ~AtScopeEnd() { m_undo(); }
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;

private:
    F m_undo;
};

// A message of the program (8-bit, CR for a line break) as UTF-8 lines for
// standard error.
void PrintMessage(std::ostream& err, const AnsiString& message)
{
    err << WithLineBreaks(AnsiToQString(message)).toUtf8().toStdString() << '\n';
    err.flush();
}

// A name of the command line in the program's 8-bit text (ParseBatchArguments
// refuses the names it cannot hold).
AnsiString AnsiName(const QString& name)
{
    return QStringToAnsi(name);
}

bool IsStandardOutput(const QString& output)
{
    return output == QLatin1String(StandardOutputName);
}

EMirvaneError WriteError()
{
    return EMirvaneError(Ansi("Erreur d'écriture dans le flux"));
}

struct OptionRule
{
    const char* name;
    bool takesValue;
};

constexpr OptionRule kOptions[] = {
    {"--ini-folder", true}, {"--database", true}, {"--query-file", true}, {"--query", true},
    {"--csv", true},        {"--report", true},   {"--report-rtf", true}, {"--utf8", false},
    {"--bom", false},       {"--quote", false},   {"--help", false},      {"--timeout", true},
};

} // namespace

BatchArguments ParseBatchArguments(const QStringList& arguments)
{
    BatchArguments result;
    BatchOptions& o = result.options;
    QStringList seen;
    int outputs = 0;
    const auto fail = [&result](const char* utf8, const QString& what) {
        if (result.error.empty())
            result.error = Ansi(utf8) + QStringToAnsi(what);
    };

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            result.help = true;
            continue;
        }
        if (!argument.startsWith(QLatin1String("--"))) {
            fail("Argument inattendu : ", argument);
            continue;
        }
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? argument : argument.left(equals);
        const OptionRule* rule = nullptr;
        for (const OptionRule& candidate : kOptions)
            if (name == QLatin1String(candidate.name))
                rule = &candidate;
        if (!rule) {
            fail("Option inconnue : ", name);
            continue;
        }
        if (seen.contains(name)) {
            fail("Option donnée deux fois : ", name);
            continue;
        }
        seen.append(name);

        QString value;
        if (!rule->takesValue) {
            if (equals >= 0)
                fail("Cette option ne prend pas de valeur : ", name);
        } else if (equals >= 0) {
            value = argument.mid(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            fail("Valeur manquante après ", name);
            continue;
        }
        // Only the query itself and the settings folder may be empty.
        if (rule->takesValue && value.isEmpty() && name != QLatin1String("--query") &&
            name != QLatin1String("--ini-folder")) {
            fail("Valeur vide pour ", name);
            continue;
        }

        // These names are handed on in the program's 8-bit text: a character
        // it cannot hold would name another file.
        if ((name == QLatin1String("--ini-folder") || name == QLatin1String("--database") ||
             name == QLatin1String("--csv")) &&
            !FitsAnsi(value)) {
            fail("Caractère hors du jeu de caractères Windows-1252 dans ", name);
            continue;
        }

        if (name == QLatin1String("--ini-folder")) {
            o.iniFolder = value;
        } else if (name == QLatin1String("--database")) {
            o.database = value;
        } else if (name == QLatin1String("--query-file")) {
            o.queryFile = value;
        } else if (name == QLatin1String("--query")) {
            o.queryText = value;
        } else if (name == QLatin1String("--utf8")) {
            o.utf8 = true;
        } else if (name == QLatin1String("--bom")) {
            o.bom = true;
        } else if (name == QLatin1String("--quote")) {
            o.quote = true;
        } else if (name == QLatin1String("--timeout")) {
            const std::string digits = value.toStdString();
            int seconds = 0;
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
            if (ec != std::errc() || end != digits.data() + digits.size() || seconds <= 0 ||
                seconds > 86400 * 7)
                fail("Délai incorrect (un nombre entier de secondes, de 1 à 604800) : ", value);
            else
                o.timeoutSeconds = seconds;
        } else {
            ++outputs;
            o.output = value;
            o.outputKind = name == QLatin1String("--csv")      ? BatchOutputKind::Csv
                           : name == QLatin1String("--report") ? BatchOutputKind::Report
                                                               : BatchOutputKind::ReportRtf;
        }
    }

    if (o.queryFile && o.queryText)
        fail("--query-file et --query ne vont pas ensemble", {});
    else if (!o.queryFile && !o.queryText)
        fail("Requête manquante : --query-file FICHIER ou --query TEXTE", {});
    if (outputs > 1)
        fail("Une seule sortie à la fois : --csv, --report ou --report-rtf", {});
    else if (outputs == 0)
        fail("Sortie manquante : --csv, --report ou --report-rtf suivi d'un fichier (- pour la sortie "
             "standard)",
             {});
    if (o.bom && !o.utf8)
        fail("--bom ne va qu'avec --utf8", {});
    if (o.quote && outputs == 1 && o.outputKind != BatchOutputKind::Csv)
        fail("--quote ne va qu'avec --csv", {});
    if (o.utf8 && outputs == 1 && o.outputKind == BatchOutputKind::ReportRtf)
        fail("--utf8 ne va pas avec --report-rtf (le RTF est écrit en ASCII)", {});
    return result;
}

QString BatchUsage()
{
    return QStringLiteral(
        "Usage : selectsql-batch [--ini-folder DOSSIER] [--database CONNEXION]\n"
        "                        (--query-file FICHIER | --query TEXTE)\n"
        "                        (--csv FICHIER | --report FICHIER | --report-rtf FICHIER)\n"
        "                        [--utf8] [--bom] [--quote] [--timeout SECONDES]\n"
        "\n"
        "Exécute une requête de sélection sur la base de données de Mirvane.ini et écrit la réponse,\n"
        "comme les boutons « 2/ » de SelectSQL.\n"
        "\n"
        "  --ini-folder DOSSIER   dossier du Mirvane.ini à utiliser (absent : échec)\n"
        "  --database CONNEXION   autre fichier de base sur le serveur configuré (comme « Changer »)\n"
        "  --query-file FICHIER   fichier texte de la requête\n"
        "  --query TEXTE          la requête elle-même\n"
        "  --csv FICHIER          réponse au format csv : valeurs séparées par « ; », CR LF\n"
        "  --report FICHIER       rapport en colonnes, texte 8 bits, CR LF\n"
        "  --report-rtf FICHIER   rapport au format RTF, celui de la fenêtre de résultat\n"
        "  --utf8                 texte converti en UTF-8 (csv et rapport)\n"
        "  --bom                  avec --utf8 : marque d'ordre des octets en tête\n"
        "  --quote                csv : les valeurs contenant « ; », « \" » ou un saut de ligne\n"
        "                         entre guillemets (RFC 4180)\n"
        "  --timeout SECONDES     durée maximale de l'exécution ; au-delà, la requête est annulée\n"
        "  --help                 cette aide\n"
        "\n"
        "FICHIER « - » : la sortie standard.\n"
        "Ctrl+C (SIGINT) ou SIGTERM annule la requête en cours ; le fichier cible reste tel qu'il était.\n"
        "Code de sortie : 0 en cas de succès, 1 en cas d'échec (message sur la sortie d'erreur),\n"
        "2 pour des arguments incorrects, 130 après SIGINT, 143 après SIGTERM.\n");
}

AnsiString BatchQueryText(const BatchOptions& options)
{
    const QString text = options.queryFile
                             ? AnsiToQString(ReadQueryFile(*options.queryFile, QueryFileCapacity))
                             : options.queryText.value_or(QString());
    return BuildQueryText(TextAreaLines(WithLineBreaks(text)));
}

ReportFileBytes::ReportFileBytes(bool utf8, bool bom) : m_utf8(utf8), m_bom(bom)
{
    // Each byte converted as the whole text would be: to its character, then
    // back to 8-bit text or to UTF-8.
    for (int b = 0; b < 256; ++b) {
        const QString character(QChar(AnsiCharToUnicode(static_cast<unsigned char>(b))));
        m_bytes[b] = utf8 ? character.toUtf8().toStdString() : QStringToAnsi(character);
        m_same[b] = m_bytes[b].size() == 1 && m_bytes[b][0] == static_cast<char>(b) && b != '\r' && b != '\n';
    }
}

std::string ReportFileBytes::Start() const
{
    return m_utf8 && m_bom ? std::string(kUtf8Bom) : std::string();
}

void ReportFileBytes::Append(std::string& out, std::string_view piece)
{
    size_t i = 0;
    if (m_pendingCr && !piece.empty()) {
        // A CR alone or the first half of CR LF: one line break either way.
        out += "\r\n";
        m_pendingCr = false;
        if (piece.front() == '\n')
            i = 1;
    }
    const size_t size = piece.size();
    while (i < size) {
        size_t run = i;
        while (run < size && m_same[static_cast<unsigned char>(piece[run])])
            ++run;
        out.append(piece.data() + i, run - i);
        if (run == size)
            break;
        const char c = piece[run];
        i = run + 1;
        if (c == '\n') {
            out += "\r\n";
        } else if (c == '\r') {
            if (i == size)
                m_pendingCr = true;
            else {
                if (piece[i] == '\n')
                    ++i;
                out += "\r\n";
            }
        } else {
            out += m_bytes[static_cast<unsigned char>(c)];
        }
    }
}

void ReportFileBytes::Finish(std::string& out)
{
    if (m_pendingCr)
        out += "\r\n";
    m_pendingCr = false;
    out += "\r\n";
}

BatchProgress::BatchProgress(std::ostream& err, bool enabled, size_t threshold)
    : m_err(err), m_enabled(enabled), m_threshold(threshold)
{}

BatchProgress::~BatchProgress() = default;

void BatchProgress::Read(size_t records)
{
    if (records >= m_threshold)
        Show("Enregistrements lus : " + std::to_string(records), false);
}

void BatchProgress::Written(size_t records, size_t total)
{
    if (total >= m_threshold)
        Show("Enregistrements écrits : " + std::to_string(records) + " / " + std::to_string(total),
             records == total);
}

void BatchProgress::Finish()
{
    if (!m_shown)
        return;
    m_err << "\r\033[K" << m_last << '\n';
    m_err.flush();
    m_shown = false;
}

void BatchProgress::Show(const std::string& text, bool force)
{
    if (!m_enabled)
        return;
    m_last = text;
    const auto now = std::chrono::steady_clock::now();
    if (m_shown && !force && now - m_lastShown < std::chrono::milliseconds(200))
        return;
    m_err << "\r\033[K" << text;
    m_err.flush();
    m_shown = true;
    m_lastShown = now;
}

namespace {

// What ended a run early.
enum class StopReason { None, Interrupted, Terminated, TimedOut };

// Raised in the writing thread once a stop was asked.
struct BatchStopped
{
};

// Ends a run early on SIGINT, SIGTERM or the end of --timeout. A thread of its
// own takes the signals (blocked everywhere else, read through a signalfd)
// and waits for the time bound; on a stop it cancels the running statement
// through the client library, again every 100 ms, cuts the link to the server
// after a second (a link that stopped answering), and as a last resort, when
// the run has still not ended after 1.6 s, removes the temporary file, prints
// the message and ends the process with the stop's status.
class BatchStop
{
public:
    BatchStop(int timeoutSeconds, std::ostream& err) : m_err(err)
    {
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stopSignals, &m_previousMask);
        m_signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
        m_wakeFd = eventfd(0, EFD_CLOEXEC);
        if (timeoutSeconds > 0)
            m_deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
        m_timeoutSeconds = timeoutSeconds;
        m_thread = std::thread([this] { Watch(); });
    }
    ~BatchStop()
    {
        m_ended.store(true);
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(m_wakeFd, &one, sizeof one);
        m_thread.join();
        close(m_signalFd);
        close(m_wakeFd);
        pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
    }
    BatchStop(const BatchStop&) = delete;
    BatchStop& operator=(const BatchStop&) = delete;

    // The connection whose statement a stop cancels (nullptr: none).
    void SetConnection(TSQLConnection* connection)
    {
        const std::lock_guard lock(m_mutex);
        m_connection = connection;
    }
    // The temporary file that the last resort removes ("" : none).
    void SetTemporaryFile(const std::string& path)
    {
        const std::lock_guard lock(m_mutex);
        m_temporary = path;
    }
    bool Stopped() const { return m_reason.load() != StopReason::None; }
    void ThrowIfStopped() const
    {
        if (Stopped())
            throw BatchStopped{};
    }
    // Called when the target is about to take the answer: false when a stop
    // came first; after a true answer a stop changes nothing.
    bool Complete()
    {
        const std::lock_guard lock(m_mutex);
        if (Stopped())
            return false;
        m_complete = true;
        return true;
    }
    int Status() const { return StatusOf(m_reason.load()); }
    AnsiString Message() const
    {
        if (m_reason.load() == StopReason::TimedOut)
            return Ansi("Délai dépassé (") + std::to_string(m_timeoutSeconds) + Ansi(" s) : requête annulée");
        return Ansi("Requête annulée");
    }
    // Prints the stop's message once, whoever comes first.
    void PrintOnce()
    {
        if (!m_printed.exchange(true))
            PrintMessage(m_err, WithFullStop(Message()));
    }

private:
    using Clock = std::chrono::steady_clock;

    static int StatusOf(StopReason reason)
    {
        return reason == StopReason::Interrupted  ? InterruptedStatus
               : reason == StopReason::Terminated ? TerminatedStatus
                                                  : 1;
    }

    // Waits for a signal, the deadline or the end of the run, for at most
    // `wait` (negative: no bound of its own). The signal's reason, or None.
    StopReason WaitFor(std::chrono::milliseconds wait)
    {
        pollfd fds[2] = {{m_signalFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        int timeout = static_cast<int>(wait.count());
        if (m_deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*m_deadline - Clock::now()).count();
            const int untilDeadline = static_cast<int>(std::max<long long>(left, 0));
            timeout = timeout < 0 ? untilDeadline : std::min(timeout, untilDeadline);
        }
        if (poll(fds, 2, timeout) > 0 && (fds[0].revents & POLLIN)) {
            signalfd_siginfo info{};
            if (read(m_signalFd, &info, sizeof info) == sizeof info)
                return info.ssi_signo == SIGTERM ? StopReason::Terminated : StopReason::Interrupted;
        }
        if (m_deadline && Clock::now() >= *m_deadline)
            return StopReason::TimedOut;
        return StopReason::None;
    }

    void Watch()
    {
        StopReason reason = StopReason::None;
        while (!m_ended.load() && reason == StopReason::None)
            reason = WaitFor(std::chrono::milliseconds(-1));
        if (m_ended.load())
            return;
        {
            const std::lock_guard lock(m_mutex);
            if (m_complete)
                return;
            m_reason.store(reason);
        }
        const auto stoppedAt = Clock::now();
        while (!m_ended.load()) {
            const auto elapsed = Clock::now() - stoppedAt;
            if (elapsed >= std::chrono::milliseconds(1600)) {
                LastResort();
                return;
            }
            {
                const std::lock_guard lock(m_mutex);
                if (m_connection)
                    m_connection->CancelOperation(elapsed >= std::chrono::milliseconds(1000));
            }
            m_deadline.reset();
            WaitFor(std::chrono::milliseconds(100)); // further signals change nothing
        }
    }

    void LastResort()
    {
        std::string temporary;
        {
            const std::lock_guard lock(m_mutex);
            temporary = m_temporary;
        }
        if (!temporary.empty())
            unlink(temporary.c_str());
        PrintOnce();
        _exit(Status());
    }

    std::ostream& m_err;
    sigset_t m_previousMask{};
    int m_signalFd = -1;
    int m_wakeFd = -1;
    int m_timeoutSeconds = 0;
    std::optional<Clock::time_point> m_deadline;
    std::thread m_thread;
    std::mutex m_mutex;
    TSQLConnection* m_connection = nullptr;
    std::string m_temporary;
    bool m_complete = false;
    std::atomic<StopReason> m_reason{StopReason::None};
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_printed{false};
};

// Where the answer goes, written as it comes: standard output, or the
// program's file writer (a temporary file beside the target, made at the
// first bytes, that takes the target's place only once every byte is
// written). The disk refusing bytes of a file is told as the window program
// tells it for that kind of file (the RTF writer has its own words).
class BatchTarget
{
public:
    BatchTarget(const QString& output, BatchOutputKind kind, BatchStop& stop)
        : m_output(output), m_stop(stop), m_toStandardOutput(IsStandardOutput(output))
    {
        if (kind == BatchOutputKind::ReportRtf && !m_toStandardOutput)
            m_writeError = Ansi("Erreur à l'enregistrement du flux");
    }
    ~BatchTarget()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_stop.SetTemporaryFile({});
    }
    BatchTarget(const BatchTarget&) = delete;
    BatchTarget& operator=(const BatchTarget&) = delete;

    void Write(std::string_view bytes)
    {
        m_stop.ThrowIfStopped();
        if (!m_opened)
            Open();
        if (m_writer) {
            if (!m_writer->Write(bytes))
                throw EMirvaneError(m_writeError);
            return;
        }
        while (!bytes.empty()) {
            const ssize_t n = write(m_fd, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw EMirvaneError(m_writeError);
            bytes.remove_prefix(static_cast<size_t>(n));
        }
    }

    // Puts the answer in place of the target.
    void Commit()
    {
        if (!m_opened)
            Open();
        if (!m_stop.Complete())
            throw BatchStopped{};
        if (!m_writer)
            return;
        if (const auto failure = m_writer->Commit())
            throw Failure(*failure);
        m_stop.SetTemporaryFile({});
    }

private:
    void Open()
    {
        m_opened = true;
        if (m_toStandardOutput) {
            m_fd = dup(STDOUT_FILENO);
            if (m_fd < 0)
                throw WriteError();
            return;
        }
        m_writer.emplace(QFile::encodeName(QFileInfo(m_output).absoluteFilePath()).toStdString());
        if (const auto failure = m_writer->Open())
            throw Failure(*failure);
        m_stop.SetTemporaryFile(m_writer->TemporaryPath());
    }

    EMirvaneError Failure(const FileReplaceFailure& failure) const
    {
        return failure.creating
                   ? EMirvaneError(CannotCreateFileMessage(FullPath(m_output), failure.errorNumber))
                   : EMirvaneError(m_writeError);
    }

    QString m_output;
    BatchStop& m_stop;
    bool m_toStandardOutput;
    bool m_opened = false;
    std::optional<FileWriter> m_writer;
    AnsiString m_writeError = WriteError().Message();
    int m_fd = -1;
};

// Bytes gathered and handed to the target in parts of about a megabyte.
constexpr size_t kWriteAt = 1 << 20;

void WriteCsv(TTarnClientDataSet& dataSet, const AnsiString& query, const BatchOptions& options,
              BatchTarget& target, BatchProgress& progress)
{
    CsvOptions csv;
    csv.utf8 = options.utf8;
    csv.bom = options.bom;
    csv.quote = options.quote;
    size_t records = 0;
    csv.written = [&records](size_t count) { records = count; };
    StreamQueryCsv(
        dataSet, query,
        [&](std::string_view bytes) {
            target.Write(bytes);
            return true;
        },
        csv);
    progress.Read(records);
    target.Commit();
    progress.Written(records, records);
}

void WriteReport(TTarnClientDataSet& dataSet, const BatchOptions& options, BatchTarget& target,
                 BatchStop& stop)
{
    const ReportLayout layout = MeasureDataSet(dataSet);
    std::string bytes;
    bytes.reserve(kWriteAt + (1 << 17));
    AnsiString lines;
    lines.reserve(1 << 17);
    const auto send = [&] {
        target.Write(bytes);
        bytes.clear();
    };
    if (options.outputKind == BatchOutputKind::Report) {
        ReportFileBytes file(options.utf8, options.bom);
        bytes = file.Start();
        WriteReportLines(dataSet, layout, lines, [&](AnsiString& piece) {
            stop.ThrowIfStopped();
            file.Append(bytes, piece);
            piece.clear();
            if (bytes.size() >= kWriteAt)
                send();
        });
        file.Finish(bytes);
    } else {
        RtfPlainTextWriter rtf;
        bytes = RtfPlainTextWriter::Start();
        WriteReportLines(dataSet, layout, lines, [&](AnsiString& piece) {
            stop.ThrowIfStopped();
            rtf.Append(bytes, piece);
            piece.clear();
            if (bytes.size() >= kWriteAt)
                send();
        });
        rtf.Finish(bytes);
    }
    send();
    target.Commit();
}

// The window program's start-up objects, then one selection.
void RunSelection(const BatchOptions& options, BatchProgress& progress, BatchStop& stop,
                  const std::optional<AnsiString>& moduleError)
{
    const AnsiString iniFolder = AnsiName(options.iniFolder);
    // A folder given is the one the run uses: another Mirvane.ini found further
    // on would query another database.
    if (!iniFolder.empty()) {
        const AnsiString iniFile = JoinPathName(iniFolder, SettingsFileName());
        if (!QFileInfo(AnsiToQString(iniFile)).isFile())
            throw EMirvaneError("le fichier " + iniFile + " n'existe pas");
    }
    // As in the window program, the program-wide settings component is never
    // destroyed, so that it never writes anything back.
    KeepProgramSettings(std::make_unique<TMirvaneIni>(nullptr, iniFolder));

    TDBExpressConnection dataModule(nullptr, iniFolder);
    // The window program shows such an error and goes on with the stored
    // parameters; a batch run would then query another database than the
    // configured one, so it stops here.
    if (moduleError)
        throw EMirvaneError(*moduleError);
    CurrentConnection = dataModule.Database;
    const AtScopeEnd resetSlot([] { CurrentConnection = nullptr; });
    if (options.database)
        dataModule.Database->Params().SetValue("Database",
                                               Settings->DatabaseForFile(AnsiName(*options.database)));

    const AnsiString query = BatchQueryText(options);
    stop.SetConnection(GetCurrentConnection());
    const AtScopeEnd forget([&stop] { stop.SetConnection(nullptr); });
    stop.ThrowIfStopped();
    TTarnClientDataSet dataSet(nullptr, GetCurrentConnection());
    dataSet.OnFetchProgress = [&progress](size_t records) { progress.Read(records); };
    BatchTarget target(options.output, options.outputKind, stop);
    if (options.outputKind == BatchOutputKind::Csv) {
        WriteCsv(dataSet, query, options, target, progress);
    } else {
        dataSet.OpenSQL(query);
        const auto total = static_cast<size_t>(dataSet.RecordCount());
        progress.Read(total);
        stop.ThrowIfStopped();
        WriteReport(dataSet, options, target, stop);
        progress.Written(total, total);
    }
    progress.Finish();
}

} // namespace

void BlockStopSignals()
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
}

int RunBatch(const BatchOptions& options, std::ostream& err, bool progress)
{
    const MessageHandler previousHandler =
        SetMessageHandler([&err](const AnsiString& text) { PrintMessage(err, text); });
    std::optional<AnsiString> moduleError;
    const TDataModuleErrorHandler previousModuleHandler = SetDataModuleErrorHandler(
        [&moduleError](const std::exception& error) { moduleError = ExceptionMessage(error); });
    const AtScopeEnd restore([&] {
        SetDataModuleErrorHandler(previousModuleHandler);
        SetMessageHandler(previousHandler);
    });

    BatchStop stop(options.timeoutSeconds, err);
    BatchProgress line(err, progress);
    try {
        RunSelection(options, line, stop, moduleError);
        return 0;
    } catch (const std::exception& error) {
        line.Finish();
        if (!stop.Stopped())
            PrintMessage(err, WithFullStop(ExceptionMessage(error)));
    } catch (...) {
        line.Finish();
        if (!stop.Stopped())
            PrintMessage(err, WithFullStop(Ansi("Exception inconnue")));
    }
    // Whatever error the stop caused (the cancelled statement, the cut link,
    // the refused write), the run ends as stopped.
    if (stop.Stopped()) {
        stop.PrintOnce();
        return stop.Status();
    }
    return 1;
}

int BatchMain(const QStringList& arguments, std::ostream& out, std::ostream& err, bool progress)
{
    const BatchArguments parsed = ParseBatchArguments(arguments);
    if (parsed.help) {
        out << BatchUsage().toStdString();
        out.flush();
        return 0;
    }
    if (!parsed.error.empty()) {
        PrintMessage(err, parsed.error);
        err << "Voir selectsql-batch --help\n";
        err.flush();
        return 2;
    }
    // Answer and progress line on one terminal would garble each other.
    const bool answerOnTerminal = IsStandardOutput(parsed.options.output) && isatty(STDOUT_FILENO) == 1;
    return RunBatch(parsed.options, err, progress && !answerOnTerminal);
}
