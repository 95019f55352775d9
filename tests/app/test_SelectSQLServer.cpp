// The whole program against databases on the loopback server: a
// "server:path" connection string, changing to another file on the same
// server (the server prefix kept), and the server going away during a query.
#include "ProgramTestSupport.h"

#include "app/FormRichEditInfo.h"
#include "app/FormSelectSQLU.h"
#include "app/SelectSQL.h"
#include "data/UDBExpressConnection.h"
#include "support/ScriptedDialogs.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

#include <cstdlib>

using namespace program_test;

namespace {

class SelectSQLServerTest : public RunningProgramTest
{
protected:
    void SetUp() override
    {
        RunningProgramTest::SetUp();
        auto db = FirebirdTestDb::OnServer("CREATE TABLE CLASSE (NOM CHAR(4), EFFECTIF INTEGER);"
                                           "INSERT INTO CLASSE VALUES ('6A', 24);"
                                           "INSERT INTO CLASSE VALUES ('5B', 27);");
        if (!db)
            SKIP_OR_FAIL_WITHOUT_SERVER();
        StartProgram(std::move(db));
    }
};

// Runs scripts/fbserver.sh with `command`; true when it succeeded.
bool ServerScript(const char* command)
{
    const char* source = std::getenv("SELECTSQL_SOURCE_DIR");
    if (!source)
        return false;
    QProcess script;
    script.start(QStringLiteral("bash"),
                 {QString::fromLocal8Bit(source) + QStringLiteral("/scripts/fbserver.sh"),
                  QString::fromLatin1(command)});
    return script.waitForFinished(60000) && script.exitStatus() == QProcess::NormalExit &&
           script.exitCode() == 0;
}

// Stops the loopback server for its lifetime and starts it again at its end,
// also when the test fails.
class ServerOutage
{
public:
    ServerOutage() : m_stopped(ServerScript("stop")) {}
    ~ServerOutage() { Restart(); }
    bool Stopped() const { return m_stopped; }
    bool Restart()
    {
        if (m_stopped && !m_restarted)
            m_restarted = ServerScript("start");
        return m_restarted;
    }

private:
    bool m_stopped;
    bool m_restarted = false;
};

} // namespace

TEST_F(SelectSQLServerTest, QueriesAndDatabaseChangesKeepTheServerPrefix)
{
    EXPECT_EQ(Form().LabelBase->text().toStdString(), m_db->DatabaseString());
    const QString report = Report(QStringLiteral("select NOM, EFFECTIF from CLASSE\norder by NOM"));
    EXPECT_TRUE(report.contains(QStringLiteral("5B  ")) && report.contains(QStringLiteral("27")))
        << report.toStdString();

    // Another database file picked: same server, the picked path behind it.
    auto other = FirebirdTestDb::OnServer("CREATE TABLE SERVICE (LIBELLE VARCHAR(20));"
                                          "INSERT INTO SERVICE VALUES ('Go\xfbter');");
    ASSERT_NE(other, nullptr);
    m_dialogs.openAnswers.push_back(QString::fromStdString(other->FilePath()));
    ClickAsOperator(Form().Buttonbase);
    const std::string expected = FirebirdTestDb::ServerAddress() + ":" + other->FilePath();
    EXPECT_EQ(expected, other->DatabaseString());
    EXPECT_EQ(Database().Params().Value("Database"), expected);
    EXPECT_EQ(Form().LabelBase->text().toStdString(), expected);
    EXPECT_TRUE(Database().Connected());

    EXPECT_TRUE(Report(QStringLiteral("select LIBELLE from SERVICE")).contains(QStringLiteral("Goûter")));

    // The prefix comes from the settings, not from the previous choice.
    m_dialogs.openAnswers.push_back(QString::fromStdString(m_db->FilePath()));
    ClickAsOperator(Form().Buttonbase);
    EXPECT_EQ(Database().Params().Value("Database"), m_db->DatabaseString());

    // The export goes through the server the same way.
    const QString csv = Path(QStringLiteral("classes.csv"));
    MessageRecorder recorder;
    Form().Memo1->setPlainText(QStringLiteral("select * from CLASSE order by EFFECTIF"));
    m_dialogs.saveAnswers.push_back(csv);
    ClickAsOperator(Form().ButtonExportCSv);
    EXPECT_EQ(ReadTestFile(csv), "NOM;EFFECTIF\r\n6A  ;24\r\n5B  ;27\r\n");
    EXPECT_EQ(recorder.messages, std::vector<AnsiString>{Ansi("Exportation terminée")});
}

TEST_F(SelectSQLServerTest, AServerLostDuringAQueryIsShownAndTheWindowStaysUsable)
{
    // Connected through "Changer" (cancelled), then the server goes away.
    ClickAsOperator(Form().Buttonbase);
    ASSERT_TRUE(Database().Connected());
    ServerOutage outage;
    ASSERT_TRUE(outage.Stopped());

    Form().Memo1->setPlainText(QStringLiteral("select NOM from CLASSE"));
    auto box = ExpectErrorBox();
    ClickAsOperator(Form().ButtonSelect);
    ASSERT_TRUE(box->shown);
    EXPECT_EQ(box->title, QStringLiteral("SelectSQL"));
    EXPECT_FALSE(box->text.isEmpty());
    EXPECT_FALSE(Form().CDS->Active());
    // The driver's own words, unchanged.
    EXPECT_TRUE(box->text.startsWith(QStringLiteral("Error reading data from the connection")) ||
                box->text.startsWith(QStringLiteral("Error writing data to the connection")))
        << box->text.toStdString();

    ASSERT_TRUE(outage.Restart());

    // The broken attachment stays in place: queries keep failing until the
    // operator reconnects by picking the database again with "Changer".
    box = ExpectErrorBox();
    ClickAsOperator(Form().ButtonSelect);
    ASSERT_TRUE(box->shown);
    EXPECT_TRUE(Database().Connected());
    m_dialogs.openAnswers.push_back(QString::fromStdString(m_db->FilePath()));
    ClickAsOperator(Form().Buttonbase);
    EXPECT_TRUE(Database().Connected());
    const QString report = Report(QStringLiteral("select NOM from CLASSE order by NOM"));
    EXPECT_TRUE(report.contains(QStringLiteral("6A"))) << report.toStdString();
}
