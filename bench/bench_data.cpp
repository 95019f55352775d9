// Loading a large answer into the in-memory result set and exporting it to CSV,
// against a plain fetch-and-discard through the same client library and
// against isql-fb writing the same answer to a file. Prints the medians of
// three runs, the ratios and the memory added per loaded row.
//
// The data (1,000,000 mixed rows and 100,000 rows with a short text blob) is
// made once through the embedded engine and kept in /tmp/selectsql-bench.
// With SELECTSQL_TEST_SERVER (and SELECTSQL_TEST_SERVER_DIR,
// SELECTSQL_TEST_SYSDBA_PASSWORD) set, the same runs go through that server.
#include "data/DataSetUtils.h"
#include "data/FbClientApi.h"
#include "data/FbDriver.h"
#include "data/SqlConnection.h"
#include "data/TarnClientDataSet.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// Measures how long a large answer takes to load into the result set and to export as CSV, against
// a raw fetch through the client library and against isql-fb writing the same answer to a file,
// and how much resident memory each loaded row adds. MakeData builds the cached database once
// through isql-fb. Measure then times each case three times through Median3, which records both
// wall and processor time, and prints the medians and their ratios. main measures the embedded
// engine on the cached file first, then, only when both server variables are set, a copy placed in
// the server's folder.
const char* const kCacheFolder = "/tmp/selectsql-bench";
const char* const kCacheFile = "/tmp/selectsql-bench/bench-v1.fdb";
const char* const kMixedSql = "SELECT * FROM BENCH";
const char* const kBlobSql = "SELECT * FROM MEMOS";

