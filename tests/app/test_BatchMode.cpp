// Tests of selectsql-batch on real embedded databases: its CSV, report and RTF
// bytes against the window program's own for the same query, every option,
// standard output, the query text, the arguments, the progress line, and every
// failure's exit status and message, with no half-written file left behind.
// The program itself runs as a separate process wherever its exit status,
// standard streams or environment matter.
#include "BatchModeTestSupport.h"

#include "app/FormRichEditInfo.h"
#include "app/FormSelectSQLU.h"
#include "app/SelectSQL.h"
#include "app/core/BatchMode.h"
#include "support/ScriptedDialogs.h"
#include "tools/TextLines.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <QFileInfo>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace program_test;

namespace {

// Pupils with every kind of value the outputs turn into text: numbers, a
// decimal, dates, a time stamp, nulls, accented 8-bit text, ";" and quotes in
// a value, and a text blob with a line break of its own.
const char* const kPupils =
    "CREATE TABLE ELEVE (ID INTEGER, NOM VARCHAR(30), NOTE NUMERIC(5,2), NE DATE, VU TIMESTAMP,"
    " TAUX DOUBLE PRECISION, REMARQUE BLOB SUB_TYPE TEXT);"
    "INSERT INTO ELEVE VALUES (1, 'Dupont', 12.5, '2014-03-09', '2026-12-07 14:05:00', 0.25, NULL);"
    "INSERT INTO ELEVE VALUES (2, 'L\xe9vy;Bl\xe9', NULL, NULL, '2026-12-07 00:00:00', NULL, 'dit \"oui\"');"
    "INSERT INTO ELEVE VALUES (3, NULL, -3.25, '2013-12-31', NULL, -1.5,"
    " 'ligne 1' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'ligne 2');";

// Its blank line and indented lines go through the same line joining as a query typed in the main
// window. The window program and the batch program must therefore send the same text and give the
// same answer from it.
const QString kQuery = QStringLiteral("select *\n\n   from ELEVE\norder by ID");
// Three columns, among them the text blob whose third value holds a line break of its own.
// kShortCsv below is the window program's CSV of exactly this query, and most single-output tests
// compare against it.
const QString kShortQuery = QStringLiteral("select ID, NOM, REMARQUE from ELEVE order by ID");
// The CSV of kShortQuery as the window program writes it.
const std::string kShortCsv = "ID;NOM;REMARQUE\r\n"
                              "1;Dupont;\r\n"
                              "2;L\xe9vy;Bl\xe9;dit \"oui\"\r\n"
                              "3;;ligne 1\r\nligne 2\r\n";
// An answer long enough for the progress line.
const QString kLongQuery =
    QStringLiteral("select first 12000 a.RDB$TYPE from RDB$TYPES a cross join RDB$TYPES b");
// The three bytes expected at the very start of an output when --utf8 and --bom are both given,
// before any converted text.
constexpr const char* kBom = "\xEF\xBB\xBF";

// Turns an expected 8-bit reference (such as kShortCsv or the 8-bit report) into the bytes that
// --utf8 should produce. Expectations are then derived from one reference, not written twice.
std::string Utf8(const std::string& ansi)
{
    return AnsiToUtf8(ansi);
}

// Each test gets a fresh embedded database holding the pupils, named in the install folder's
// settings file. It also gets an output folder whose listing later proves that no file, hidden
// temporary ones included, was left behind.
class BatchModeTest : public BatchProgramTest
{
protected:
    void SetUp() override
    {
        // BatchProgramTest has no SetUp of its own, so the registry entry and the French regional
        // settings are put in place here first. WriteSettings below writes into the install folder
        // that this step creates.
        ProgramTest::SetUp();
        ASSERT_TRUE(m_out.isValid());
        // The statements of kPupils run once, when the database is created, so every test starts
        // from the same three rows.
        m_db = FirebirdTestDb::Embedded(kPupils);
        // Runs without --ini-folder or --database find this file through the registry's install
        // path, so they reach this database.
        WriteSettings(m_db->DatabaseString());
    }

    QString Out(const QString& name) const { return m_out.filePath(name); }
    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot still
    // fails the checks for an empty folder.
    QStringList OutFiles() const { return QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden); }

    // Runs the program on `query` into `output` and returns the bytes it wrote.
    std::string BatchBytes(const QString& query, const QString& outputOption, const QStringList& extra = {})
    {
        // Always the same target name. It is removed first so that a file left by an earlier call
        // cannot pass for the bytes of this run.
        const QString target = Out(QStringLiteral("batch.out"));
        QFile::remove(target);
        const ProcessResult run =
            RunProgram(QStringList{QStringLiteral("--query"), query, outputOption, target} + extra);
        // A sound run to a file ends with status 0. It writes nothing to standard error, since a
        // pipe gets no progress line, and nothing to standard output.
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(run.err, QString());
        EXPECT_EQ(run.out, "");
        return ReadTestFile(target);
    }

    // Output folder of the test. Failure tests expect it to hold no file, or only the files the
    // test itself put there.
    QTemporaryDir m_out;
    std::unique_ptr<FirebirdTestDb> m_db;
};

// What the window program produces for a query typed in its text area: the
// CSV export, the report shown (its lines) and the report saved as RTF.
struct WindowOutputs
{
    std::string csv;
    QString reportText;
    std::string rtf;
};

// Drives the window program inside the test process: the CSV export comes first, then the query's
// report, whose window saves the RTF. The program object is local, so its connection is gone when
// this returns.
WindowOutputs RunWindowProgram(const QString& query, const QString& folder)
{
    // Save dialogs take their paths from saveAnswers. Each path is queued before the click that
    // opens its dialog.
    ScriptedDialogs dialogs;
    ModalGuard guard;
    // Records the messages the program shows, so the end of the export can be checked.
    MessageRecorder messages;
    TSelectSQLProgram program;
    TFormSelectSQL& form = program.MainWindow();
    form.show();
    form.Memo1->setPlainText(query);

    const QString csvPath = folder + QStringLiteral("/window.csv");
    // Queued before the click, because the save dialog opens while the click's handler is still
    // running.
    dialogs.saveAnswers.push_back(csvPath);
    ClickAsOperator(form.ButtonExportCSv);
    // Exactly one message, the end of the export. An error box or a second message would fail
    // here.
    EXPECT_EQ(messages.messages, std::vector<AnsiString>{Ansi("Exportation terminée")});

    const QString rtfPath = folder + QStringLiteral("/window.rtf");
    WindowOutputs outputs;
    auto report = std::make_shared<QString>();
    // The report window is still open here. Its text is read, the RTF path is queued, and then its
    // own save button is pressed before the window closes.
    WhenModal([report, rtfPath, &dialogs](QWidget* modal) {
        if (auto* window = qobject_cast<TFRichEditInfo*>(modal)) {
            *report = window->editor->toPlainText();
            dialogs.saveAnswers.push_back(rtfPath);
            window->SaveButtonClick();
        }
        // Any modal window is closed, report or not, so the click below always returns.
        modal->close();
    });
    // ClickAsOperator returns only once the click's handler has ended. Both files are therefore
    // complete when they are read just after.
    ClickAsOperator(form.ButtonSelect);
    outputs.csv = ReadTestFile(csvPath);
    outputs.reportText = *report;
    outputs.rtf = ReadTestFile(rtfPath);
    return outputs;
}

} // namespace

