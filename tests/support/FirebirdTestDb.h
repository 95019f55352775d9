#pragma once
// Test databases: a fresh Firebird database file for one test, made through
// the embedded engine in a temporary folder or on the loopback test server,
// filled by SQL scripts run with isql-fb, and connections to it.
//
// The loopback server is used when SELECTSQL_TEST_SERVER ("localhost/3050"),
// SELECTSQL_TEST_SERVER_DIR (a folder the server can write databases into) and
// SELECTSQL_TEST_SYSDBA_PASSWORD are set (scripts/test.sh sets them); server
// tests skip themselves otherwise, except under CI (CI=true), where a missing
// server fails them:
//
//     auto db = FirebirdTestDb::OnServer("CREATE TABLE T (A INTEGER);");
//     if (!db) SKIP_OR_FAIL_WITHOUT_SERVER();
//
// The embedded engine opens a file for one process at a time: run scripts
// (Run) while no connection of the test holds the file open, or run them
// through the test's own connection (Execute).

#include "data/SqlConnection.h"
#include "data/TarnClientDataSet.h"

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

class FirebirdTestDb
{
public:
    // A new embedded database, with `script` run on it (may be empty).
    static std::unique_ptr<FirebirdTestDb> Embedded(const std::string& script = {});
    // A new database on the loopback server, or nullptr when no server is
    // configured.
    static std::unique_ptr<FirebirdTestDb> OnServer(const std::string& script = {});
    static bool ServerConfigured();
    static const char* ServerSkipReason()
    {
        return "no loopback Firebird server (SELECTSQL_TEST_SERVER unset)";
    }
    // True under CI (CI=true): a server test without its server fails there.
    static bool ServerRequired();
    // "localhost/3050", or "" when unset.
    static std::string ServerAddress();
    static std::string SysdbaPassword();

    ~FirebirdTestDb();
    FirebirdTestDb(const FirebirdTestDb&) = delete;
    FirebirdTestDb& operator=(const FirebirdTestDb&) = delete;

    // Runs an SQL script with isql-fb as SYSDBA (statements end with ";", the
    // script is committed). A failure raises std::runtime_error with isql's
    // output.
    void Run(const std::string& script) const;

    // The value of the parameter "Database": the file path, or
    // "server/port:path" on the server.
    const std::string& DatabaseString() const { return m_databaseString; }
    const std::string& FilePath() const { return m_path; }
    bool IsServer() const { return m_server; }

    // The data module's parameter list with this database, user and password.
    std::vector<AnsiString> ParamLines(const AnsiString& user = "SYSDBA",
                                       const AnsiString& password = {}) const;

    // A closed connection on this database (LoginPrompt and KeepConnection
    // false, as the data module has them).
    std::unique_ptr<TSQLConnection> NewConnection(const AnsiString& user = "SYSDBA",
                                                  const AnsiString& password = {}) const
    {
        auto connection = std::make_unique<TSQLConnection>();
        connection->LoginPrompt = false;
        connection->KeepConnection = false;
        for (const AnsiString& line : ParamLines(user, password))
            connection->Params().Add(line);
        return connection;
    }

    // Runs each ";"-terminated statement of `script` through `connection`.
    static void Execute(TSQLConnection& connection, const std::string& script)
    {
        TTarnClientDataSet runner(nullptr, &connection);
        for (const std::string& statement : SplitStatements(script))
            runner.ExecuteSQL(statement);
    }
    static std::vector<std::string> SplitStatements(const std::string& script);

private:
    FirebirdTestDb() = default;
    void Create(const std::string& script);

    QTemporaryDir m_dir;
    bool m_server = false;
    std::string m_path;
    std::string m_databaseString;
};

// Ends the current test without a server: skipped, or failed under CI.
#define SKIP_OR_FAIL_WITHOUT_SERVER()                                                                        \
    do {                                                                                                     \
        if (FirebirdTestDb::ServerRequired())                                                                \
            GTEST_FAIL() << FirebirdTestDb::ServerSkipReason() << ", and CI=true requires it";               \
        else                                                                                                 \
            GTEST_SKIP() << FirebirdTestDb::ServerSkipReason();                                              \
    } while (false)
