// The SQL connection: its parameter list, the parameters reaching the server
// (embedded engine and the loopback server), failed connects and a link lost
// under a live connection (through a local TCP relay that the test cuts).
#include "StreamAndCancelChecks.h"
#include "data/FbDriver.h"
#include "support/FirebirdTestDb.h"
#include "support/RaisedMessage.h"
#include "support/TcpRelay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace stream_and_cancel;

// Opens a data set on the caller's connection and returns the first field of the first record as
// text. Any query error reaches the caller as the exception OpenSQL throws.
AnsiString Value(TSQLConnection& connection, const AnsiString& sql)
{
    TTarnClientDataSet ds(nullptr, &connection);
    ds.OpenSQL(sql);
    return ds.Fields(0).AsString();
}

// Names match without regard to case, so "SqlDialect" finds "SQLDialect=3". SetValue rewrites only
// the first match, writing the name as given. A missing name is appended at index 4, and an empty
// value removes the entry, bringing the count from 5 back to 4. An empty value for a missing name
// adds nothing. Only the first "=" splits name from value, so "srv:/a=b.fdb" comes back whole.
TEST(ParamList, SetReplacesTheFirstMatchAppendsOrRemoves)
{
    TParamList params{"DriverName=Interbase", "SQLDialect=3", "User_Name=client", "sqldialect=1"};
    EXPECT_EQ(params.Value("SqlDialect"), "3");
    EXPECT_EQ(params.Value("Absent"), "");
    params.SetValue("SQLDIALECT", "1");
    EXPECT_EQ(params.Strings(1), "SQLDIALECT=1");
    EXPECT_EQ(params.Strings(3), "sqldialect=1") << "only the first match changes";
    params.SetValue("Password", "pomelo");
    EXPECT_EQ(params.Strings(4), "Password=pomelo");
    params.SetValue("user_name", "");
    EXPECT_EQ(params.IndexOfName("User_Name"), -1);
    EXPECT_EQ(params.Count(), 4);
    params.SetValue("Missing", "");
    EXPECT_EQ(params.Count(), 4);
    TParamList withEquals{"Database=srv:/a=b.fdb"};
    EXPECT_EQ(withEquals.Value("database"), "srv:/a=b.fdb");
}

// Each line goes in through Add. Surrounding spaces are trimmed, and booleans are read without
// regard to case ("true ", "False", "TRUE"). An empty ServerCharSet stays empty, LocaleCode is
// read as hexadecimal, and a BlobSize of 2 gives a BlobLimit of 2048. The value "ReadCommited"
// selects FbIsolation::ReadCommitted.
TEST(SqlConnection, OptionsReadFromTheParameterList)
{
    TSQLConnection connection;
    for (const char* line : {"Database=  srv:/x.fdb ", "RoleName= R ", "ServerCharSet=", "SQLDialect= 1 ",
                             "CommitRetain=true ", "WaitOnLocks=False", "Trim Char=TRUE",
                             "Interbase TransIsolation=RepeatableRead", "LocaleCode=040C", "BlobSize=2"})
        connection.Params().Add(line);
    const FbConnectOptions o = connection.ConnectOptions();
    EXPECT_EQ(o.database, "srv:/x.fdb");
    EXPECT_EQ(o.role, "R");
    EXPECT_EQ(o.charSet, "");
    EXPECT_EQ(o.dialect, 1);
    EXPECT_TRUE(o.commitRetain);
    EXPECT_FALSE(o.waitOnLocks);
    EXPECT_TRUE(o.trimChar);
    EXPECT_EQ(o.isolation, FbIsolation::RepeatableRead);
    EXPECT_EQ(o.localeCode, 0x040Cu);
    EXPECT_EQ(connection.BlobLimit(), 2048);
    connection.Params().SetValue("Interbase TransIsolation", "DirtyRead");
    EXPECT_EQ(connection.ConnectOptions().isolation, FbIsolation::DirtyRead);
    connection.Params().SetValue("Interbase TransIsolation", "ReadCommited");
    EXPECT_EQ(connection.ConnectOptions().isolation, FbIsolation::ReadCommitted);
}

