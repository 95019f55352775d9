// Speed and memory of the result report: a generated table of the embedded
// engine loaded into a result set, then rendered and shown in the report
// window up to its first paint. Prints, for each size, the load time, the
// time from the start of rendering to the first paint, the report text size
// and the process memory against it. The databases are kept in
// /tmp/selectsql-bench-report between runs.
#include "BenchDatabase.h"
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

using namespace bench;

void Measure(int rows)
{
    std::unique_ptr<TSQLConnection> connection = Connection(rows);
    TTarnClientDataSet dataSet(nullptr, connection.get());
    QElapsedTimer timer;
    timer.start();
    dataSet.OpenSQL(kReportQuery);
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
