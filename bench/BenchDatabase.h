#pragma once
// Shared pieces of the benchmarks: the process's memory figures and the
// generated report tables of the embedded engine, kept in
// /tmp/selectsql-bench-report between runs.

#include "data/SqlConnection.h"
#include "tools/AnsiText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace bench {

inline const QString kFolder = QStringLiteral("/tmp/selectsql-bench-report");

// A line of /proc/self/status in kilobytes ("VmRSS", "VmHWM").
inline long StatusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return 0;
}

inline void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A table R of `rows` rows whose report lines are about 80 characters.
inline QString Database(int rows)
{
    QDir().mkpath(kFolder);
    const QString path = kFolder + QStringLiteral("/report80_%1.fdb").arg(rows);
    if (QFileInfo::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    const QString script =
        QStringLiteral(
            "CREATE DATABASE '%1' PAGE_SIZE 16384;\n"
            "CREATE TABLE R (ID INTEGER, NOM VARCHAR(30), VILLE VARCHAR(20), MONTANT NUMERIC(9,2),"
            " JOUR DATE, CODE CHAR(6));\n"
            "SET TERM ^;\n"
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN\n"
            "  WHILE (I < %2) DO BEGIN\n"
            "    INSERT INTO R VALUES (:I, 'Nom de famille ' || :I, 'Ville numero ' || MOD(:I, 997),"
            " MOD(:I, 100000) / 7.0, DATEADD(MOD(:I, 3650) DAY TO DATE '2015-01-01'),"
            " 'C-' || MOD(:I, 10000));\n"
            "    I = I + 1;\n"
            "  END\n"
            "END^\n"
            "SET TERM ;^\n"
            "COMMIT;\n")
            .arg(partial)
            .arg(rows);
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q")});
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    if (isql.exitCode() != 0 || !QFileInfo::exists(partial)) {
        std::fprintf(stderr, "isql-fb failed: %s\n", isql.readAll().constData());
        std::exit(1);
    }
    QFile::rename(partial, path);
    return path;
}

// A closed connection to a report table's database through the embedded engine.
inline std::unique_ptr<TSQLConnection> Connection(int rows)
{
    auto connection = std::make_unique<TSQLConnection>();
    connection->LoginPrompt = false;
    for (const char* line : {"DriverName=Interbase", "User_Name=SYSDBA", "Password=masterkey", "SQLDialect=3",
                             "ServerCharSet=", "BlobSize=-1", "Trim Char=False"})
        connection->Params().Add(line);
    connection->Params().Add("Database=" + QStringToAnsi(Database(rows)));
    return connection;
}

// The query of a report table: lines of about 80 characters.
inline const char* const kReportQuery = "SELECT ID, NOM, VILLE, MONTANT, JOUR, CODE FROM R ORDER BY ID";

} // namespace bench