TEST_F(BatchModeTest, OutputsAreTheWindowProgramsBytes)
{
    // The window program first: its connection is gone once it ends, and the
    // embedded engine then lets the batch program open the file.
    const WindowOutputs window = RunWindowProgram(kQuery, m_out.path());
    // Guards that the window program really ran the query: a CSV was written, the report counted
    // three rows, and the RTF has an RTF header. The comparisons below would otherwise compare
    // empty results.
    ASSERT_FALSE(window.csv.empty());
    ASSERT_TRUE(window.reportText.contains(QStringLiteral("Nombre d'enregistrements : 3")));
    ASSERT_TRUE(window.rtf.starts_with("{\\rtf1"));

    EXPECT_EQ(BatchBytes(kQuery, QStringLiteral("--csv")), window.csv);
    // The report lines as shown, each ended by CR LF, the memo's own line
    // break included.
    QString reportLines = window.reportText;
    // The editor's plain text uses a bare line feed. The batch report writes each one as CR LF and
    // adds one after the last line, so "a\nb" must become "a\r\nb\r\n".
    reportLines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    EXPECT_EQ(BatchBytes(kQuery, QStringLiteral("--report")),
              QStringToAnsi(reportLines + QStringLiteral("\r\n")));
    // The RTF is compared byte for byte with the one saved from the window program's report
    // window.
    EXPECT_EQ(BatchBytes(kQuery, QStringLiteral("--report-rtf")), window.rtf);

    // The values as the French regional settings write them.
    EXPECT_NE(window.csv.find("1;Dupont;12,5;09/03/2014;07/12/2026 14:05:00;0,25;\r\n"), std::string::npos)
        << window.csv;
    EXPECT_NE(window.csv.find("2;L\xe9vy;Bl\xe9;;;07/12/2026;;dit \"oui\"\r\n"), std::string::npos)
        << window.csv;
}

TEST_F(BatchModeTest, ReportLinesAreRightAlignedColumnsEndedByCrLf)
{
    // The NOM column is as wide as its longest value, 9 characters, and each column is preceded by
    // one space. That is why "Dupont" gets four spaces before it (1 + 3 of padding). The rows are
    // followed by a blank line and the count.
    EXPECT_EQ(BatchBytes(QStringLiteral("select ID, NOM from ELEVE where ID < 3 order by ID"),
                         QStringLiteral("--report")),
              "  ID       NOM\r\n"
              " === =========\r\n"
              "   1    Dupont\r\n"
              "   2  L\xe9vy;Bl\xe9\r\n"
              "\r\n"
              "Nombre d'enregistrements : 2\r\n");
}