std::string Env(const char* name)
{
    // getenv gives null for an unset variable; turning that into an empty string lets callers test
    // with empty(), so unset and empty count the same.
    const char* v = std::getenv(name);
    return v ? v : "";
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Processor time of this process and its finished children (user + system):
// on a shared machine it moves much less than the wall clock.
double CpuNow()
{
    double total = 0;
    // Children are counted only once they have been waited for, so isql-fb's time enters the total
    // after waitForFinished returns.
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        // Seconds and microseconds are summed apart: 1 s 600000 µs user plus 0 s 700000 µs system
        // gives 1 + 1.3 = 2.3 s.
        total += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

struct Time
{
    double wall = 0;
    double cpu = 0;
};

// Medians of three runs.
template <typename F> Time Median3(F&& run)
{
    std::vector<double> walls, cpus;
    for (int i = 0; i < 3; ++i) {
        const double start = Now();
        const double cpuStart = CpuNow();
        run();
        walls.push_back(Now() - start);
        cpus.push_back(CpuNow() - cpuStart);
    }
    // Wall and processor times are sorted separately, so the two medians may come from different
    // runs; walls 2.1, 1.9, 2.4 sort to 1.9, 2.1, 2.4 and give 2.1.
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[1], cpus[1]};
}

long RssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // rfind at position 0 tests for the prefix; atol skips the spaces and stops at " kB", so
    // "VmRSS:   123456 kB" gives 123456, and a missing line gives 0.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

bool RunIsql(const QStringList& args, const std::string& input, const QString& output = {})
{
    QProcess isql;
    if (!output.isEmpty())
        isql.setStandardOutputFile(output);
    isql.start("isql-fb", args);
    isql.write(input.c_str());
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    if (isql.exitCode() != 0)
        std::fprintf(stderr, "isql-fb: %s\n", isql.readAllStandardError().constData());
    // Success needs both a normal exit and code 0; the error text is printed only for a nonzero
    // code.
    return isql.exitStatus() == QProcess::NormalExit && isql.exitCode() == 0;
}

void MakeData()
{
    // The file's presence alone marks the data as made, so every later run reuses it.
    if (QFile::exists(kCacheFile))
        return;
    std::printf("making the data once in %s ...\n", kCacheFile);
    std::fflush(stdout);
    // mkdir -p creates the folder and does not fail when it already exists.
    std::system((std::string("mkdir -p ") + kCacheFolder).c_str());
    const std::string script =
        std::string("CREATE DATABASE '") + kCacheFile +
        "' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET NONE;\n"
        "CREATE TABLE BENCH (ID INTEGER NOT NULL, NOM VARCHAR(40), CODE CHAR(10),"
        " MONTANT NUMERIC(15,2), TAUX DOUBLE PRECISION, JOUR DATE, HEURE TIME,"
        " MOMENT TIMESTAMP, NOTE VARCHAR(20), GRAND BIGINT);\n"
        "CREATE TABLE MEMOS (ID INTEGER NOT NULL, TEXTE BLOB SUB_TYPE TEXT);\n"
        "COMMIT;\n"
        "SET TERM ^;\n"
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN\n"
        "  WHILE (I < 1000000) DO BEGIN\n"
        "    INSERT INTO BENCH VALUES (:I, 'Nom ' || :I || ' et prénom ' || MOD(:I, 97),\n"
        "      'C' || MOD(:I, 1000), CAST(:I * 1.37 - 5000 AS NUMERIC(15,2)), :I / 3.0e0,\n"
        "      DATEADD(MOD(:I, 20000) DAY TO DATE '1970-01-01'),\n"
        "      DATEADD(MOD(:I, 86400) SECOND TO TIME '00:00:00'),\n"
        "      DATEADD(:I SECOND TO TIMESTAMP '2020-01-01 00:00:00'),\n"
        "      IIF(MOD(:I, 5) = 0, NULL, 'Note ' || MOD(:I, 20)),\n"
        "      IIF(MOD(:I, 3) = 0, NULL, :I * CAST(1000003 AS BIGINT)));\n"
        "    I = I + 1;\n"
        "  END\n"
        "  I = 0;\n"
        "  WHILE (I < 100000) DO BEGIN\n"
        "    INSERT INTO MEMOS VALUES (:I, 'Texte ' || :I || ' du mémo,' || ASCII_CHAR(13)"
        " || ASCII_CHAR(10) || 'sur deux lignes.');\n"
        "    I = I + 1;\n"
        "  END\n"
        "END^\n"
        "SET TERM ;^\n"
        "COMMIT;\n";
    // -bail stops isql-fb at the first error; the partial database is then removed so the next run
    // makes it again, and the process ends.
    if (!RunIsql({"-q", "-bail"}, script)) {
        QFile::remove(kCacheFile);
        std::fprintf(stderr, "could not make the data\n");
        std::exit(1);
    }
}

// The reference: every row fetched through the client library and dropped
// (blobs read into one reused buffer).
size_t PlainFetch(const FbConnectOptions& options, const char* sql)
{
    const FbClientLibrary& api = FbClientLibrary::Load(options.libraryName);
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    // Each parameter block entry is a tag, a one-byte length and the value, after the version
    // byte; the lengths therefore must fit in a char.
    std::string dpb{isc_dpb_version1, isc_dpb_user_name, static_cast<char>(options.user.size())};
    dpb += options.user;
    dpb += {isc_dpb_password, static_cast<char>(options.password.size())};
    dpb += options.password;
    api.attach_database(status, 0, options.database.c_str(), &db, static_cast<short>(dpb.size()), dpb.data());
    api.Check(status);
    isc_tr_handle tr = 0;
    // Read-committed with record versions and waiting on locks, the same kind of transaction the
    // connection parameters ask for.
    const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                        isc_tpb_wait};
    api.start_transaction(status, &tr, 1, &db, static_cast<unsigned short>(sizeof tpb), tpb);
    api.Check(status);
    isc_stmt_handle stmt = 0;
    api.dsql_allocate_statement(status, &db, &stmt);
    api.Check(status);
    // Room for 64 output columns; prepare fills sqld with the real count, using dialect 3.
    std::vector<char> daMemory(XSQLDA_LENGTH(64));
    auto* da = reinterpret_cast<XSQLDA*>(daMemory.data());
    da->version = SQLDA_VERSION1;
    da->sqln = 64;
    api.dsql_prepare(status, &tr, &stmt, 0, sql, 3, da);
    api.Check(status);
    std::vector<std::vector<char>> buffers(static_cast<size_t>(da->sqld));
    std::vector<short> indicators(static_cast<size_t>(da->sqld));
    for (int i = 0; i < da->sqld; ++i) {
        // Two extra bytes cover the length prefix that VARCHAR columns carry before their text.
        buffers[static_cast<size_t>(i)].resize(static_cast<size_t>(da->sqlvar[i].sqllen) + 2);
        da->sqlvar[i].sqldata = buffers[static_cast<size_t>(i)].data();
        da->sqlvar[i].sqlind = &indicators[static_cast<size_t>(i)];
    }
    api.dsql_execute(status, &tr, &stmt, SQLDA_VERSION1, nullptr);
    api.Check(status);
    size_t rows = 0;
    char blobBuffer[8192];
    // dsql_fetch returns 0 for each row; any other value, the end of the answer or an error, ends
    // the loop.
    while (api.dsql_fetch(status, &stmt, SQLDA_VERSION1, da) == 0) {
        ++rows;
        for (int i = 0; i < da->sqld; ++i) {
            const XSQLVAR& v = da->sqlvar[i];
            // The low bit of sqltype marks a nullable column; only blob columns need more work,
            // and a null blob has no id to open.
            if ((v.sqltype & ~1) != SQL_BLOB || ((v.sqltype & 1) && *v.sqlind < 0))
                continue;
            isc_blob_handle blob = 0;
            ISC_QUAD id;
            std::memcpy(&id, v.sqldata, sizeof id);
            api.open_blob2(status, &db, &tr, &blob, &id, 0, nullptr);
            unsigned short got = 0;
            ISC_STATUS rc;
            // get_segment returns 0 for a whole segment and isc_segment for a part of one; both
            // mean more to read into the same buffer.
            while ((rc = api.get_segment(status, &blob, &got, sizeof blobBuffer, blobBuffer)) == 0 ||
                   rc == isc_segment) {
            }
            api.close_blob(status, &blob);
        }
    }
    // The status of the clean-up calls is not checked.
    api.dsql_free_statement(status, &stmt, DSQL_drop);
    api.commit_transaction(status, &tr);
    api.detach_database(status, &db);
    return rows;
}

