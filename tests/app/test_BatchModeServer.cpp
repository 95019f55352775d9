// Tests of selectsql-batch against databases on the loopback Firebird server:
// the configured server's database, another database file on that server
// through --database, and the server's refusals (password, rights, missing
// file) with their exit status and message.
#include "BatchModeTestSupport.h"

using namespace program_test;

namespace {

const char* const kPupils = "CREATE TABLE ELEVE (ID INTEGER, NOM VARCHAR(30));"
                            "INSERT INTO ELEVE VALUES (1, 'Dupont');"
                            "INSERT INTO ELEVE VALUES (2, 'L\xe9vy');";

class BatchModeServerTest : public BatchProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        m_db = FirebirdTestDb::OnServer(kPupils);
        if (!m_db)
            SKIP_OR_FAIL_WITHOUT_SERVER();
        m_other = FirebirdTestDb::OnServer("CREATE TABLE ELEVE (ID INTEGER, NOM VARCHAR(30));"
                                           "INSERT INTO ELEVE VALUES (7, 'Autre');");
        ASSERT_TRUE(m_other);
    }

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
    const ProcessResult configured = Select();
    EXPECT_EQ(configured.status, 0) << configured.err.toStdString();
    EXPECT_EQ(configured.out, "ID;NOM\r\n1;Dupont\r\n2;L\xe9vy\r\n");

    const ProcessResult other =
        Select({QStringLiteral("--database"), QString::fromStdString(m_other->FilePath())});
    EXPECT_EQ(other.status, 0) << other.err.toStdString();
    EXPECT_EQ(other.out, "ID;NOM\r\n7;Autre\r\n");
}

TEST_F(BatchModeServerTest, ServerRefusalsEndWithStatusOneAndTheServersMessage)
{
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
        WriteSettings(m_db->DatabaseString(), c.user, c.password);
        const ProcessResult run = Select(c.extra);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_EQ(run.out, "");
    }
}
