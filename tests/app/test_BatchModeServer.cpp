// Tests of selectsql-batch against databases on the loopback Firebird server:
// the configured server's database, another database file on that server
// through --database, the server's refusals (password, rights, missing file)
// with their exit status and message, a signal during the fetch, and
// --timeout over a link that stops answering (through a relay on loopback).
#include "BatchModeTestSupport.h"

#include "support/TcpRelay.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace program_test;

namespace {

// The second name holds a non-ASCII byte. The expected CSV at the first test carries that same
// byte, so the output is compared as the database's 8-bit text, byte for byte.
const char* const kPupils = "CREATE TABLE ELEVE (ID INTEGER, NOM VARCHAR(30));"
                            "INSERT INTO ELEVE VALUES (1, 'Dupont');"
                            "INSERT INTO ELEVE VALUES (2, 'L\xe9vy');";

// Each test gets two fresh databases on the server. m_db holds rows 1 and 2, and m_other holds the
// single row 7;Autre, so a run's output shows which database it read.
class BatchModeServerTest : public BatchProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        m_db = FirebirdTestDb::OnServer(kPupils);
        // The macro decides the test's fate when the first database cannot be made on the server.
        // The second one is only asserted once a server has accepted the first.
        if (!m_db)
            SKIP_OR_FAIL_WITHOUT_SERVER();
        m_other = FirebirdTestDb::OnServer("CREATE TABLE ELEVE (ID INTEGER, NOM VARCHAR(30));"
                                           "INSERT INTO ELEVE VALUES (7, 'Autre');");
        ASSERT_TRUE(m_other);
    }

    // Runs the program with a fixed query ordered by ID and "--csv -", whose CSV the tests read as
    // the run's standard output. `extra` is appended after the fixed options, e.g. --database or
    // --ini-folder.
    static ProcessResult Select(const QStringList& extra = {})
    {
        return RunProgram(QStringList{QStringLiteral("--query"),
                                      QStringLiteral("select ID, NOM from ELEVE order by ID"),
                                      QStringLiteral("--csv"), QStringLiteral("-")} +
                          extra);
    }

    std::unique_ptr<FirebirdTestDb> m_db;
    std::unique_ptr<FirebirdTestDb> m_other;
};

} // namespace

TEST_F(BatchModeServerTest, ConfiguredServerAndAnotherFileOnIt)
{
    // "server:path" in the settings; --database names a file on that server.
    WriteSettings(m_db->DatabaseString());
    // The settings name m_db: a header and both rows, separated by ';' and ended by CRLF.
    const ProcessResult configured = Select();
    EXPECT_EQ(configured.status, 0) << configured.err.toStdString();
    EXPECT_EQ(configured.out, "ID;NOM\r\n1;Dupont\r\n2;L\xe9vy\r\n");

    // The settings still name m_db, and only --database changes. Output of the single row 7;Autre
    // proves the run read m_other's file on the same server.
    const ProcessResult other =
        Select({QStringLiteral("--database"), QString::fromStdString(m_other->FilePath())});
    EXPECT_EQ(other.status, 0) << other.err.toStdString();
    EXPECT_EQ(other.out, "ID;NOM\r\n7;Autre\r\n");
}