void Print(const char* what, const Time& t)
{
    std::printf("%-28s %7.2f s wall %7.2f s cpu\n", what, t.wall, t.cpu);
    std::fflush(stdout);
}

void Ratio(const char* what, const Time& a, const Time& b, const char* target)
{
    // Wall over wall and processor over processor: OpenSQL at 2.6 s against a plain fetch at 2.0 s
    // gives 1.30.
    std::printf("  %-24s %5.2f wall %5.2f cpu   (target %s)\n", what, a.wall / b.wall, a.cpu / b.cpu, target);
}

void Measure(const AnsiString& database, const AnsiString& password, const char* label, bool cpuCountsAll)
{
    TSQLConnection connection;
    connection.KeepConnection = false;
    for (const AnsiString& line :
         {"Database=" + database, AnsiString("User_Name=SYSDBA"), "Password=" + password,
          AnsiString("SQLDialect=3"), AnsiString("WaitOnLocks=True")})
        connection.Params().Add(line);
    // Built from the same parameters, so PlainFetch attaches to the same database with the same
    // user and password as the result set.
    const FbConnectOptions options = connection.ConnectOptions();
    const std::string out = std::string(kCacheFolder) + "/answer.";

    std::printf("-- %s (%s)\n", label, database.c_str());
    // Through a server the fetching work is done in the server process, which neither counter
    // includes.
    if (!cpuCountsAll)
        std::printf(
            "   (through a server the server's own processor time is not counted: read the wall times)\n");
    std::fflush(stdout);
    // isql-fb needs the file to itself through the embedded engine: run it
    // before this process attaches.
    const Time isql = Median3([&] {
        QFile::remove(QString::fromStdString(out + "isql"));
        RunIsql({"-q", "-user", "SYSDBA", "-password", QString::fromStdString(password),
                 QString::fromStdString(database)},
                std::string(kMixedSql) + ";\n", QString::fromStdString(out + "isql"));
    });
    Print("isql-fb to a file", isql);

    size_t rows = 0;
    const Time plain = Median3([&] { rows = PlainFetch(options, kMixedSql); });
    Print(("plain fetch, " + std::to_string(rows) + " rows").c_str(), plain);

    double bytesPerRow = 0;
    {
        // The rise in resident memory across one load, divided by the row count, gives the cost
        // per row: 120,000 kB over 1,000,000 rows is about 122.9 bytes.
        const long before = RssKb();
        // Scoped to the block so the loaded rows are freed before the timed runs.
        TTarnClientDataSet ds(nullptr, &connection);
        ds.OpenSQL(kMixedSql);
        const long after = RssKb();
        bytesPerRow = (after - before) * 1024.0 / ds.RecordCount();
    }
    std::printf("%-28s %7.1f bytes\n", "memory added per row", bytesPerRow);

    // Each run builds and destroys its own result set, so every timing includes a full load.
    const Time open = Median3([&] {
        TTarnClientDataSet ds(nullptr, &connection);
        ds.OpenSQL(kMixedSql);
    });
    Print("OpenSQL", open);
    const Time openCsv = Median3([&] {
        TTarnClientDataSet ds(nullptr, &connection);
        ds.OpenSQL(kMixedSql);
        SaveDataSetToFile(ds, out + "csv");
    });
    Print("OpenSQL + CSV file", openCsv);

    // The blob answer reads every memo's text through the segment loop.
    const Time blobPlain = Median3([&] { PlainFetch(options, kBlobSql); });
    Print("plain fetch, 100,000 blobs", blobPlain);
    const Time blobOpen = Median3([&] {
        TTarnClientDataSet ds(nullptr, &connection);
        ds.OpenSQL(kBlobSql);
    });
    Print("OpenSQL, 100,000 blobs", blobOpen);

    std::printf("ratios:\n");
    Ratio("OpenSQL / plain", open, plain, "<= 1.3");
    Ratio("OpenSQL+CSV / plain", openCsv, plain, "<= 1.5");
    Ratio("OpenSQL+CSV / isql-fb", openCsv, isql, "< 0.5");
    Ratio("blobs OpenSQL / plain", blobOpen, blobPlain, "-");
    std::printf("  %-24s %5.0f bytes   (target <= 130)\n\n", "memory per row", bytesPerRow);
    std::fflush(stdout);
    QFile::remove(QString::fromStdString(out + "isql"));
    QFile::remove(QString::fromStdString(out + "csv"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        // May end the process when the data cannot be made.
        MakeData();
        Measure(kCacheFile, "masterkey", "embedded engine", true);

        const std::string server = Env("SELECTSQL_TEST_SERVER");
        const std::string serverDir = Env("SELECTSQL_TEST_SERVER_DIR");
        if (!server.empty() && !serverDir.empty()) {
            const std::string copy = serverDir + "/bench.fdb";
            // QFile::copy does not overwrite an existing file, so any earlier copy is removed
            // first.
            QFile::remove(QString::fromStdString(copy));
            if (!QFile::copy(kCacheFile, QString::fromStdString(copy)))
                throw EMirvaneError("cannot copy the data to " + copy);
            // The server process must be able to open the copy; errors are discarded and the
            // result is not checked.
            std::system(("chown firebird:firebird '" + copy + "' 2>/dev/null").c_str());
            // The connection string joins the host and the path with a colon.
            Measure(server + ":" + copy, Env("SELECTSQL_TEST_SYSDBA_PASSWORD"), "loopback server", false);
            QFile::remove(QString::fromStdString(copy));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_data: %s\n", e.what());
        return 1;
    }
    return 0;
}
