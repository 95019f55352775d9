// Speed and memory of the result report: a generated table of the embedded
// engine loaded into a result set, then rendered and shown in the report
// window up to its first paint. Prints, for each size, the load time, the
// time from the start of rendering to the first paint, the report text size
// and the process memory against it. The databases are kept in
// /tmp/selectsql-bench-report between runs.
#include "app/FormRichEditInfo.h"
#include "app/core/ReportRenderer.h"
#include "data/SqlConnection.h"
#include "data/TarnClientDataSet.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTextBlock>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

const QString kFolder = QStringLiteral("/tmp/selectsql-bench-report");

// A line of /proc/self/status in kilobytes ("VmRSS", "VmHWM").
long StatusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return 0;
}

void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A table R of `rows` rows whose report lines are about 80 characters.
QString Database(int rows)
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

void Measure(int rows)
{
    const QString path = Database(rows);
    TSQLConnection connection;
    connection.LoginPrompt = false;
    for (const char* line : {"DriverName=Interbase", "User_Name=SYSDBA", "Password=masterkey", "SQLDialect=3",
                             "ServerCharSet=", "BlobSize=-1", "Trim Char=False"})
        connection.Params().Add(line);
    connection.Params().Add("Database=" + QStringToAnsi(path));

    TTarnClientDataSet dataSet(nullptr, &connection);
    QElapsedTimer timer;
    timer.start();
    dataSet.OpenSQL("SELECT ID, NOM, VILLE, MONTANT, JOUR, CODE FROM R ORDER BY ID");
    const qint64 loadMs = timer.elapsed();
    const long rssBefore = StatusKb("VmRSS");
    ResetPeakMemory();

    // Rendering, filling the editor, showing the window and its first paint.
    timer.restart();
    auto form = std::make_unique<TFRichEditInfo>();
    form->RenderDataSet(dataSet);
    const qint64 renderMs = timer.elapsed();
    bool painted = false;
    struct PaintWatch : QObject
    {
        bool* painted;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                *painted = true;
            return false;
        }
    } watch;
    watch.painted = &painted;
    form->editor->viewport()->installEventFilter(&watch);
    form->show();
    while (!painted)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 shownMs = timer.elapsed();

    const double textMb = static_cast<double>(form->editor->document()->characterCount()) / 1e6;
    const double rssMb = StatusKb("VmRSS") / 1024.0;
    const double peakMb = StatusKb("VmHWM") / 1024.0;
    const int lineLength = form->editor->document()->firstBlock().text().section(QChar(0x2028), 0, 0).size();
    std::printf("%8d rows (lines of %d characters, report text %.1f MB): load %lld ms; "
                "render %lld ms, first paint %lld ms after the start of rendering\n",
                rows, lineLength, textMb, static_cast<long long>(loadMs), static_cast<long long>(renderMs),
                static_cast<long long>(shownMs));
    std::printf("         memory: process %.0f MB (%.1f x text), peak while rendering %.0f MB (%.1f x text),"
                " growth %.0f MB (%.1f x text)\n",
                rssMb, rssMb / textMb, peakMb, peakMb / textMb, rssMb - rssBefore / 1024.0,
                (rssMb - rssBefore / 1024.0) / textMb);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Sizes on the command line, or the two of the target: 200,000 rows shown
    // within 1 s, 1,000,000 within 5 s, memory at most 8 x the text.
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {200000, 1000000};
    for (int rows : sizes)
        Measure(rows);
    return 0;
}
