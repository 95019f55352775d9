// Batch mode: arguments, the selection run from the command line, and its
// output to a file or to standard output; see BatchMode.h.
#include "app/core/BatchMode.h"

#include "app/core/QueryText.h"
#include "app/core/ReportRenderer.h"
#include "app/core/RtfWriter.h"
#include "data/DataSetUtils.h"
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

#include <cerrno>
#include <memory>
#include <ostream>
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

// Standard output as a file device that writes through at once.
class StandardOutput
{
public:
    StandardOutput()
    {
        if (!m_file.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered,
                         QFileDevice::DontCloseHandle))
            throw WriteError();
    }
    bool Write(std::string_view bytes)
    {
        return m_file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
    }

private:
    QFile m_file;
};

struct OptionRule
{
    const char* name;
    bool takesValue;
};

constexpr OptionRule kOptions[] = {
    {"--ini-folder", true}, {"--database", true}, {"--query-file", true}, {"--query", true},
    {"--csv", true},        {"--report", true},   {"--report-rtf", true}, {"--utf8", false},
    {"--bom", false},       {"--quote", false},   {"--help", false},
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
        "                        [--utf8] [--bom] [--quote]\n"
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
        "  --help                 cette aide\n"
        "\n"
        "FICHIER « - » : la sortie standard.\n"
        "Code de sortie : 0 en cas de succès, 1 en cas d'échec (message sur la sortie d'erreur),\n"
        "2 pour des arguments incorrects.\n");
}

AnsiString BatchQueryText(const BatchOptions& options)
{
    const QString text = options.queryFile
                             ? AnsiToQString(ReadQueryFile(*options.queryFile, QueryFileCapacity))
                             : options.queryText.value_or(QString());
    return BuildQueryText(TextAreaLines(WithLineBreaks(text)));
}

std::string ReportFileBytes(const AnsiString& reportText, bool utf8, bool bom)
{
    QString text = PlainTextFromAnsi(reportText);
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    text += QLatin1String("\r\n");
    if (!utf8)
        return QStringToAnsi(text);
    std::string bytes = bom ? std::string(kUtf8Bom) : std::string();
    bytes += text.toUtf8().toStdString();
    return bytes;
}

void WriteBatchOutput(const QString& output, std::string_view bytes)
{
    if (IsStandardOutput(output)) {
        StandardOutput out;
        if (!out.Write(bytes))
            throw WriteError();
        return;
    }
    if (const auto failure = TryReplaceFile(output, bytes)) {
        if (failure->creating)
            throw EMirvaneError(CannotCreateFileMessage(FullPath(output), failure->errorNumber));
        throw WriteError();
    }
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

void WriteAnswer(TTarnClientDataSet& dataSet, const BatchOptions& options, BatchProgress& progress)
{
    const auto total = static_cast<size_t>(dataSet.RecordCount());
    switch (options.outputKind) {
    case BatchOutputKind::Csv: {
        CsvOptions csv;
        csv.utf8 = options.utf8;
        csv.bom = options.bom;
        csv.quote = options.quote;
        csv.written = [&](size_t records) { progress.Written(records, total); };
        if (IsStandardOutput(options.output)) {
            StandardOutput out;
            WriteDataSetCsv(
                dataSet, [&out](std::string_view bytes) { return out.Write(bytes); }, csv);
        } else {
            SaveDataSetToFile(dataSet, AnsiName(options.output), csv);
        }
        break;
    }
    case BatchOutputKind::Report:
        WriteBatchOutput(options.output,
                         ReportFileBytes(RenderDataSet(dataSet).text, options.utf8, options.bom));
        progress.Written(total, total);
        break;
    case BatchOutputKind::ReportRtf: {
        // The runs the report window holds once the report is rendered.
        RtfRuns runs(1);
        runs.front().text = PlainTextFromAnsi(RenderDataSet(dataSet).text);
        if (IsStandardOutput(options.output))
            WriteBatchOutput(options.output, WriteRtf(runs));
        else
            SaveRichTextFile(options.output, runs);
        progress.Written(total, total);
        break;
    }
    }
}

// The window program's start-up objects, then one selection.
void RunSelection(const BatchOptions& options, BatchProgress& progress,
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
    TTarnClientDataSet dataSet(nullptr, GetCurrentConnection());
    dataSet.OnFetchProgress = [&progress](size_t records) { progress.Read(records); };
    dataSet.OpenSQL(query);
    progress.Read(static_cast<size_t>(dataSet.RecordCount()));
    WriteAnswer(dataSet, options, progress);
    progress.Finish();
}

} // namespace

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

    BatchProgress line(err, progress);
    try {
        RunSelection(options, line, moduleError);
        return 0;
    } catch (const std::exception& error) {
        line.Finish();
        PrintMessage(err, WithFullStop(ExceptionMessage(error)));
    } catch (...) {
        line.Finish();
        PrintMessage(err, WithFullStop(Ansi("Exception inconnue")));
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
