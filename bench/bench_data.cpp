// Loading a large answer into the in-memory result set and exporting it to CSV,
// against a plain fetch-and-discard through the same client library and
// against isql-fb writing the same answer to a file. Prints the medians of
// three runs, the ratios and the memory added per loaded row.
//
// The data (1,000,000 mixed rows and 100,000 rows with a short text blob) is
// made once through the embedded engine and kept in /tmp/selectsql-bench.
// With SELECTSQL_TEST_SERVER (and SELECTSQL_TEST_SERVER_DIR,
// SELECTSQL_TEST_SYSDBA_PASSWORD) set, the same runs go through that server.
#include "BenchData.h"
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

using namespace bench;

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Processor time of this process and its finished children (user + system):
// on a shared machine it moves much less than the wall clock.
double CpuNow()
{
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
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
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[1], cpus[1]};
}

long RssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

void Print(const char* what, const Time& t)
{
    std::printf("%-28s %7.2f s wall %7.2f s cpu\n", what, t.wall, t.cpu);
    std::fflush(stdout);
}

void Ratio(const char* what, const Time& a, const Time& b, const char* target)
{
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
    const FbConnectOptions options = connection.ConnectOptions();
    const std::string out = std::string(kCacheFolder) + "/answer.";

    std::printf("-- %s (%s)\n", label, database.c_str());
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
        const long before = RssKb();
        TTarnClientDataSet ds(nullptr, &connection);
        ds.OpenSQL(kMixedSql);
        const long after = RssKb();
        bytesPerRow = (after - before) * 1024.0 / ds.RecordCount();
    }
    std::printf("%-28s %7.1f bytes\n", "memory added per row", bytesPerRow);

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
        MakeData();
        Measure(kCacheFile, "masterkey", "embedded engine", true);

        const std::string server = Env("SELECTSQL_TEST_SERVER");
        const std::string serverDir = Env("SELECTSQL_TEST_SERVER_DIR");
        if (!server.empty() && !serverDir.empty()) {
            const std::string copy = serverDir + "/bench.fdb";
            QFile::remove(QString::fromStdString(copy));
            if (!QFile::copy(kCacheFile, QString::fromStdString(copy)))
                throw EMirvaneError("cannot copy the data to " + copy);
            std::system(("chown firebird:firebird '" + copy + "' 2>/dev/null").c_str());
            Measure(server + ":" + copy, Env("SELECTSQL_TEST_SYSDBA_PASSWORD"), "loopback server", false);
            QFile::remove(QString::fromStdString(copy));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_data: %s\n", e.what());
        return 1;
    }
    return 0;
}
