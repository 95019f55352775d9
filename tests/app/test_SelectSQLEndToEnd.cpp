// The whole program on an embedded database, driven as an operator: start-up,
// a query shown in the report and exported to CSV, the end of the run with the
// data module's settings written back, and the start-up error box.
#include "ProgramTestSupport.h"

#include "app/FormRichEditInfo.h"
#include "app/FormSelectSQLU.h"
#include "app/SelectSQL.h"
#include "data/UDBExpressConnection.h"
#include "settings/MirvaneIniU.h"
#include "support/ScriptedDialogs.h"
#include "ui/FormShowMessage.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace program_test;

namespace {

const char* const kCanteen =
    "CREATE TABLE REPAS (ID INTEGER, ELEVE VARCHAR(30), SERVICE CHAR(10), PRIX NUMERIC(6,2), JOUR DATE);"
    "INSERT INTO REPAS VALUES (1, 'Am\xe9lie Dupont', 'D\xe9jeuner', 3.85, '2026-12-07');"
    "INSERT INTO REPAS VALUES (2, 'No\xebl Lef\xe8vre', 'Go\xfbter', 1.20, NULL);";

class SelectSQLEndToEndTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        InitializeUnits();
    }

    ScriptedDialogs m_dialogs;
    ModalGuard m_guard;
};

} // namespace

TEST_F(SelectSQLEndToEndTest, AnOperatorSessionFromStartToEnd)
{
    auto db = FirebirdTestDb::Embedded(kCanteen);
    WriteSettings(db->DatabaseString());
    {
        TSelectSQLProgram program;
        // The program-wide objects, in place.
        ASSERT_NE(Settings, nullptr);
        EXPECT_EQ(Settings->ConnectString(), db->DatabaseString());
        EXPECT_EQ(DBExpressConnection, &program.DataModule());
        EXPECT_EQ(CurrentConnection, program.DataModule().Database);
        EXPECT_EQ(FormSelectSQL, &program.MainWindow());
        EXPECT_FALSE(program.DataModule().Database->Connected());

        TFormSelectSQL& form = program.MainWindow();
        form.show();
        EXPECT_EQ(form.LabelBase->text().toStdString(), db->DatabaseString());

        // The report of a typed query.
        form.Memo1->setPlainText(
            QStringLiteral("select ELEVE, SERVICE, PRIX, JOUR\n\nfrom REPAS\n  order by ID"));
        auto report = ReadReport();
        ClickAsOperator(form.ButtonSelect);
        EXPECT_TRUE(report->contains(QStringLiteral("Amélie Dupont")));
        EXPECT_TRUE(report->contains(QStringLiteral("Déjeuner")));
        EXPECT_TRUE(report->contains(QStringLiteral("3,85")));
        EXPECT_TRUE(report->contains(QStringLiteral("07/12/2026")));
        EXPECT_TRUE(report->contains(QStringLiteral("Noël Lefèvre")));
        EXPECT_TRUE(program.DataModule().Database->Connected());

        // The same query to a CSV file, confirmed in the message dialog.
        const QString csv = Path(QStringLiteral("repas.csv"));
        m_dialogs.saveAnswers.push_back(csv);
        auto message = std::make_shared<AnsiString>();
        WhenModal([message](QWidget* modal) {
            if (auto* dialog = qobject_cast<TShowMessageForm*>(modal)) {
                *message = dialog->MessageText();
                dialog->BtnOK->click();
            }
        });
        ClickAsOperator(form.ButtonExportCSv);
        EXPECT_EQ(*message, Ansi("Exportation terminée"));
        EXPECT_EQ(ReadTestFile(csv), "ELEVE;SERVICE;PRIX;JOUR\r\n"
                                     "Am\xe9lie Dupont;D\xe9jeuner  ;3,85;07/12/2026\r\n"
                                     "No\xebl Lef\xe8vre;Go\xfbter    ;1,2;\r\n");

        // A setting changed behind the program's back is written over when the
        // data module ends.
        std::string ini = ReadTestFile(IniPath());
        const size_t at = ini.find("CheckMaxId=0");
        ASSERT_NE(at, std::string::npos);
        ini.replace(at, 12, "CheckMaxId=1");
        WriteTestFile(IniPath(), ini);
    }
    EXPECT_NE(ReadTestFile(IniPath()).find("CheckMaxId=0"), std::string::npos);
    EXPECT_EQ(CurrentConnection, nullptr);
    EXPECT_EQ(FormSelectSQL, nullptr);
    EXPECT_EQ(DBExpressConnection, nullptr);
    // The program-wide settings component outlives the run.
    ASSERT_NE(Settings, nullptr);
    EXPECT_EQ(Settings->IniFileName(), QFile::encodeName(IniPath()).toStdString());
}

TEST_F(SelectSQLEndToEndTest, TheEventLoopRunsUntilTheMainWindowCloses)
{
    auto db = FirebirdTestDb::Embedded(kCanteen);
    WriteSettings(db->DatabaseString());
    QTimer::singleShot(0, qApp, [] {
        ASSERT_NE(FormSelectSQL, nullptr);
        EXPECT_TRUE(FormSelectSQL->isVisible());
        FormSelectSQL->close();
    });
    EXPECT_EQ(RunSelectSQLProgram(), 0);
    EXPECT_EQ(FormSelectSQL, nullptr);
}

TEST_F(SelectSQLEndToEndTest, AMissingSettingsFileEndsStartUpWithTheApplicationErrorBox)
{
    // The install folder holds no settings file (and none is beside the test program).
    auto box = ExpectErrorBox();
    EXPECT_EQ(RunSelectSQLProgram(), 1);
    ASSERT_TRUE(box->shown);
    EXPECT_EQ(box->title, QStringLiteral("Erreur d'application"));
    const QStringList lines = box->text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << box->text.toStdString();
    EXPECT_TRUE(lines[0].startsWith(
        QStringLiteral("Exception EMirvaneError dans le module test_app_SelectSQLEndToEnd dans ")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QLatin1Char('.')));
    EXPECT_EQ(lines[1], QStringLiteral("le fichier %1 n'existe pas.").arg(IniPath()));
    EXPECT_EQ(FormSelectSQL, nullptr);
    EXPECT_EQ(CurrentConnection, nullptr);
}