// What the server reports about the attachment and its transaction.
struct ParameterCase
{
    // name and value are set in the connection's parameters. sql reads back what the server
    // applied, and its first field is compared as text with expected.
    const char* name;
    const char* value;
    const char* sql;
    const char* expected;
};

// Each case opens a fresh connection as CLIENT, so only its own parameter differs from the
// defaults. The answer comes from the monitoring tables or the context values for the current
// attachment and transaction. Dialect 3 divides integers, so 1/2 gives 0, while dialect 1 gives
// 0.5.
void CheckParametersReachTheServer(FirebirdTestDb& db)
{
    const ParameterCase cases[] = {
        {"SQLDialect", "3", "SELECT 1/2 FROM RDB$DATABASE", "0"},
        {"SQLDialect", "1", "SELECT 1/2 FROM RDB$DATABASE", "0.5"},
        {"ServerCharSet", "",
         "SELECT MON$CHARACTER_SET_ID FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = "
         "CURRENT_CONNECTION",
         "0"},
        {"ServerCharSet", "WIN1252",
         "SELECT MON$CHARACTER_SET_ID FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = "
         "CURRENT_CONNECTION",
         "53"},
        {"Interbase TransIsolation", "ReadCommited",
         "SELECT MON$ISOLATION_MODE FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION",
         "2"},
        {"Interbase TransIsolation", "RepeatableRead",
         "SELECT MON$ISOLATION_MODE FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION",
         "1"},
        {"WaitOnLocks", "True",
         "SELECT MON$LOCK_TIMEOUT FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION",
         "-1"},
        {"WaitOnLocks", "False",
         "SELECT MON$LOCK_TIMEOUT FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION", "0"},
        {"RoleName", "LECTEUR", "SELECT CURRENT_ROLE FROM RDB$DATABASE", "LECTEUR"},
        {"User_Name", "CLIENT", "SELECT CURRENT_USER FROM RDB$DATABASE", "CLIENT"},
    };
    for (const ParameterCase& c : cases) {
        auto connection = db.NewConnection("CLIENT", "pomelo");
        connection->Params().SetValue(c.name, c.value);
        EXPECT_EQ(Value(*connection, c.sql), c.expected)
            << c.name << "=" << c.value << " " << db.DatabaseString();
    }
}

// CLIENT gets read access to T only through the role LECTEUR. This is what lets the RoleName case
// and the rights check below tell the two attachments apart.
const char* const kRoleScript = "CREATE ROLE LECTEUR; GRANT LECTEUR TO USER CLIENT;"
                                "CREATE TABLE T (A INTEGER); GRANT SELECT ON T TO ROLE LECTEUR;";

TEST(SqlConnection, ParametersReachTheEmbeddedEngine)
{
    auto db = FirebirdTestDb::Embedded(kRoleScript);
    CheckParametersReachTheServer(*db);
}

// Beyond the shared cases, the server's rights follow the role. The same user reads T with
// RoleName set, and without it the driver's permission error is raised.
TEST(SqlConnection, ParametersReachTheServer)
{
    auto db = FirebirdTestDb::OnServer(kRoleScript);
    if (!db)
        SKIP_OR_FAIL_WITHOUT_SERVER();
    CheckParametersReachTheServer(*db);

    // Rights come with the role only.
    auto withRole = db->NewConnection("CLIENT", "pomelo");
    withRole->Params().SetValue("RoleName", "LECTEUR");
    EXPECT_EQ(Value(*withRole, "SELECT COUNT(*) FROM T"), "0");
    auto withoutRole = db->NewConnection("CLIENT", "pomelo");
    try {
        Value(*withoutRole, "SELECT COUNT(*) FROM T");
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find("no permission for SELECT access to TABLE T"), std::string::npos)
            << e.Message();
    }
}

