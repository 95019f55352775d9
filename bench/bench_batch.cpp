// The batch tool on large answers, each run a process of its own as an
// operator starts it: the CSV against a plain fetch-and-discard of the same
// answer through the same client library (the two in turn, A B A B, medians
// of three), the CSV's peak memory at 1,000,000 and 3,000,000 rows, the text
// report against the CSV and at 5,000,000 rows, and how long the tool takes
// to end after SIGINT in the middle of an export.
//
// Uses the data of bench_data (made once in /tmp/selectsql-bench), copied into
// a folder of this run's own (the embedded engine gives a file to one process
// at a time), through the embedded engine; larger answers repeat the
// 1,000,000 rows with UNION ALL.
//
//     bench_batch                 all the measures
//     bench_batch discard SQL DB  (a child) fetches SQL's answer from DB and drops it
#include "BenchData.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace bench;

// This run's folder: its copy of the data, settings, answers.
std::string g_work;
std::string g_data;

std::string RepeatedSql(int times)
{
    std::string sql = kMixedSql;
    for (int i = 1; i < times; ++i)
        sql += std::string(" UNION ALL ") + kMixedSql;
    return sql;
}

struct Run
{
    double wall = 0;
    double maxRssMb = 0;
    int status = -1;
};

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Starts `args` with standard output and error to /dev/null (or `output`);
// `whileRunning` gets the child's id and runs before the wait.
Run RunProcess(const std::vector<std::string>& args, const std::function<void(pid_t)>& whileRunning = {})
{
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const double start = Now();
    const pid_t child = fork();
    if (child == 0) {
        setenv("XDG_CONFIG_HOME", (g_work + "/config").c_str(), 1);
        setenv("LC_ALL", "fr_FR.UTF-8", 1);
        freopen("/dev/null", "w", stdout);
        freopen((g_work + "/stderr.log").c_str(), "a", stderr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (whileRunning)
        whileRunning(child);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Run run;
    run.wall = Now() - start;
    run.maxRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Figures
{
    double wall = 0;
    double rss = 0;
};

Figures MedianOf(const std::vector<Run>& runs)
{
    std::vector<double> walls, rss;
    for (const Run& r : runs) {
        walls.push_back(r.wall);
        rss.push_back(r.maxRssMb);
    }
    return {Median(walls), Median(rss)};
}

std::string g_batch;
std::string g_self;

std::vector<std::string> Batch(const std::string& sql, const char* output, const std::string& target)
{
    return {g_batch, "--ini-folder", g_work, "--query", sql, output, target};
}

std::vector<std::string> Discard(const std::string& sql)
{
    return {g_self, "discard", sql, g_data};
}

// A and B in turn, three times each; the medians and the median of the
// pairwise ratios.
void Pair(const char* what, const std::vector<std::string>& a, const std::vector<std::string>& b,
          const char* target, Figures* aOut = nullptr, Figures* bOut = nullptr)
{
    std::vector<Run> as, bs;
    std::vector<double> ratios;
    for (int i = 0; i < 3; ++i) {
        as.push_back(RunProcess(a));
        bs.push_back(RunProcess(b));
        ratios.push_back(as.back().wall / bs.back().wall);
        if (as.back().status != 0 || bs.back().status != 0)
            std::printf("   (a run ended with status %d / %d)\n", as.back().status, bs.back().status);
    }
    const Figures fa = MedianOf(as), fb = MedianOf(bs);
    std::printf("%-44s A %6.2f s %6.0f MB | B %6.2f s %6.0f MB | A/B %5.2f (target %s)\n", what, fa.wall,
                fa.rss, fb.wall, fb.rss, Median(ratios), target);
    std::fflush(stdout);
    if (aOut)
        *aOut = fa;
    if (bOut)
        *bOut = fb;
}

void WriteSettings()
{
    QDir().mkpath(QString::fromStdString(g_work + "/config"));
    QFile ini(QString::fromStdString(g_work + "/Mirvane.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write((std::string("[General]\r\nBaseName=") + g_data +
               "\r\nBaseServer=\r\nUserName=SYSDBA\r\nPassword=masterkey\r\n")
                  .c_str());
}

int DiscardMain(const char* sql)
{
    FbConnectOptions options;
    options.database = g_data;
    options.user = "SYSDBA";
    options.password = "masterkey";
    return PlainFetch(options, sql) > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        if (argc == 4 && std::string(argv[1]) == "discard") {
            g_data = argv[3];
            return DiscardMain(argv[2]);
        }
        g_self = QCoreApplication::applicationFilePath().toStdString();
        g_batch = (QCoreApplication::applicationDirPath() + "/../app/selectsql-batch").toStdString();
        MakeData();
        QTemporaryDir work(QStringLiteral("/tmp/selectsql-bench-batch-XXXXXX"));
        g_work = work.path().toStdString();
        g_data = g_work + "/bench.fdb";
        if (!QFile::copy(kCacheFile, QString::fromStdString(g_data)))
            throw EMirvaneError("cannot copy the data to " + g_data);
        WriteSettings();
        const std::string csv = g_work + "/answer.csv";
        const std::string report = g_work + "/answer.txt";
        std::printf("embedded engine; each figure the median of 3 runs; A and B run in turn\n");

        Figures csv1, csv3, report1, report5, discard1, discard5;
        Pair("1M rows: batch CSV (A) / fetch-and-discard (B)", Batch(kMixedSql, "--csv", csv),
             Discard(kMixedSql), "<= 1.2", &csv1, &discard1);
        Pair("3M rows: batch CSV (A) / fetch-and-discard (B)", Batch(RepeatedSql(3), "--csv", csv),
             Discard(RepeatedSql(3)), "-", &csv3);
        std::printf("%-44s %6.0f MB at 1M, %6.0f MB at 3M: %+.1f%% (target <= 64 MB, within 10%%)\n",
                    "batch CSV peak memory", csv1.rss, csv3.rss, 100.0 * (csv3.rss - csv1.rss) / csv1.rss);
        Pair("1M rows: batch report (A) / batch CSV (B)", Batch(kMixedSql, "--report", report),
             Batch(kMixedSql, "--csv", csv), "<= 1.5", &report1);
        std::printf("%-44s %6.0f MB (target <= 250 MB)\n", "batch report peak memory at 1M", report1.rss);
        // The engine itself takes more than five times as long for the
        // five-fold UNION ALL: the fetch-and-discard of the same answers
        // shows how much.
        Pair("5M rows: batch report (A) / fetch-and-discard (B)", Batch(RepeatedSql(5), "--report", report),
             Discard(RepeatedSql(5)), "-", &report5, &discard5);
        std::printf("%-44s %5.2f (target <= 5.5); fetch-and-discard 5M / 1M: %5.2f\n", "batch report 5M / 1M",
                    report5.wall / report1.wall, discard5.wall / discard1.wall);

        // SIGINT once the export is well under way (its temporary file exists
        // and the run has gone on for a second).
        std::vector<double> endings;
        for (int i = 0; i < 3; ++i) {
            double signalled = 0;
            double ended = 0;
            const Run run = RunProcess(Batch(RepeatedSql(5), "--csv", csv), [&](pid_t child) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                signalled = Now();
                kill(child, SIGINT);
            });
            ended = Now();
            endings.push_back(ended - signalled);
            if (run.status != 130)
                std::printf("   (status %d after SIGINT)\n", run.status);
        }
        std::printf("%-44s %6.3f s (target <= 2 s; max %.3f s)\n", "SIGINT during a CSV export: ended after",
                    Median(endings), *std::max_element(endings.begin(), endings.end()));
        QFile::remove(QString::fromStdString(csv));
        QFile::remove(QString::fromStdString(report));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_batch: %s\n", e.what());
        return 1;
    }
    return 0;
}
