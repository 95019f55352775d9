// Tests of the CSV export driven from the main window on an embedded
// database: the file byte for byte, the save dialog, the completion message,
// and the exports that must not report success.
#include "ProgramTestSupport.h"

#include "app/FormSelectSQLU.h"
#include "app/SelectSQL.h"
#include "data/TarnClientDataSet.h"
#include "support/ScriptedDialogs.h"
#include "tools/FonctionsUtiles.h"
#include "ui/FormShowMessage.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace program_test;

namespace {

// Row 1 puts ';' inside REMARQUE, row 3 a line feed, and row 12 is NULL after CODE. The expected
// file shows no quoting for either, empty fields for NULLs, CHAR(4) padding kept, decimal commas
// and dd/mm/yyyy dates.
const char* const kPupils =
    "CREATE TABLE ELEVE (CODE INTEGER, NOM VARCHAR(20), CLASSE CHAR(4), SOLDE NUMERIC(9,2), NE_LE DATE,"
    " TAUX DOUBLE PRECISION, REMARQUE BLOB SUB_TYPE TEXT);"
    "INSERT INTO ELEVE VALUES (1, 'Dupont', '6A', 12.50, '2014-03-12', 0.5, 'Allergie; arachides');"
    "INSERT INTO ELEVE VALUES (12, NULL, NULL, NULL, NULL, NULL, NULL);"
    "INSERT INTO ELEVE VALUES (3, 'L\xe9vy', '5C', -3.20, '2013-07-28', 0.25, 'ligne 1' || ASCII_CHAR(10) || "
    "'ligne 2');";

class CsvExportTest : public RunningProgramTest
{
protected:
    void SetUp() override
    {
        RunningProgramTest::SetUp();
        StartProgram(FirebirdTestDb::Embedded(kPupils));
    }

    // Types `query` and exports it to `file` (the save dialog's answer).
    void Export(const QString& query, const std::optional<QString>& file)
    {
        // The save dialog's answer is queued before the click, so the dialog that the click opens
        // takes it. std::nullopt stands for the operator cancelling.
        Form().Memo1->setPlainText(query);
        m_dialogs.saveAnswers.push_back(file);
        ClickAsOperator(Form().ButtonExportCSv);
    }
};

} // namespace

TEST_F(CsvExportTest, TheFileHoldsTheHeaderAndOneLinePerRecordEndingInCrLf)
{
    // The message is shared so the modal handler, which holds a copy, writes where the test reads.
    auto message = std::make_shared<AnsiString>();
    WhenModal([message](QWidget* modal) {
        if (auto* dialog = qobject_cast<TShowMessageForm*>(modal)) {
            *message = dialog->MessageText();
            dialog->BtnOK->click();
        }
    });
    // Stamps are taken before and after because the minute may turn during the export. The
    // proposed name must match one of the two.
    const AnsiString stampBefore = DateTimeStamp();
    Export(QStringLiteral("select * from ELEVE\norder by CODE"), Path(QStringLiteral("eleves.csv")));
    const AnsiString stampAfter = DateTimeStamp();

    // Rows come ordered 1, 3, 12. Row 3's embedded line feed stays a bare LF inside the record,
    // while records end in CRLF.
    EXPECT_EQ(ReadTestFile(Path(QStringLiteral("eleves.csv"))),
              "CODE;NOM;CLASSE;SOLDE;NE_LE;TAUX;REMARQUE\r\n"
              "1;Dupont;6A  ;12,5;12/03/2014;0,5;Allergie; arachides\r\n"
              "3;L\xe9vy;5C  ;-3,2;28/07/2013;0,25;ligne 1\nligne 2\r\n"
              "12;;;;;;\r\n");
    EXPECT_EQ(*message, Ansi("Exportation terminée"));

    ASSERT_EQ(m_dialogs.saveRequests.size(), 1u);
    const FileDialogRequest& request = m_dialogs.saveRequests[0];
    EXPECT_EQ(request.title, QStringLiteral("Créer un fichier au format *.csv"));
    EXPECT_EQ(request.filter, QStringLiteral("Fichier csv|*.csv"));
    EXPECT_EQ(request.defaultExt, QStringLiteral("*.csv"));
    // The proposed name ends in ".csv": a spreadsheet recognises the file.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^export-\\d{4}\\.\\d\\d\\.\\d\\d_\\d\\dH\\d\\d\\.csv$"))
                    .match(request.initialName)
                    .hasMatch())
        << request.initialName.toStdString();
    EXPECT_TRUE(request.initialName.toStdString() == "export-" + stampBefore + ".csv" ||
                request.initialName.toStdString() == "export-" + stampAfter + ".csv");

    // The result set stays open, after its last record.
    ASSERT_TRUE(Form().CDS->Active());
    EXPECT_TRUE(Form().CDS->Eof());
}