TEST_F(BatchModeTest, EveryOptionChangesOnlyWhatItSays)
{
    // The 8-bit report of kShortQuery is used as the reference from which the --utf8 report cases
    // are derived.
    const std::string report = BatchBytes(kShortQuery, QStringLiteral("--report"));
    // With --quote, only values holding a semicolon, a quote or a line break are put in quotes,
    // and inner quotes are doubled: the text dit "oui" becomes "dit ""oui""". Headers, numbers and
    // plain values stay bare.
    const std::string quoted = "ID;NOM;REMARQUE\r\n"
                               "1;Dupont;\r\n"
                               "2;\"L\xe9vy;Bl\xe9\";\"dit \"\"oui\"\"\"\r\n"
                               "3;;\"ligne 1\r\nligne 2\"\r\n";
    // The "quote utf8 bom" case gives its options in another order: the order of options must not
    // change the bytes.
    const struct
    {
        const char* name;
        QString output;
        QStringList options;
        std::string expected;
    } cases[] = {
        {"no option", QStringLiteral("--csv"), {}, kShortCsv},
        {"utf8", QStringLiteral("--csv"), {QStringLiteral("--utf8")}, Utf8(kShortCsv)},
        {"utf8 bom",
         QStringLiteral("--csv"),
         {QStringLiteral("--utf8"), QStringLiteral("--bom")},
         kBom + Utf8(kShortCsv)},
        {"quote", QStringLiteral("--csv"), {QStringLiteral("--quote")}, quoted},
        {"quote utf8 bom",
         QStringLiteral("--csv"),
         {QStringLiteral("--quote"), QStringLiteral("--bom"), QStringLiteral("--utf8")},
         kBom + Utf8(quoted)},
        {"report utf8", QStringLiteral("--report"), {QStringLiteral("--utf8")}, Utf8(report)},
        {"report utf8 bom",
         QStringLiteral("--report"),
         {QStringLiteral("--utf8"), QStringLiteral("--bom")},
         kBom + Utf8(report)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh run for each case. BatchBytes also checks the status and the empty standard
        // streams of every case.
        EXPECT_EQ(BatchBytes(kShortQuery, c.output, c.options), c.expected);
    }
    // Makes sure the report really holds 8-bit accented text. Utf8(report) then differs from
    // report, and the UTF-8 cases test an actual conversion.
    EXPECT_NE(report.find("L\xe9vy;Bl\xe9"), std::string::npos);
}

TEST_F(BatchModeTest, StandardOutputGetsTheFileBytes)
{
    for (const QString& output :
         {QStringLiteral("--csv"), QStringLiteral("--report"), QStringLiteral("--report-rtf")}) {
        SCOPED_TRACE(output.toStdString());
        for (const QStringList& options :
             {QStringList{}, QStringList{QStringLiteral("--utf8"), QStringLiteral("--bom")}}) {
            // --report-rtf refuses --utf8 (see the argument test), so the RTF is only checked
            // without options.
            if (output == QStringLiteral("--report-rtf") && !options.isEmpty())
                continue;
            // The bytes written to a file are the reference. The same run with "-" must put
            // exactly these bytes on standard output, and nothing on standard error.
            const std::string file = BatchBytes(kShortQuery, output, options);
            const ProcessResult run = RunProgram(
                QStringList{QStringLiteral("--query"), kShortQuery, output, QStringLiteral("-")} + options);
            EXPECT_EQ(run.status, 0) << run.err.toStdString();
            EXPECT_EQ(run.err, QString());
            EXPECT_EQ(run.out, file);
        }
    }
}

TEST_F(BatchModeTest, SettingsFolderQueryFileAndDatabaseOption)
{
    // A settings file in another folder, found through --ini-folder, naming a
    // second database; the one of the install folder is then not read.
    auto other = FirebirdTestDb::Embedded("CREATE TABLE ELEVE (ID INTEGER, NOM VARCHAR(30));"
                                          "INSERT INTO ELEVE VALUES (7, 'Autre');");
    QTemporaryDir iniFolder;
    // No BaseServer line: the path is opened through the embedded engine, like the test database.
    WriteTestFile(iniFolder.filePath(QStringLiteral("Mirvane.ini")),
                  "[General]\r\nBaseName=" + other->DatabaseString() + "\r\nUserName=SYSDBA\r\n");
    // The query file: CR LF and lone CR line ends, a blank line.
    const QString queryFile = Out(QStringLiteral("requete.sql"));
    // The query file mixes a CR LF end, a line of only blanks, a lone CR and a final CR LF.
    // Reading it must give the same query as kShortQuery's columns in ID order.
    WriteTestFile(queryFile, "select ID, NOM\r\n  \t\r\nfrom ELEVE\rorder by ID\r\n");

    // In the "ini folder and database" case, --database points back at the test database although
    // the settings file names the other one, and Dupont is expected. --database therefore wins
    // over the settings file. The case also uses the "--option=value" form.
    const struct
    {
        const char* name;
        QStringList arguments;
        std::string expected;
    } cases[] = {
        {"install folder",
         {QStringLiteral("--query-file"), queryFile},
         "ID;NOM\r\n1;Dupont\r\n2;L\xe9vy;Bl\xe9\r\n3;\r\n"},
        {"ini folder",
         {QStringLiteral("--ini-folder"), iniFolder.path(), QStringLiteral("--query-file"), queryFile},
         "ID;NOM\r\n7;Autre\r\n"},
        {"database",
         {QStringLiteral("--database"), QString::fromStdString(other->DatabaseString()),
          QStringLiteral("--query-file"), queryFile},
         "ID;NOM\r\n7;Autre\r\n"},
        {"ini folder and database",
         {QStringLiteral("--ini-folder=") + iniFolder.path(),
          QStringLiteral("--database=") + QString::fromStdString(m_db->DatabaseString()),
          QStringLiteral("--query=") + QStringLiteral("select ID, NOM from ELEVE where ID = 1")},
         "ID;NOM\r\n1;Dupont\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult run =
            RunProgram(c.arguments + QStringList{QStringLiteral("--csv"), QStringLiteral("-")});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, c.expected);
    }
}

// BatchQueryText drops blank lines and puts one space before each remaining line. "select *\n
// where x = 1" gives " select *" plus a space and the three leading blanks, " select *    where x
// = 1". A query of only blanks gives an empty text.
TEST_F(BatchModeTest, QueryTextIsBuiltAsTheMainWindowBuildsIt)
{
    const struct
    {
        const char* name;
        std::string bytes;
        AnsiString query;
    } cases[] = {
        {"blank line dropped", "select *\n  \nfrom T", " select * from T"},
        {"CR LF and a last line end", "select *\r\nfrom T\r\n", " select * from T"},
        {"lone CR", "select *\rfrom T", " select * from T"},
        {"leading blanks kept", "select *\n   where x = 1", " select *    where x = 1"},
        {"8-bit text kept", "select 'L\xe9vy'", " select 'L\xe9vy'"},
        {"empty", "", ""},
        {"only blanks", "\n \t\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Out(QStringLiteral("q.sql"));
        WriteTestFile(file, c.bytes);
        BatchOptions fromFile;
        fromFile.queryFile = file;
        EXPECT_EQ(BatchQueryText(fromFile), c.query);
        BatchOptions fromText;
        // The same bytes given as --query text, after conversion from 8-bit, must build the same
        // query as when they are read from a file.
        fromText.queryText = AnsiToQString(c.bytes);
        EXPECT_EQ(BatchQueryText(fromText), c.query);
    }
}

TEST_F(BatchModeTest, ArgumentsAreReadOrRefusedWithAReason)
{
    const QString q = QStringLiteral("--query"), t = QStringLiteral("select 1 from RDB$DATABASE");
    const QString csv = QStringLiteral("--csv"), f = QStringLiteral("out.csv");
    const struct
    {
        const char* name;
        QStringList arguments;
        // An empty query given as text passes the parser; only its absence is refused here.
        const char* error; // UTF-8; empty when the arguments are sound
    } cases[] = {
        {"query and csv", {q, t, csv, f}, ""},
        {"every option",
         {QStringLiteral("--ini-folder"), QStringLiteral("/etc"), QStringLiteral("--database"),
          QStringLiteral("b.fdb"), q, t, csv, f, QStringLiteral("--utf8"), QStringLiteral("--bom"),
          QStringLiteral("--quote")},
         ""},
        {"value after =", {QStringLiteral("--query=select 1"), QStringLiteral("--report=-")}, ""},
        {"empty query", {q, QString(), csv, f}, ""},
        {"no query", {csv, f}, "Requête manquante : --query-file FICHIER ou --query TEXTE"},
        {"two queries",
         {q, t, QStringLiteral("--query-file"), f, csv, f},
         "--query-file et --query ne vont pas ensemble"},
        {"no output",
         {q, t},
         "Sortie manquante : --csv, --report ou --report-rtf suivi d'un fichier (- pour la sortie standard)"},
        {"two outputs",
         {q, t, csv, f, QStringLiteral("--report"), f},
         "Une seule sortie à la fois : --csv, --report ou --report-rtf"},
        {"unknown option", {q, t, csv, f, QStringLiteral("--tab")}, "Option inconnue : --tab"},
        {"stray argument", {q, t, csv, f, QStringLiteral("x")}, "Argument inattendu : x"},
        {"repeated option", {q, t, q, t, csv, f}, "Option donnée deux fois : --query"},
        {"missing value", {q, t, csv}, "Valeur manquante après --csv"},
        {"empty file name", {q, t, csv, QString()}, "Valeur vide pour --csv"},
        {"flag with a value",
         {q, t, csv, f, QStringLiteral("--utf8=1")},
         "Cette option ne prend pas de valeur : --utf8"},
        {"bom without utf8", {q, t, csv, f, QStringLiteral("--bom")}, "--bom ne va qu'avec --utf8"},
        {"quote on a report",
         {q, t, QStringLiteral("--report"), f, QStringLiteral("--quote")},
         "--quote ne va qu'avec --csv"},
        {"utf8 on RTF",
         {q, t, QStringLiteral("--report-rtf"), f, QStringLiteral("--utf8")},
         "--utf8 ne va pas avec --report-rtf (le RTF est écrit en ASCII)"},
        {"timeout", {q, t, csv, f, QStringLiteral("--timeout"), QStringLiteral("90")}, ""},
        {"timeout not a number",
         {q, t, csv, f, QStringLiteral("--timeout=1.5")},
         "Délai incorrect (un nombre entier de secondes, de 1 à 604800) : 1.5"},
        {"timeout of zero",
         {q, t, csv, f, QStringLiteral("--timeout=0")},
         "Délai incorrect (un nombre entier de secondes, de 1 à 604800) : 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // None of these arguments asks for help, so each case shows the parser's own verdict on
        // the arguments.
        const BatchArguments parsed = ParseBatchArguments(c.arguments);
        EXPECT_FALSE(parsed.help);
        // The parser's error is 8-bit text; it is converted to UTF-8 to match the expected strings
        // of this file.
        EXPECT_EQ(AnsiToUtf8(parsed.error), std::string(c.error));
    }

    // Checks where each value lands. Flags not given stay false, and a timeout not given stays 0.
    const BatchOptions o =
        ParseBatchArguments({QStringLiteral("--ini-folder"), QStringLiteral("/etc"),
                             QStringLiteral("--database=b.fdb"), QStringLiteral("--query-file"),
                             QStringLiteral("q.sql"), QStringLiteral("--report-rtf"), QStringLiteral("-")})
            .options;
    EXPECT_EQ(o.iniFolder, QStringLiteral("/etc"));
    EXPECT_EQ(o.database, QStringLiteral("b.fdb"));
    EXPECT_EQ(o.queryFile, QStringLiteral("q.sql"));
    EXPECT_FALSE(o.queryText);
    EXPECT_EQ(o.outputKind, BatchOutputKind::ReportRtf);
    EXPECT_EQ(o.output, QStringLiteral("-"));
    EXPECT_FALSE(o.utf8 || o.bom || o.quote);
    EXPECT_EQ(o.timeoutSeconds, 0);
    EXPECT_EQ(ParseBatchArguments({q, t, csv, f, QStringLiteral("--timeout"), QStringLiteral("90")})
                  .options.timeoutSeconds,
              90);
    // Help wins over everything else.
    EXPECT_TRUE(ParseBatchArguments({QStringLiteral("--tab"), QStringLiteral("-h")}).help);
}

TEST_F(BatchModeTest, HelpListsTheOptionsAndBadArgumentsEndWithStatusTwo)
{
    // Help is a success: status 0, its text on standard output, nothing on standard error.
    const ProcessResult help = RunProgram({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, QString());
    const QString text = QString::fromUtf8(help.out.c_str());
    // "--query " and "--report " carry a trailing space, so they cannot be matched inside
    // "--query-file" or "--report-rtf".
    for (const char* option : {"--ini-folder", "--database", "--query-file", "--query ", "--csv", "--report ",
                               "--report-rtf", "--utf8", "--bom", "--quote", "--help"})
        EXPECT_TRUE(text.contains(QLatin1String(option))) << option;

    const ProcessResult bad = RunProgram({QStringLiteral("--query"), QStringLiteral("select 1")});
    // Bad arguments end with status 2, kept apart from the status 1 of a run that fails. The
    // message starts with the reason and points to --help.
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.err.startsWith(QStringLiteral("Sortie manquante"))) << bad.err.toStdString();
    EXPECT_TRUE(bad.err.contains(QStringLiteral("--help")));
    EXPECT_EQ(bad.out, "");
}

TEST_F(BatchModeTest, EveryFailureEndsWithStatusOneItsMessageAndNoFile)
{
    const QString target = Out(QStringLiteral("sortie.csv"));
    // A folder with no settings file in it. The registry is pointed at it for the first case only.
    QTemporaryDir emptyInstall; // for a settings file that is nowhere
    const QString missingIni = emptyInstall.filePath(QStringLiteral("Mirvane.ini"));
    const QString refusedIni = Out(QStringLiteral("refus/Mirvane.ini"));
    // The folder holds only the settings file of the refused connection. The folder itself is not
    // a file, so it never shows in OutFiles.
    QDir().mkpath(Out(QStringLiteral("refus")));
    // A server that refuses the connection: nothing listens on port 1.
    WriteTestFile(refusedIni,
                  "[General]\r\nBaseName=/base/data.fdb\r\nBaseServer=localhost/1\r\nUserName=SYSDBA\r\n");

    const struct
    {
        const char* name;
        QStringList arguments;
        QString message; // the start of standard error
        QString alsoHolds;
        bool useEmptyInstall = false;
    } cases[] = {
        {"settings file missing",
         {QStringLiteral("--query"), QStringLiteral("select 1 from RDB$DATABASE"), QStringLiteral("--csv"),
          target},
         QStringLiteral("le fichier ") + missingIni + QStringLiteral(" n'existe pas.\n"),
         {},
         true},
        {"connection refused",
         {QStringLiteral("--ini-folder"), Out(QStringLiteral("refus")), QStringLiteral("--query"),
          QStringLiteral("select 1 from RDB$DATABASE"), QStringLiteral("--csv"), target},
         QStringLiteral("Unable to complete network request to host \"localhost\""),
         {}},
        {"SQL rejected",
         {QStringLiteral("--query"), QStringLiteral("select * from TABLE_ABSENTE"), QStringLiteral("--csv"),
          target},
         QStringLiteral("Dynamic SQL Error"),
         QStringLiteral("TABLE_ABSENTE")},
        {"character outside the code page",
         {QStringLiteral("--query"), QString::fromUtf8("select '\u4e2d' from RDB$DATABASE"),
          QStringLiteral("--csv"), target},
         QString::fromUtf8(
             "La requête contient le caractère U+4E2D (ligne 1, colonne 9), absent de la page de "
             "code Windows-1252"),
         {}},
        {"query file missing",
         {QStringLiteral("--query-file"), Out(QStringLiteral("absente.sql")), QStringLiteral("--csv"),
          target},
         QStringLiteral("Impossible d'ouvrir le fichier \"") + Out(QStringLiteral("absente.sql")) +
             QStringLiteral("\". "),
         {}},
        {"CSV in a missing folder",
         {QStringLiteral("--query"), kShortQuery, QStringLiteral("--csv"),
          Out(QStringLiteral("non/sortie.csv"))},
         QStringLiteral("Impossible de créer le fichier \"") + Out(QStringLiteral("non/sortie.csv")) +
             QStringLiteral("\". "),
         {}},
        {"report onto a folder",
         {QStringLiteral("--query"), kShortQuery, QStringLiteral("--report"), m_out.path()},
         QStringLiteral("Impossible de créer le fichier \"") + m_out.path() + QStringLiteral("\". "),
         {}},
        {"RTF in a missing folder",
         {QStringLiteral("--query"), kShortQuery, QStringLiteral("--report-rtf"),
          Out(QStringLiteral("non/r.rtf"))},
         QStringLiteral("Impossible de créer le fichier \"") + Out(QStringLiteral("non/r.rtf")) +
             QStringLiteral("\". "),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The registry names the empty install folder just for this run and is set back right
        // after. Later cases then find the test's settings again.
        if (c.useEmptyInstall) {
            TRegistry registry(RegistryRoot::CurrentUser);
            ASSERT_TRUE(registry.OpenKey("\\software\\Mirvane", true));
            registry.WriteString("InstallPath", emptyInstall.path().toStdString());
        }
        const ProcessResult run = RunProgram(c.arguments);
        if (c.useEmptyInstall) {
            TRegistry registry(RegistryRoot::CurrentUser);
            ASSERT_TRUE(registry.OpenKey("\\software\\Mirvane", true));
            registry.WriteString("InstallPath", InstallFolder());
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.startsWith(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.alsoHolds)) << run.err.toStdString();
        EXPECT_EQ(run.out, "");
        // After each failure, no file at all in the output folder: neither the target nor a
        // temporary file.
        EXPECT_EQ(OutFiles(), QStringList{}) << OutFiles().join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(BatchModeTest, AFullDiskFailsTheWriteAndLeavesTheTargetAsItWas)
{
    // Standard output on a device that is always full.
    for (const QString& output :
         {QStringLiteral("--csv"), QStringLiteral("--report"), QStringLiteral("--report-rtf")}) {
        SCOPED_TRACE(output.toStdString());
        const ProcessResult run =
            RunProgram({QStringLiteral("--query"), kShortQuery, output, QStringLiteral("-")},
                       [](QProcess& p) { p.setStandardOutputFile(QStringLiteral("/dev/full")); });
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, QStringLiteral("Erreur d'écriture dans le flux.\n"));
    }

    // Files: a file size limit makes the disk refuse bytes like a full one.
    // The engine's own mapped files need about a megabyte below the limit;
    // the answer is far beyond it.
    const QString target = Out(QStringLiteral("ancien.txt"));
    // Each row holds a 30000-character value, so the answer goes well past the 4 MiB file limit
    // set below.
    const QString bigQuery = QStringLiteral("select LPAD('', 30000, 'abc') from RDB$TYPES");
    const struct
    {
        QString output;
        QString message;
    } cases[] = {
        {QStringLiteral("--csv"), QStringLiteral("Erreur d'écriture dans le flux.\n")},
        {QStringLiteral("--report"), QStringLiteral("Erreur d'écriture dans le flux.\n")},
        {QStringLiteral("--report-rtf"), QStringLiteral("Erreur à l'enregistrement du flux.\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        // The target holds old content before each run, so the test can show the failure leaves it
        // as it was.
        WriteTestFile(target, "ancien\r\n");
        const ProcessResult run =
            RunProgram({QStringLiteral("--query"), bigQuery, c.output, target}, [](QProcess& p) {
                // Runs in the child before the program starts. Ignoring SIGXFSZ makes a write past
                // the limit fail with an error instead of killing the process.
                p.setChildProcessModifier([] {
                    std::signal(SIGXFSZ, SIG_IGN);
                    rlimit small{};
                    getrlimit(RLIMIT_FSIZE, &small);
                    // Only the soft limit is lowered; the hard limit keeps the value getrlimit
                    // read.
                    small.rlim_cur = 4 * 1024 * 1024;
                    setrlimit(RLIMIT_FSIZE, &small);
                });
            });
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.message);
        // The target keeps its old bytes and no other file is left, so the answer was never
        // written over the target itself.
        EXPECT_EQ(ReadTestFile(target), "ancien\r\n");
        EXPECT_EQ(OutFiles(), QStringList{QStringLiteral("ancien.txt")});
    }
}

// Runs the program with a terminal for its standard streams and returns what
// the terminal received; the program must end with status 0.
static std::string RunOnTerminalAt(const QString& program, const QStringList& arguments)
{
    // Everything the child needs is made before the fork.
    std::vector<std::string> texts = {QFile::encodeName(program).toStdString()};
    // Argument strings and argv are built before forkpty. Between fork and exec the child only
    // calls execv and _exit.
    for (const QString& argument : arguments)
        texts.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    int master = -1;
    // forkpty gives the child a new terminal as its standard input, output and error. The parent
    // reads everything the child prints through master.
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0) {
        ADD_FAILURE() << "forkpty";
        return {};
    }
    if (child == 0) {
        // execv does not search PATH, so the program path must be complete. Status 127 tells that
        // the start itself failed.
        execv(argv[0], argv.data());
        _exit(127);
    }
    std::string seen;
    char buffer[4096];
    // Reads until the terminal has no writer left. On Linux that read returns an error, which ends
    // the loop like end of file.
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
        seen.append(buffer, static_cast<size_t>(n));
    int status = 0;
    // Waits for the child before closing master, so the exit status below is the child's own.
    waitpid(child, &status, 0);
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
    return seen;
}

TEST_F(BatchModeTest, ProgressLineOnlyForLongAnswersOnATerminal)
{
    BatchOptions options;
    options.queryText = kLongQuery;
    // Only the output path is set. The output kind is left as the options' default, and the short
    // answer below is compared with kShortCsv.
    options.output = Out(QStringLiteral("long.csv"));
    for (const bool terminal : {false, true}) {
        std::ostringstream err;
        // RunBatch runs in the test process. Its third argument says whether standard error is a
        // terminal, so both cases are tested without a pseudo-terminal.
        EXPECT_EQ(RunBatch(options, err, terminal), 0) << err.str();
        if (terminal) {
            // On a terminal, the reading count reaches 12000 and the last line is the final count
            // of written rows, 12000 / 12000, ended by a line break.
            EXPECT_NE(err.str().find("Enregistrements lus : 12000"), std::string::npos) << err.str();
            EXPECT_TRUE(err.str().ends_with("Enregistrements écrits : 12000 / 12000\n")) << err.str();
        } else {
            EXPECT_EQ(err.str(), "");
        }
    }
    // A short answer stays silent even on a terminal.
    options.queryText = kShortQuery;
    std::ostringstream err;
    EXPECT_EQ(RunBatch(options, err, true), 0);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(ReadTestFile(options.output), kShortCsv);

    // The program itself: silent on a pipe (see the other tests), the line
    // on a terminal, but not over an answer written to that same terminal.
    EXPECT_NE(RunOnTerminalAt(s_program, {QStringLiteral("--query"), kLongQuery, QStringLiteral("--csv"),
                                          Out(QStringLiteral("pty.csv"))})
                  .find("Enregistrements écrits : 12000 / 12000"),
              std::string::npos);
    // The answer itself goes to the terminal here. Its header shows up, but no progress line is
    // mixed into it.
    const std::string onTerminal = RunOnTerminalAt(
        s_program, {QStringLiteral("--query"), kLongQuery, QStringLiteral("--csv"), QStringLiteral("-")});
    EXPECT_NE(onTerminal.find("RDB$TYPE"), std::string::npos);
    EXPECT_EQ(onTerminal.find("Enregistrements"), std::string::npos);
}

TEST_F(BatchModeTest, SettingsMessagesGoToStandardErrorAndTheRunGoesOn)
{
    // A registry store that cannot be written: the settings component tells
    // the operator and carries on, as in the window program.
    QTemporaryDir config;
    // A folder stands where the registry store's file would be written, so writing to the store
    // fails.
    ASSERT_TRUE(QDir().mkpath(config.filePath(QStringLiteral("Mirvane/HKEY_CURRENT_USER.reg"))));
    const QString target = Out(QStringLiteral("sortie.csv"));
    // --ini-folder names the install folder directly, so the settings file is found even though
    // the registry write fails.
    const ProcessResult run =
        RunProgram({QStringLiteral("--ini-folder"), InstallFolder().c_str(), QStringLiteral("--query"),
                    kShortQuery, QStringLiteral("--csv"), target},
                   [&config](QProcess& process) {
                       // Starts from the environment already set by RunProgram, so LC_ALL stays
                       // French when XDG_CONFIG_HOME is added.
                       QProcessEnvironment environment = process.processEnvironment();
                       environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
                       process.setProcessEnvironment(environment);
                   });
    // The registry message comes first on standard error, yet the run ends with status 0 and the
    // CSV is complete.
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.err.startsWith(
        QStringLiteral("Impossible d'écrire la valeur du chemin d'installation dans la base de registre\n")))
        << run.err.toStdString();
    EXPECT_EQ(ReadTestFile(target), kShortCsv);
}

TEST_F(BatchModeTest, SigintAndSigtermCancelTheQueryAndLeaveTheTargetUntouched)
{
    m_db->Run(kCountingProcedure);
    const QString target = Out(QStringLiteral("ancien.txt"));
    // An answer far too long to end during the test, so the signal always comes while the query is
    // still running.
    const QString endless = QStringLiteral("select I, 'ligne ' || I from COUNTING(2000000000)");
    const struct
    {
        const char* name;
        QString output;
        int signal;
        int status;
        bool midFetch; // the temporary file is being written when the signal comes
    } cases[] = {
        {"CSV, SIGINT", QStringLiteral("--csv"), SIGINT, 130, true},
        {"CSV, SIGTERM", QStringLiteral("--csv"), SIGTERM, 143, true},
        {"report, SIGINT", QStringLiteral("--report"), SIGINT, 130, false},
        {"RTF, SIGTERM", QStringLiteral("--report-rtf"), SIGTERM, 143, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTestFile(target, "ancien\r\n");
        // A report reads the whole answer before it writes: the signal comes
        // during that reading.
        const ProcessResult run =
            RunAndSignal({QStringLiteral("--query"), endless, c.output, target}, c.signal,
                         c.midFetch ? NewFileIn(m_out.path(), {QStringLiteral("ancien.txt")}) : After(1500));
        // The status is 128 plus the signal number: 130 for SIGINT (2), 143 for SIGTERM (15).
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        EXPECT_EQ(run.err, QStringLiteral("Requête annulée.\n"));
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(ReadTestFile(target), "ancien\r\n");
        // After a cancel, the old target stays and no temporary file remains beside it.
        EXPECT_EQ(OutFiles(), QStringList{QStringLiteral("ancien.txt")});
    }

    // On standard output the lines written so far stay written; the run
    // still ends as cancelled.
    const ProcessResult piped =
        RunAndSignal({QStringLiteral("--query"), endless, QStringLiteral("--csv"), QStringLiteral("-")},
                     SIGINT, After(1500));
    EXPECT_EQ(piped.status, 130) << piped.err.toStdString();
    EXPECT_EQ(piped.err, QStringLiteral("Requête annulée.\n"));
    // The CSV header and the first row reached the pipe before the cancel. The second column is
    // named CONCATENATION, as the engine names an unnamed "||" expression.
    EXPECT_TRUE(piped.out.starts_with("I;CONCATENATION\r\n1;ligne 1\r\n")) << piped.out.substr(0, 80);
}

TEST_F(BatchModeTest, TimeoutBoundsTheWholeRun)
{
    m_db->Run(kCountingProcedure);
    const QString target = Out(QStringLiteral("ancien.txt"));
    WriteTestFile(target, "ancien\r\n");
    const ProcessResult run =
        RunProgram({QStringLiteral("--query"), QStringLiteral("select I from COUNTING(2000000000)"),
                    QStringLiteral("--csv"), target, QStringLiteral("--timeout"), QStringLiteral("2")});
    EXPECT_EQ(run.status, 1);
    // The message gives the bound in seconds and says the query was cancelled. The status is 1,
    // not a signal status.
    EXPECT_EQ(run.err, QStringLiteral("Délai dépassé (2 s) : requête annulée.\n"));
    EXPECT_EQ(ReadTestFile(target), "ancien\r\n");
    EXPECT_EQ(OutFiles(), QStringList{QStringLiteral("ancien.txt")});

    // A run that ends within its bound is not touched by it.
    EXPECT_EQ(BatchBytes(kShortQuery, QStringLiteral("--csv"), {QStringLiteral("--timeout=60")}), kShortCsv);
}

// The report file's bytes made a piece at a time are those of the whole text
// converted at once, wherever the pieces are cut (a CR LF pair split
// included): every line break as CR LF, one after the last line, 8-bit or
// UTF-8 text.
TEST(ReportFileBytesTest, PiecesGiveTheBytesOfTheWholeText)
{
    // Holds every kind of line end: CR LF, a lone CR, LF then CR LF, two CRs in a row, and a CR at
    // the very end. There are also 8-bit bytes and quotes.
    const std::string text = "  A;\"B\"\n ===\n\xe9t\xe9\r\nligne 2\rfin\x80\x81\x9f\n\r\n\r\rx\r";
    for (const bool utf8 : {false, true}) {
        SCOPED_TRACE(utf8);
        // The whole text goes through PlainTextFromAnsi, then each line feed becomes CR LF with
        // one more at the end. This gives the reference the pieces must reproduce.
        QString whole = PlainTextFromAnsi(text);
        whole.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        whole += QLatin1String("\r\n");
        // With UTF-8, the reference starts with the mark bytes, as ReportFileBytes is built with
        // both of its flags set.
        const std::string expected =
            utf8 ? std::string(kBom) + whole.toUtf8().toStdString() : QStringToAnsi(whole);
        // Every cut from 0 to the full length, both ends included, so one piece may be empty and
        // any CR LF pair gets split once.
        for (size_t cut = 0; cut <= text.size(); ++cut) {
            // A fresh converter for each cut, since its state carries from one Append to the next.
            // The bytes are only complete after Finish.
            ReportFileBytes bytes(utf8, utf8);
            std::string out = bytes.Start();
            bytes.Append(out, std::string_view(text).substr(0, cut));
            bytes.Append(out, std::string_view(text).substr(cut));
            bytes.Finish(out);
            EXPECT_EQ(out, expected) << cut;
        }
    }
}

TEST_F(BatchModeTest, AccentedSettingsDatabaseAndOutputFoldersThroughTheEmbeddedEngine)
{
    // Folders with accented names; the settings file names the database in
    // the suite's 8-bit text, as the suite writes it.
    QTemporaryDir base;
    const QString settingsFolder = base.filePath(QStringLiteral("réglages"));
    const QString databaseFolder = base.filePath(QStringLiteral("été"));
    const QString outputFolder = base.filePath(QStringLiteral("sortie à part"));
    for (const QString& folder : {settingsFolder, databaseFolder, outputFolder})
        ASSERT_TRUE(QDir().mkpath(folder));
    const QString database = databaseFolder + QStringLiteral("/élèves.gdb");
    // A copy of the test database under an accented name, opened through the embedded engine.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(m_db->FilePath()), database));
    // The settings file names the database in 8-bit text, as the program's settings files are
    // written.
    WriteTestFile(settingsFolder + QStringLiteral("/Mirvane.ini"),
                  "[General]\r\nBaseName=" + QStringToAnsi(database) + "\r\nUserName=SYSDBA\r\n");

    const QString csv = outputFolder + QStringLiteral("/réponse.csv");
    ProcessResult run = RunProgram({QStringLiteral("--ini-folder"), settingsFolder, QStringLiteral("--query"),
                                    kShortQuery, QStringLiteral("--csv"), csv});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(ReadTestFile(csv), kShortCsv);

    // The same database through --database, into a report and an RTF.
    for (const QString& output : {QStringLiteral("--report"), QStringLiteral("--report-rtf")}) {
        // The target name holds an accented letter and ends with the option's own text, such as
        // "rapport é--report".
        const QString target = outputFolder + QStringLiteral("/rapport é") + output;
        run = RunProgram(
            {QStringLiteral("--database"), database, QStringLiteral("--query"), kShortQuery, output, target});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_NE(ReadTestFile(target).find("Dupont"), std::string::npos);
    }

    // Messages name the files as the operator reads them.
    const QString missingFolder = outputFolder + QStringLiteral("/absent-é");
    run = RunProgram({QStringLiteral("--ini-folder"), settingsFolder, QStringLiteral("--query"), kShortQuery,
                      QStringLiteral("--csv"), missingFolder + QStringLiteral("/x.csv")});
    EXPECT_EQ(run.status, 1);
    // The message gives the missing path exactly as it was given, accented letter included.
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("Impossible de créer le fichier \"") + missingFolder +
                                   QStringLiteral("/x.csv\". ")))
        << run.err.toStdString();
    const QString missingDatabase = databaseFolder + QStringLiteral("/absente-é.gdb");
    run = RunProgram({QStringLiteral("--database"), missingDatabase, QStringLiteral("--query"), kShortQuery,
                      QStringLiteral("--csv"), QStringLiteral("-")});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(missingDatabase)) << run.err.toStdString();
    // "Ã" would appear if UTF-8 bytes of the accented name had been read as 8-bit text. Its
    // absence shows the name reached the message undamaged.
    EXPECT_FALSE(run.err.contains(QStringLiteral("Ã"))) << run.err.toStdString();

    // A name the 8-bit text cannot hold is refused, never turned into another name.
    run = RunProgram({QStringLiteral("--query"), kShortQuery, QStringLiteral("--csv"),
                      outputFolder + QStringLiteral("/Łódź.csv")});
    // Status 2: the name is refused among the arguments, before any connection or file.
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(
        run.err.startsWith(QStringLiteral("Caractère hors du jeu de caractères Windows-1252 dans --csv")))
        << run.err.toStdString();
}

TEST_F(BatchModeTest, IniFolderWithoutSettingsFileStopsTheRun)
{
    // The install folder holds a Mirvane.ini; a folder given without one must
    // not fall back on it.
    QTemporaryDir empty;
    // --ini-folder names an empty folder while the install folder still holds a settings file.
    const ProcessResult run =
        RunProgram({QStringLiteral("--ini-folder"), empty.path(), QStringLiteral("--query"), kShortQuery,
                    QStringLiteral("--csv"), QStringLiteral("-")});
    EXPECT_EQ(run.status, 1);
    // The message names the settings file in the folder given, proving the install folder was not
    // used instead.
    EXPECT_EQ(run.err,
              QStringLiteral("le fichier ") + empty.path() + QStringLiteral("/Mirvane.ini n'existe pas.\n"));
    EXPECT_EQ(run.out, "");
}

TEST_F(BatchModeTest, EveryOutputGoesThroughALinkIntoAPipeOrADeviceAndNeverOntoAFolder)
{
    for (const QString& option :
         {QStringLiteral("--csv"), QStringLiteral("--report"), QStringLiteral("--report-rtf")}) {
        SCOPED_TRACE(option.toStdString());
        // A link: the file it names gets the answer, the link stays.
        const QString real = Out(QStringLiteral("vrai.out"));
        const QString link = Out(QStringLiteral("lien.out"));
        WriteTestFile(real, "stale");
        // The link points at a file holding "stale"; the answer must replace that content through
        // the link.
        ASSERT_TRUE(QFile::link(real, link));
        ProcessResult run = RunProgram({QStringLiteral("--query"), kShortQuery, option, link});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_NE(ReadTestFile(real).find("Dupont"), std::string::npos) << ReadTestFile(real);

        // A named pipe with a reader: the bytes arrive, the pipe stays.
        const QString fifo = Out(QStringLiteral("tube"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        std::string piped;
        // The reader opens the pipe before the program runs. Opening a pipe for writing waits for
        // a reader, so the program would otherwise never get past it.
        std::thread reader([&piped, path = QFile::encodeName(fifo).toStdString()] {
            const int fd = ::open(path.c_str(), O_RDONLY);
            char buffer[4096];
            for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                piped.append(buffer, static_cast<size_t>(n));
            if (fd >= 0)
                ::close(fd);
        });
        run = RunProgram({QStringLiteral("--query"), kShortQuery, option, fifo});
        // Joined after the run: the reader ends at end of file, when the program closes its end of
        // the pipe.
        reader.join();
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        // The bytes from the pipe must equal those written through the link by the same query and
        // option just before.
        EXPECT_EQ(piped, ReadTestFile(real));
        struct stat info
        {
        };
        ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));

        // A device node of the null device, made here: written into, kept.
        const QString device = Out(QStringLiteral("nul"));
        // Making a device node needs root, so this part only runs as root.
        if (::geteuid() == 0) {
            ASSERT_EQ(::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
            run = RunProgram({QStringLiteral("--query"), kShortQuery, option, device});
            EXPECT_EQ(run.status, 0) << run.err.toStdString();
            ASSERT_EQ(::lstat(QFile::encodeName(device).constData(), &info), 0);
            EXPECT_TRUE(S_ISCHR(info.st_mode));
            // Same kind of node and same device numbers afterward, so the program wrote into the
            // node rather than replacing it with a file.
            EXPECT_EQ(info.st_rdev, makedev(1, 3));
        }

        // A folder: the creation message.
        const QString folder = Out(QStringLiteral("dossier"));
        ASSERT_TRUE(QDir().mkpath(folder));
        run = RunProgram({QStringLiteral("--query"), kShortQuery, option, folder});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("Impossible de créer le fichier \"") + folder +
                                       QStringLiteral("\". ")))
            << run.err.toStdString();
        EXPECT_TRUE(QFileInfo(folder).isDir());

        // The device node was not made when not root; removing a missing name just fails. The
        // folder must be empty again for the next option.
        for (const QString& name : {real, link, fifo, device})
            QFile::remove(name);
        QDir(folder).removeRecursively();
        EXPECT_EQ(OutFiles(), QStringList{});
    }
}

TEST_F(BatchModeTest, NulInTheQueryIsRefusedBeforeTheServer)
{
    const QString queryFile = Out(QStringLiteral("nul.sql"));
    // The explicit length keeps the bytes after the embedded NUL; a std::string built from the
    // pointer alone would stop at it.
    WriteTestFile(queryFile, std::string("select ID from ELEVE\0 where 1 = 0", 34));
    const ProcessResult run = RunProgram(
        {QStringLiteral("--query-file"), queryFile, QStringLiteral("--csv"), Out(QStringLiteral("x.csv"))});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              QStringLiteral(
                  "La requête contient un caractère nul (code 0) : elle n'est pas envoyée au serveur.\n"));
    // Only the query file remains: x.csv was never created, since the query was refused before any
    // output.
    EXPECT_EQ(OutFiles(), QStringList{QStringLiteral("nul.sql")});
}