// The conversion error on 'x' must not undo the two inserts before it or block the one after it.
// Once the connection is closed, a second connection sees all three rows as "1,2,3".
TEST(SqlConnection, CommitRetainKeepsWorkingAndCommits)
{
    auto db = FirebirdTestDb::Embedded("CREATE TABLE T (A INTEGER);");
    auto connection = db->NewConnection();
    connection->KeepConnection = true;
    connection->Params().SetValue("CommitRetain", "True");
    TTarnClientDataSet ds(nullptr, connection.get());
    ds.ExecuteSQL("INSERT INTO T VALUES (1)");
    ds.ExecuteSQL("INSERT INTO T VALUES (2)");
    const AnsiString refused =
        RaisedMessage<EDatabaseError>([&] { ds.ExecuteSQL("INSERT INTO T VALUES ('x')"); });
    EXPECT_NE(refused.find("conversion error from string \"x\""), AnsiString::npos) << refused;
    ds.ExecuteSQL("INSERT INTO T VALUES (3)");
    connection->Close();
    auto other = db->NewConnection();
    EXPECT_EQ(Value(*other, "SELECT LIST(A) FROM (SELECT A FROM T ORDER BY A)"), "1,2,3");
}

// The server's refusal reaches the caller word for word and the connection stays closed. The same
// object then connects once its parameters carry the right password.
TEST(SqlConnection, WrongPasswordIsRefusedWithTheServerMessage)
{
    auto db = FirebirdTestDb::OnServer();
    if (!db)
        SKIP_OR_FAIL_WITHOUT_SERVER();
    auto connection = db->NewConnection("CLIENT", "wrong");
    try {
        connection->Open();
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(),
                  "Your user name and password are not defined. Ask your database administrator to "
                  "set up a Firebird login.");
    }
    EXPECT_FALSE(connection->Connected());
    connection->Params().SetValue("Password", "pomelo");
    connection->Open();
    EXPECT_TRUE(connection->Connected());
}

// The same cancel checks as the server run, here on the embedded engine.
TEST(SqlConnection, AnotherThreadCancelsTheRunningStatementEmbedded)
{
    auto db = FirebirdTestDb::Embedded();
    CheckCancelFromAnotherThread(*db);
}

TEST(SqlConnection, LostLinkBecomesANetworkErrorOnlyWithDetection)
{
    auto db = FirebirdTestDb::OnServer("CREATE TABLE T (A INTEGER); INSERT INTO T VALUES (7);");
    if (!db)
        SKIP_OR_FAIL_WITHOUT_SERVER();
    // Runs once without and once with DetectNetworkErrors. The error on the broken live attachment
    // is never converted. Only the connect that follows Close becomes a TNetWorkDatabaseException,
    // and only with detection on.
    for (bool detect : {false, true}) {
        auto relay = std::make_unique<TcpRelay>(FirebirdTestDb::ServerPort());
        auto connection = db->NewConnection();
        connection->Params().SetValue("Database",
                                      "localhost/" + std::to_string(relay->Port()) + ":" + db->FilePath());
        TTarnClientDataSet moduleCds(nullptr, connection.get());
        TTarnClientDataSet ds(nullptr, connection.get());
        ds.DetectNetworkErrors = detect;
        ds.OpenSQL("SELECT A FROM T");
        ASSERT_TRUE(connection->Connected());
        relay.reset(); // the link goes down under the live connection

        // The broken attachment reports its own error; the connect that
        // follows cannot reach the server at all.
        AnsiString lostMessage;
        try {
            ds.OpenSQL("SELECT A FROM T");
        } catch (const TNetWorkDatabaseException& e) {
            ADD_FAILURE() << "converted: " << e.Message();
        } catch (const EDatabaseError& e) {
            lostMessage = e.Message();
        }
        ASSERT_FALSE(lostMessage.empty()) << detect;
        // Close drops the broken attachment, so the next OpenSQL connects anew, to the port of the
        // relay destroyed above.
        connection->Close();
        try {
            ds.OpenSQL("SELECT A FROM T");
            FAIL() << "no error";
        } catch (const TNetWorkDatabaseException& e) {
            EXPECT_TRUE(detect);
            EXPECT_TRUE(e.NetworkError());
            // rfind(text, 0) == 0 checks that the message starts with that text.
            EXPECT_EQ(e.Message().rfind("Unable to complete network request to host", 0), 0u) << e.Message();
            EXPECT_FALSE(connection->Connected());
        } catch (const EDatabaseError& e) {
            EXPECT_FALSE(detect) << e.Message();
            EXPECT_EQ(e.Message().rfind("Unable to complete network request to host", 0), 0u) << e.Message();
        }
        // Firebird words a broken live link as a read or write error, which the
        // lost-network text does not match: that error arrives unchanged.
        EXPECT_TRUE(lostMessage.find("data from the connection") != std::string::npos ||
                    lostMessage.find("data to the connection") != std::string::npos)
            << lostMessage;
    }
}

} // namespace

