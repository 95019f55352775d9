// The main window while a large answer runs: a generated table of the
// embedded engine queried from the window as the operator does it. Prints
// the longest gap between two turns of the event loop from the click to the
// report window on screen, the time to get there, and how long "Annuler"
// takes to give the window back, during the fetch, during a statement that
// returns no row yet, and during the writing of a CSV file of three times the
// rows (whose target must stay untouched). The databases are kept in /tmp/selectsql-bench-report.
//
//     bench_window [rows]        (1,000,000 rows by default)
#include "BenchDatabase.h"
#include "app/FormQueryProgress.h"
#include "app/FormRichEditInfo.h"
#include "app/FormSelectSQLU.h"
#include "app/SelectSQL.h"
#include "data/TarnClientDataSet.h"
#include "tools/Constantes.h"
#include "ui/Application.h"
#include "ui/PlatformDialogs.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using namespace bench;

// The longest time between two firings of a 1 ms timer: how long the event
// loop was kept from turning.
class GapWatch
{
public:
    GapWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void Start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start(1);
    }
    double StopMs()
    {
        m_timer.stop();
        return static_cast<double>(std::max(m_longest, m_clock.nsecsElapsed() - m_last)) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// The save dialog answered with `path`.
class SaveTo : public PlatformDialogs
{
public:
    QString path;
    bool asked = false;
    std::optional<QString> OpenFile(QWidget*, const FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> SaveFile(QWidget*, const FileDialogRequest&) override
    {
        asked = true;
        return path;
    }
    Answer Confirm(QWidget*, const QString&, const QString&) override { return Answer::Cancel; }
    bool Print(QWidget*, QPrinter&) override { return false; }
};

// Clicks `button` from the event loop and returns once its handler has
// ended; `watch` runs meanwhile every 2 ms.
void ClickAndWatch(QPushButton* button, const std::function<void()>& watch)
{
    bool done = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, watch);
    poll.start(2);
    QTimer::singleShot(0, [&] {
        button->click();
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

TFormQueryProgress* ProgressWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TFormQueryProgress*>(w); p && p->isVisible())
            return p;
    return nullptr;
}

size_t CountShown(const TFormQueryProgress& window)
{
    return window.LabelCount->text().section(QLatin1Char(':'), 1).trimmed().toULongLong();
}

// Runs the window's query and shows its report; prints the figures.
void MeasureReport(TFormSelectSQL& form, int rows)
{
    form.Memo1->setPlainText(QString::fromLatin1(kReportQuery));
    GapWatch gaps;
    QElapsedTimer clock;
    double shownMs = -1, longestMs = -1;
    bool progressSeen = false;
    gaps.Start();
    clock.start();
    ClickAndWatch(form.ButtonSelect, [&] {
        progressSeen = progressSeen || ProgressWindow();
        auto* report = qobject_cast<TFRichEditInfo*>(QApplication::activeModalWidget());
        if (report && shownMs < 0) {
            shownMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            longestMs = gaps.StopMs();
            report->close();
        }
    });
    std::printf("%8d rows, from the click to the report window: %.0f ms, progress window %s;"
                " longest gap between event-loop turns %.1f ms\n",
                rows, shownMs, progressSeen ? "shown" : "not shown", longestMs);
    std::fflush(stdout);
}

// Clicks `button`, then "Annuler" once `ready` holds for the progress window;
// prints how long the window took to be usable again.
void MeasureCancel(const char* what, TFormSelectSQL& form, QPushButton* button,
                   const std::function<bool(TFormQueryProgress&)>& ready)
{
    QElapsedTimer clock;
    bool clicked = false;
    size_t countAtClick = 0;
    GapWatch gaps;
    gaps.Start();
    bool finished = false;
    ClickAndWatch(button, [&] {
        // A run that ended before it could be cancelled shows its result.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            finished = true;
            modal->close();
            return;
        }
        TFormQueryProgress* progress = ProgressWindow();
        if (!clicked && progress && ready(*progress)) {
            clicked = true;
            countAtClick = CountShown(*progress);
            clock.start();
            progress->ButtonCancel->click();
        }
    });
    const double backMs = clicked ? static_cast<double>(clock.nsecsElapsed()) / 1e6 : -1;
    if (finished && !clicked) {
        std::printf("    %s: ended before the progress window could be used\n", what);
        return;
    }
    std::printf("    Annuler %s (at %zu records): the window usable again after %.0f ms (controls %s),"
                " longest gap %.1f ms\n",
                what, countAtClick, backMs, form.Memo1->isEnabled() ? "enabled" : "DISABLED", gaps.StopMs());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    InitializeUnits();
    TApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    std::unique_ptr<TSQLConnection> connection = Connection(rows);
    CurrentConnection = connection.get();
    SaveTo dialogs;
    SetDialogs(&dialogs);
    {
        TFormSelectSQL form(connection.get(), nullptr);
        form.show();
        // Opens the connection first, as the first query of a session would.
        form.Memo1->setPlainText(QStringLiteral("select 1 from RDB$DATABASE"));
        ClickAndWatch(form.ButtonSelect, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });

        MeasureReport(form, rows);

        form.Memo1->setPlainText(QString::fromLatin1(kReportQuery));
        MeasureCancel("while the rows are fetched", form, form.ButtonSelect,
                      [](TFormQueryProgress& p) { return CountShown(p) > 0; });
        MeasureCancel("once every row is read (report rendered or filled)", form, form.ButtonSelect,
                      [rows](TFormQueryProgress& p) { return CountShown(p) >= static_cast<size_t>(rows); });
        form.Memo1->setPlainText(
            QStringLiteral("select count(*) from RDB$TYPES a, RDB$TYPES b, RDB$TYPES c, RDB$TYPES d"));
        MeasureCancel("while a statement runs without rows yet", form, form.ButtonSelect,
                      [](TFormQueryProgress&) { return true; });

        // The CSV file: cancelled once the writing has begun.
        const QString target = kFolder + QStringLiteral("/cancelled-export.csv");
        {
            QFile file(target);
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write("untouched\r\n");
        }
        dialogs.path = target;
        // Three times the table, so that writing the file lasts past the
        // progress window's delay.
        form.Memo1->setPlainText(QStringLiteral("SELECT A.ID, A.NOM, A.VILLE, A.MONTANT, A.JOUR, A.CODE, B.K"
                                                " FROM R A, (SELECT FIRST 3 ID AS K FROM R) B"));
        MeasureCancel("while the CSV file is written", form, form.ButtonExportCSv,
                      [&](TFormQueryProgress&) { return dialogs.asked; });
        QFile file(target);
        file.open(QIODevice::ReadOnly);
        std::printf("    the CSV target after the cancel: %s; temporary files left beside it: %lld\n",
                    file.readAll() == "untouched\r\n" ? "untouched" : "CHANGED",
                    static_cast<long long>(
                        QDir(kFolder).entryList({QStringLiteral("cancelled-export.csv.*")}).size()));
    }
    SetDialogs(nullptr);
    CurrentConnection = nullptr;
    return 0;
}