TEST_F(BatchModeTest, FileSizeLimitGivesTheWriteErrorNotADeathBySignal)
{
    // The limit is set in the child without ignoring SIGXFSZ: the program
    // must ignore it itself.
    const QString target = Out(QStringLiteral("grand.csv"));
    const ProcessResult run =
        RunProgram({QStringLiteral("--query"), QStringLiteral("select LPAD('', 30000, 'abc') from RDB$TYPES"),
                    QStringLiteral("--csv"), target},
                   [](QProcess& p) {
                       // Unlike the full-disk test, SIGXFSZ is not ignored here. If the program
                       // did not ignore it, Collect would report -1 for a death by signal.
                       p.setChildProcessModifier([] {
                           rlimit small{};
                           getrlimit(RLIMIT_FSIZE, &small);
                           small.rlim_cur = 4 * 1024 * 1024;
                           setrlimit(RLIMIT_FSIZE, &small);
                       });
                   });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, QStringLiteral("Erreur d'écriture dans le flux.\n"));
    // The target is gone too: no partly written file is left after the failed write.
    EXPECT_EQ(OutFiles(), QStringList{});
}

TEST_F(BatchModeTest, SystemErrorTextsInTheOperatorsLanguage)
{
    // A French locale compiled into a temporary folder (the machine's own
    // locales are left alone); the C library's French messages are those of
    // the system.
    if (!QFile::exists(QStringLiteral("/usr/share/locale/fr/LC_MESSAGES/libc.mo")))
        GTEST_SKIP() << "no French messages of the C library on this system";
    QTemporaryDir locales;
    QProcess localedef;
    // Compiles fr_FR.UTF-8 into the temporary folder, so the machine's own locales are neither
    // needed nor changed.
    localedef.start(QStringLiteral("localedef"),
                    {QStringLiteral("-i"), QStringLiteral("fr_FR"), QStringLiteral("-f"),
                     QStringLiteral("UTF-8"), locales.filePath(QStringLiteral("fr_FR.UTF-8"))});
    if (!localedef.waitForFinished(120000) || localedef.exitCode() != 0)
        GTEST_SKIP() << "localedef cannot make fr_FR.UTF-8 here";
    const ProcessResult run =
        RunProgram({QStringLiteral("--query-file"), Out(QStringLiteral("absente.sql")),
                    QStringLiteral("--csv"), QStringLiteral("-")},
                   [&locales](QProcess& process) {
                       QProcessEnvironment environment = process.processEnvironment();
                       // LOCPATH makes the C library look for locales in that folder, where the
                       // locale made above is found.
                       environment.insert(QStringLiteral("LOCPATH"), locales.path());
                       environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("fr_FR.UTF-8"));
                       process.setProcessEnvironment(environment);
                   });
    EXPECT_EQ(run.status, 1);
    // The missing query file's message ends with the C library's French text for a file that does
    // not exist.
    EXPECT_EQ(run.err.toStdString(),
              (QStringLiteral("Impossible d'ouvrir le fichier \"") + Out(QStringLiteral("absente.sql")) +
               QStringLiteral("\". Aucun fichier ou dossier de ce type.\n"))
                  .toStdString());
}