// A 307-character value ("secret-" plus 300 'x') in any of the three parameters is refused before
// connecting. The message names only the parameter and never shows its value.
TEST(SqlConnection, NoMessageShowsAPassword)
{
    auto db = FirebirdTestDb::Embedded();
    const AnsiString password = "secret-" + AnsiString(300, 'x');
    for (const char* parameter : {"Password", "User_Name", "RoleName"}) {
        SCOPED_TRACE(parameter);
        auto connection = db->NewConnection("SYSDBA", "pomelo");
        connection->Params().SetValue(parameter, password);
        try {
            connection->Open();
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), Ansi("Paramètre de connexion trop long : ") + parameter);
            EXPECT_EQ(e.Message().find("secret"), AnsiString::npos);
        }
        EXPECT_FALSE(connection->Connected());
    }
}

TEST(SqlConnection, DatabaseInAnAccentedFolderOpensThroughTheEmbeddedEngineAndTheServer)
{
    // The database's name in the program's 8-bit text, as the settings file holds it.
    for (const bool onServer : {false, true}) {
        SCOPED_TRACE(onServer ? "server" : "embedded");
        auto db = onServer
                      ? FirebirdTestDb::OnServer("CREATE TABLE T (A INTEGER); INSERT INTO T VALUES (5);")
                      : FirebirdTestDb::Embedded("CREATE TABLE T (A INTEGER); INSERT INTO T VALUES (5);");
        // A pass without a server is left out, and the embedded pass still runs.
        if (!db)
            continue; // no server here: the server tests of this program say so
        const QString source = QString::fromStdString(db->FilePath());
        const QString folder = QFileInfo(source).absolutePath() + QStringLiteral("/été à part");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString copy = folder + QStringLiteral("/élèves.gdb");
        ASSERT_TRUE(QFile::copy(source, copy));
        struct stat owner
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(source).constData(), &owner), 0);
        // The server opens files as its own user: the copy and its folder stay its own.
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), owner.st_uid, owner.st_gid), 0);
        ASSERT_EQ(::chown(QFile::encodeName(copy).constData(), owner.st_uid, owner.st_gid), 0);
        // Keeps what precedes the file path in the connection string. For a string such as
        // "host:/d/x.fdb" with the file "/d/x.fdb", that gives "host:", which is put back in front
        // of the accented copy's path.
        const std::string prefix =
            db->DatabaseString().substr(0, db->DatabaseString().size() - db->FilePath().size());
        auto connection = db->NewConnection();
        // QStringToAnsi turns the accented path into the program's 8-bit text before it reaches
        // the driver.
        connection->Params().SetValue("Database", QStringToAnsi(QString::fromStdString(prefix) + copy));
        EXPECT_EQ(Value(*connection, "SELECT A FROM T"), "5");
        connection->Close();
        // Removes the copy and its folder once the value has been read through them.
        QDir(folder).removeRecursively();
    }
}