TEST_F(CsvExportTest, EdgeCasesOfTheFile)
{
    MessageRecorder recorder;
    const QString existing = Path(QStringLiteral("existant.csv"));
    // The old file is 1000 bytes, and every expected output is far shorter. So the check proves
    // the file was truncated, not written over in place.
    WriteTestFile(existing, std::string(1000, 'x'));
    struct Case
    {
        const char* name;
        QString query;
        QString file;
        std::string bytes;
        QString written; // empty: `file`
    };
    const Case cases[] = {
        {"no records",
         QStringLiteral("select CODE, NOM from ELEVE where CODE < 0"),
         Path(QStringLiteral("vide.csv")),
         "CODE;NOM\r\n",
         {}},
        {"one field",
         QStringLiteral("select CODE from ELEVE order by CODE"),
         Path(QStringLiteral("codes.csv")),
         "CODE\r\n1\r\n3\r\n12\r\n",
         {}},
        {"existing file replaced",
         QStringLiteral("select NOM from ELEVE where CODE = 1"),
         existing,
         "NOM\r\nDupont\r\n",
         {}},
        // What follows the last dot is no extension: the name gets ".csv".
        {"name with dots gets .csv", QStringLiteral("select CODE from ELEVE where CODE = 3"),
         Path(QStringLiteral("export-2026.12.07_14H05")), "CODE\r\n3\r\n",
         Path(QStringLiteral("export-2026.12.07_14H05.csv"))},
        {"typed without extension", QStringLiteral("select CODE from ELEVE where CODE = 1"),
         Path(QStringLiteral("sortie")), "CODE\r\n1\r\n", Path(QStringLiteral("sortie.csv"))},
        {"other extension", QStringLiteral("select CODE from ELEVE where CODE = 1"),
         Path(QStringLiteral("sortie.txt")), "CODE\r\n1\r\n", Path(QStringLiteral("sortie.txt.csv"))},
        {"extension in capitals kept",
         QStringLiteral("select CODE from ELEVE where CODE = 12"),
         Path(QStringLiteral("MAJ.CSV")),
         "CODE\r\n12\r\n",
         {}},
    };
    // Where `written` is set, the name typed lacked ".csv" as its last extension and the file gets
    // it appended. "MAJ.CSV" shows the check ignores case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared each time, so every case must produce exactly one completion message of its own.
        recorder.messages.clear();
        Export(c.query, c.file);
        const QString written = c.written.isEmpty() ? c.file : c.written;
        EXPECT_EQ(ReadTestFile(written), c.bytes);
        // When ".csv" was appended, the name as typed must not exist as well.
        if (written != c.file) {
            EXPECT_FALSE(QFileInfo::exists(c.file));
        }
        EXPECT_EQ(recorder.messages, std::vector<AnsiString>{Ansi("Exportation terminée")});
    }
}

TEST_F(CsvExportTest, CancellingWritesNothingAndSaysNothing)
{
    MessageRecorder recorder;
    Export(QStringLiteral("select CODE from ELEVE"), std::nullopt);
    EXPECT_EQ(m_dialogs.saveRequests.size(), 1u);
    EXPECT_TRUE(recorder.messages.empty());
    // Path of an empty name is the test folder itself, which must hold no CSV file.
    EXPECT_TRUE(QDir(Path(QString())).entryList({QStringLiteral("*.csv")}).isEmpty());
}

TEST_F(CsvExportTest, AFailedExportShowsAnErrorAndNoCompletionMessage)
{
    MessageRecorder recorder;
    // The folder does not exist. The error box adds the system's error text and a final period
    // after the quoted name.
    const QString noFolder = Path(QStringLiteral("absent/eleves.csv"));
    auto box = ExpectErrorBox();
    Export(QStringLiteral("select CODE from ELEVE"), noFolder);
    ASSERT_TRUE(box->shown);
    EXPECT_EQ(box->title, QStringLiteral("SelectSQL"));
    EXPECT_EQ(
        box->text,
        QStringLiteral("Impossible de créer le fichier \"%1\". No such file or directory.").arg(noFolder));
    EXPECT_TRUE(recorder.messages.empty());

    // A full disk: the file system refuses bytes past a small size.
    const QString full = Path(QStringLiteral("plein.csv"));
    box = ExpectErrorBox();
    m_dialogs.saveAnswers.push_back(full);
    {
        // Writes past 8 bytes fail while `limit` lives. "CODE\r\n" is 6 bytes and any record adds
        // at least 3, so the write fails by 9 bytes.
        FileSizeLimit limit(8);
        RunFromEventLoop([this] { Form().ButtonExportCSvClick(); });
    }
    ASSERT_TRUE(box->shown);
    EXPECT_EQ(box->text, QStringLiteral("Erreur d'écriture dans le flux."));
    EXPECT_TRUE(recorder.messages.empty());

    // Usable afterwards.
    Export(QStringLiteral("select CODE from ELEVE where CODE = 1"), full);
    EXPECT_EQ(ReadTestFile(full), "CODE\r\n1\r\n");
    EXPECT_EQ(recorder.messages, std::vector<AnsiString>{Ansi("Exportation terminée")});
}

TEST_F(CsvExportTest, LinesThatCannotBeBuiltGiveAnErrorAndNoFile)
{
    // The placeholder result set has no connection: it cannot be read.
    MessageRecorder recorder;
    const QString file = Path(QStringLiteral("rien.csv"));
    m_dialogs.saveAnswers.push_back(file);
    auto box = ExpectErrorBox();
    // No query has run since start-up, so the click exports the placeholder result set. The file
    // named in the dialog must never be created.
    RunFromEventLoop([this] { Form().ButtonExportCSvClick(); });
    ASSERT_TRUE(box->shown);
    EXPECT_TRUE(box->text.startsWith(QStringLiteral("Erreur à la lecture des données")))
        << box->text.toStdString();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(recorder.messages.empty());
}
