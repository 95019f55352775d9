// Test databases made with isql-fb: see FirebirdTestDb.h.
#include "FirebirdTestDb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>

#include <cstdlib>
#include <stdexcept>

namespace {

// An unset variable reads as an empty string, so callers treat unset and empty alike.
std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

const char* const kEmbeddedPassword = "masterkey";

} // namespace

bool FirebirdTestDb::ServerConfigured()
{
    // All three variables must be non-empty; with any one missing, OnServer returns nullptr.
    return !Env("SELECTSQL_TEST_SERVER").empty() && !Env("SELECTSQL_TEST_SERVER_DIR").empty() &&
           !Env("SELECTSQL_TEST_SYSDBA_PASSWORD").empty();
}

bool FirebirdTestDb::ServerRequired()
{
    // Only the exact text "true" counts: CI=1 or CI=TRUE does not make a missing server fail.
    return Env("CI") == "true";
}

std::string FirebirdTestDb::ServerAddress()
{
    return Env("SELECTSQL_TEST_SERVER");
}

std::string FirebirdTestDb::SysdbaPassword()
{
    std::string p = Env("SELECTSQL_TEST_SYSDBA_PASSWORD");
    // Without the variable the embedded default serves, and Create writes the same value into
    // CREATE DATABASE, so it opens the file later.
    return p.empty() ? kEmbeddedPassword : p;
}

std::unique_ptr<FirebirdTestDb> FirebirdTestDb::Embedded(const std::string& script)
{
    std::unique_ptr<FirebirdTestDb> db(new FirebirdTestDb);
    if (!db->m_dir.isValid())
        throw std::runtime_error("no temporary folder");
    // The file lives inside the temporary folder, which goes away with the object, so an embedded
    // database needs no drop in the destructor.
    db->m_path = (db->m_dir.path() + "/test.fdb").toStdString();
    db->m_databaseString = db->m_path;
    db->Create(script);
    return db;
}

std::unique_ptr<FirebirdTestDb> FirebirdTestDb::OnServer(const std::string& script)
{
    if (!ServerConfigured())
        return nullptr;
    std::unique_ptr<FirebirdTestDb> db(new FirebirdTestDb);
    db->m_server = true;
    // A random name, "t" plus 16 hex digits of a UUID, keeps tests that share the server folder
    // from colliding.
    db->m_path = Env("SELECTSQL_TEST_SERVER_DIR") + "/t" +
                 QUuid::createUuid().toString(QUuid::Id128).left(16).toStdString() + ".fdb";
    db->m_databaseString = ServerAddress() + ":" + db->m_path;
    db->Create(script);
    return db;
}

FirebirdTestDb::~FirebirdTestDb()
{
    if (m_server) {
        // The server owns the file; dropping it fails while a test still holds
        // a connection, and removing the name is enough then.
        QProcess isql;
        isql.start("isql-fb", {"-q", "-user", "SYSDBA", "-password", QString::fromStdString(SysdbaPassword()),
                               QString::fromStdString(m_databaseString)});
        isql.write("DROP DATABASE;\n");
        isql.closeWriteChannel();
        isql.waitForFinished(30000);
        QFile::remove(QString::fromStdString(m_path));
    }
}

void FirebirdTestDb::Create(const std::string& script)
{
    // isql-fb starts without a database here, so the credentials go into the CREATE statement
    // itself.
    std::string create = "CREATE DATABASE '" + m_databaseString + "' USER 'SYSDBA' PASSWORD '" +
                         SysdbaPassword() + "' PAGE_SIZE 8192 DEFAULT CHARACTER SET NONE;\n";
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start("isql-fb", {"-q", "-bail"});
    isql.write(create.c_str());
    isql.closeWriteChannel();
    isql.waitForFinished(60000);
    const QByteArray out = isql.readAll();
    // Besides the exit code, the merged output is searched for "Statement failed", so an error
    // reported only as text still raises.
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0 || out.contains("Statement failed"))
        throw std::runtime_error("isql-fb could not create " + m_databaseString + ": " + out.toStdString());
    // The script runs in a second isql session that connects to the new database as SYSDBA.
    if (!script.empty())
        Run(script);
}

void FirebirdTestDb::Run(const std::string& script) const
{
    QFile input(QDir::tempPath() + "/selectsql-" + QUuid::createUuid().toString(QUuid::Id128) + ".sql");
    if (!input.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the script file");
    input.write(script.c_str(), static_cast<qint64>(script.size()));
    // The appended COMMIT keeps the script's changes even when it ends without one; the leading
    // newline parts it from an unterminated last line.
    input.write("\nCOMMIT;\n");
    input.close();

    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start("isql-fb",
               {"-q", "-bail", "-user", "SYSDBA", "-password", QString::fromStdString(SysdbaPassword()), "-i",
                input.fileName(), QString::fromStdString(m_databaseString)});
    isql.waitForFinished(600000);
    const QByteArray out = isql.readAll();
    // The script file is removed before any throw, so a failure leaves no file behind.
    input.remove();
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        throw std::runtime_error("isql-fb failed on " + m_databaseString + ": " + out.toStdString());
}

std::vector<AnsiString> FirebirdTestDb::ParamLines(const AnsiString& user, const AnsiString& password) const
{
    // An empty password means SYSDBA's, so ParamLines("SYSDBA") gives a working login.
    const AnsiString pass = password.empty() ? AnsiString(SysdbaPassword()) : password;
    return {"DriverName=Interbase",
            "Database=" + m_databaseString,
            "RoleName=RoleName",
            "User_Name=" + user,
            "Password=" + pass,
            "ServerCharSet=",
            "SQLDialect=3",
            "BlobSize=-1",
            "CommitRetain=False",
            "WaitOnLocks=True",
            "ErrorResourceFile=",
            "LocaleCode=0000",
            "Interbase TransIsolation=ReadCommited",
            "Trim Char=False"};
}

std::vector<std::string> FirebirdTestDb::SplitStatements(const std::string& script)
{
    std::vector<std::string> out;
    std::string current;
    char quote = 0;
    for (char c : script) {
        // Inside a quote only the matching quote ends it, so the ";" in 'a;b' does not split; a
        // doubled '' closes and reopens, keeping the text whole.
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            // Each ";" is dropped and blank pieces are skipped: "A; ;B" gives "A" and "B", while
            // "A; B" gives "A" and " B" with its space.
            if (current.find_first_not_of(" \t\r\n") != std::string::npos)
                out.push_back(current);
            current.clear();
            continue;
        }
        current.push_back(c);
    }
    // A last statement without ";" is still returned.
    if (current.find_first_not_of(" \t\r\n") != std::string::npos)
        out.push_back(current);
    return out;
}