TEST_F(BatchModeServerTest, ServerRefusalsEndWithStatusOneAndTheServersMessage)
{
    // Each case writes its user and password into the settings and may add arguments. `message`
    // only has to be found inside standard error. The CLIENT case passes the login and is refused
    // on the SELECT, per its expected message.
    const struct
    {
        const char* name;
        std::string user, password;
        QStringList extra;
        QString message;
    } cases[] = {
        {"wrong password",
         "SYSDBA",
         "faux",
         {},
         QStringLiteral("Your user name and password are not defined")},
        {"no rights on the table",
         "CLIENT",
         "pomelo",
         {},
         QStringLiteral("no permission for SELECT access to TABLE ELEVE")},
        {"missing file on the server",
         "SYSDBA",
         FirebirdTestDb::SysdbaPassword(),
         {QStringLiteral("--database"), QStringLiteral("/nulle/part/absente.fdb")},
         QStringLiteral("/nulle/part/absente.fdb")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings are rewritten for every case, so one case's user or password never carries
        // into the next.
        WriteSettings(m_db->DatabaseString(), c.user, c.password);
        const ProcessResult run = Select(c.extra);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        // A refused run writes nothing at all to standard output, not even the header.
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(BatchModeServerTest, SignalsCancelTheQueryOnTheServer)
{
    // The counting procedure with a bound of 2,000,000,000 keeps the run fetching long after the
    // signal is due.
    m_db->Run(kCountingProcedure);
    WriteSettings(m_db->DatabaseString());
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("ancien.csv"));
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // The old content is rewritten before each signal, so the check below proves that this run
        // left the target as it found it.
        WriteTestFile(target, "ancien\r\n");
        // The signal goes out once a file other than ancien.csv appears in the folder, that is,
        // once the answer is being written.
        const ProcessResult run =
            RunAndSignal({QStringLiteral("--query"), QStringLiteral("select I from COUNTING(2000000000)"),
                          QStringLiteral("--csv"), target},
                         signal, NewFileIn(out.path(), {QStringLiteral("ancien.csv")}));
        // The expected status is 128 plus the signal number: SIGINT (2) gives 130 and SIGTERM (15)
        // gives 143.
        EXPECT_EQ(run.status, signal == SIGINT ? 130 : 143) << run.err.toStdString();
        EXPECT_EQ(run.err, QStringLiteral("Requête annulée.\n"));
        EXPECT_EQ(ReadTestFile(target), "ancien\r\n");
        // Hidden files are listed too. Only ancien.csv may remain, so the partial output file
        // started during the fetch must be gone.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("ancien.csv")});
    }
}

TEST_F(BatchModeServerTest, TimeoutEndsARunWhoseLinkStoppedAnswering)
{
    m_db->Run(kCountingProcedure);
    // The relay listens on its own loopback port and forwards to the server. The settings reach
    // the database as "localhost/<relay port>:path", so stalling the relay silences the link while
    // the server keeps running.
    TcpRelay relay(FirebirdTestDb::ServerPort());
    WriteSettings("localhost/" + std::to_string(relay.Port()) + ":" + m_db->FilePath());
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("ancien.csv"));
    WriteTestFile(target, "ancien\r\n");
    // The link stops forwarding once the answer is being written; the bound
    // then ends the run.
    const auto writing = NewFileIn(out.path(), {QStringLiteral("ancien.csv")});
    const ProcessResult run =
        RunAndSignal({QStringLiteral("--query"), QStringLiteral("select I from COUNTING(2000000000)"),
                      QStringLiteral("--csv"), target, QStringLiteral("--timeout"), QStringLiteral("8")},
                     0, [&] {
                         if (!writing())
                             return false;
                         relay.Stall();
                         return true;
                     });
    // The status is 1, not a signal status, and the message names the bound in seconds.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, QStringLiteral("Délai dépassé (8 s) : requête annulée.\n"));
    EXPECT_EQ(ReadTestFile(target), "ancien\r\n");
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("ancien.csv")});
}

TEST_F(BatchModeServerTest, AccentedSettingsFolderAndDatabaseOnTheServer)
{
    // The server's file copied into an accented folder beside it, owned as the
    // server owns its files; the settings in an accented folder name it in
    // the suite's 8-bit text.
    const QString source = QString::fromStdString(m_other->FilePath());
    // The folder sits beside the server's file and takes that file's base name, so two different
    // databases never share it.
    const QString folder =
        QFileInfo(source).absolutePath() + QStringLiteral("/été ") + QFileInfo(source).baseName();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString copy = folder + QStringLiteral("/élèves.fdb");
    ASSERT_TRUE(QFile::copy(source, copy));
    // stat reads the uid and gid of the server's own file. The folder and the copy are given the
    // same ones, so the server opens the copy as it opens its own files.
    struct stat owner
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(source).constData(), &owner), 0);
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), owner.st_uid, owner.st_gid), 0);
    ASSERT_EQ(::chown(QFile::encodeName(copy).constData(), owner.st_uid, owner.st_gid), 0);

    QTemporaryDir base;
    const QString settings = base.filePath(QStringLiteral("réglages"));
    ASSERT_TRUE(QDir().mkpath(settings));
    const std::string server = FirebirdTestDb::ServerAddress();
    // The path goes in through QStringToAnsi, so the ini file holds it in the suite's 8-bit text.
    // Its lines end in CRLF.
    WriteTestFile(settings + QStringLiteral("/Mirvane.ini"),
                  "[General]\r\nBaseName=" + QStringToAnsi(copy) + "\r\nBaseServer=" + server +
                      "\r\nUserName=SYSDBA\r\nPassword=" + FirebirdTestDb::SysdbaPassword() + "\r\n");
    // --ini-folder points the program at this accented folder instead of the settings that
    // WriteSettings writes.
    ProcessResult run = Select({QStringLiteral("--ini-folder"), settings});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "ID;NOM\r\n7;Autre\r\n");

    // --database with the accented name, as "Changer" hands it over.
    WriteSettings(m_db->DatabaseString());
    run = Select({QStringLiteral("--database"), copy});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "ID;NOM\r\n7;Autre\r\n");

    // A missing accented file: the server's message names it as the operator wrote it.
    const QString missing = folder + QStringLiteral("/absente-é.fdb");
    run = Select({QStringLiteral("--database"), missing});
    EXPECT_EQ(run.status, 1);
    // The message must contain the accented path exactly as given, so the name comes back
    // unchanged from the server's message.
    EXPECT_TRUE(run.err.contains(missing)) << run.err.toStdString();
    QDir(folder).removeRecursively();
}
