// Long queries from the main window on a real embedded database, driven as an
// operator: the window "Requête en cours" of a query that runs for long,
// "Annuler" while the statement runs and while its rows are fetched (no
// report, no file, no error, the window usable for the next query), and the
// main window closed through its close box during a query.
#include "ProgramTestSupport.h"

#include "app/FormQueryProgress.h"
#include "app/FormRichEditInfo.h"
#include "app/FormSelectSQLU.h"
#include "data/TarnClientDataSet.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWindow>

#include <cstdlib>

using namespace program_test;

namespace {

const char* const kPupils = "CREATE TABLE ELEVE (ID INTEGER, NOM VARCHAR(20));"
                            "INSERT INTO ELEVE VALUES (1, 'Dupont');"
                            "INSERT INTO ELEVE VALUES (2, 'L\xe9vy');";

// Queries that run for far longer than any test: a statement that computes
// for hours before its single row, and one whose rows come one after the
// other for minutes.
const QString kNoRowForHours =
    QStringLiteral("select count(*) from RDB$TYPES a, RDB$TYPES b, RDB$TYPES c, RDB$TYPES d");
const QString kRowsForMinutes =
    QStringLiteral("select a.RDB$TYPE, b.RDB$TYPE from RDB$TYPES a, RDB$TYPES b, RDB$TYPES c, RDB$TYPES d");

TFormQueryProgress* VisibleProgressWindow()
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

// Runs `action` once, from the event loop, when the progress window shows and
// `ready` holds for it. Gives up after `timeoutMs`.
void WhenProgress(std::function<bool(TFormQueryProgress&)> ready,
                  std::function<void(TFormQueryProgress&)> action, int timeoutMs = 60000)
{
    auto timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        TFormQueryProgress* window = VisibleProgressWindow();
        if (window && ready(*window)) {
            timer->stop();
            timer->deleteLater();
            action(*window);
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

// Every modal window that shows while it lives (report, message, error box):
// recorded and closed.
class ModalRecorder
{
public:
    ModalRecorder()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                seen << QString::fromLatin1(modal->metaObject()->className());
                modal->close();
            }
        });
        m_timer.start(10);
    }
    QStringList seen;

private:
    QTimer m_timer;
};

class FormQueryProgressTest : public RunningProgramTest
{
protected:
    void SetUp() override
    {
        RunningProgramTest::SetUp();
        StartProgram(FirebirdTestDb::Embedded(kPupils));
    }

    std::vector<QWidget*> Controls() const
    {
        return {Form().Memo1, Form().ButtonSelect, Form().ButtonLoadFile, Form().ButtonExportCSv,
                Form().Buttonbase};
    }

    // After a run that showed nothing: the window as it was, ready for the
    // next query, which shows its report.
    void ExpectUsableWindow()
    {
        EXPECT_FALSE(Form().Running());
        EXPECT_EQ(VisibleProgressWindow(), nullptr);
        for (QWidget* control : Controls())
            EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        const QString report = Report(QStringLiteral("select NOM from ELEVE order by ID"));
        EXPECT_TRUE(report.contains(QStringLiteral("Dupont"))) << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("Nombre d'enregistrements : 2")));
    }
};

} // namespace

TEST_F(FormQueryProgressTest, ALongQueryShowsTheProgressWindowOverTheDisabledMainWindow)
{
    Form().Memo1->setPlainText(kRowsForMinutes);
    struct Seen
    {
        QString title, label, button;
        bool modal = true;
        bool controlsDisabled = false;
        bool formEnabled = false;
        size_t count = 0;
    };
    auto seen = std::make_shared<Seen>();
    // Once some records are read, and again after a later refresh of the count.
    WhenProgress([](TFormQueryProgress& p) { return CountShown(p) > 0; },
                 [this, seen](TFormQueryProgress& p) {
                     seen->title = p.windowTitle();
                     seen->label = p.LabelCount->text();
                     seen->button = p.ButtonCancel->text();
                     seen->modal = p.isModal() || QApplication::activeModalWidget() != nullptr;
                     seen->count = CountShown(p);
                     seen->controlsDisabled = true;
                     for (QWidget* control : Controls())
                         seen->controlsDisabled = seen->controlsDisabled && !control->isEnabled();
                     seen->formEnabled = Form().isEnabled();
                     if (const char* shots = std::getenv("SELECTSQL_SHOT_DIR"))
                         p.grab().save(QString::fromLocal8Bit(shots) +
                                       QStringLiteral("/FormQueryProgress.png"));
                     const size_t first = seen->count;
                     WhenProgress([first](TFormQueryProgress& later) { return CountShown(later) > first; },
                                  [](TFormQueryProgress& later) { later.ButtonCancel->click(); });
                 });
    ModalRecorder modals;
    ClickAsOperator(Form().ButtonSelect);

    EXPECT_EQ(seen->title, QStringLiteral("Requête en cours"));
    EXPECT_TRUE(seen->label.startsWith(QStringLiteral("Enregistrements lus : ")))
        << seen->label.toStdString();
    EXPECT_GT(seen->count, 0u);
    EXPECT_EQ(seen->button, QStringLiteral("Annuler"));
    EXPECT_FALSE(seen->modal);
    EXPECT_TRUE(seen->controlsDisabled);
    EXPECT_TRUE(seen->formEnabled);
    EXPECT_TRUE(modals.seen.isEmpty()) << modals.seen.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(m_guard.Fired());
}

TEST_F(FormQueryProgressTest, AnnulerStopsTheQueryAndShowsNothing)
{
    const auto clickAnnuler = [](TFormQueryProgress& p) { p.ButtonCancel->click(); };
    struct Case
    {
        const char* name;
        QString query;
        QPushButton* TFormSelectSQL::*button;
        std::function<bool(TFormQueryProgress&)> ready;
        std::function<void(TFormQueryProgress&)> cancel;
    };
    const Case cases[] = {
        {"statement without rows yet, report", kNoRowForHours, &TFormSelectSQL::ButtonSelect,
         [](TFormQueryProgress&) { return true; }, clickAnnuler},
        {"rows being fetched, report", kRowsForMinutes, &TFormSelectSQL::ButtonSelect,
         [](TFormQueryProgress& p) { return CountShown(p) > 0; }, clickAnnuler},
        {"rows being fetched, CSV export", kRowsForMinutes, &TFormSelectSQL::ButtonExportCSv,
         [](TFormQueryProgress& p) { return CountShown(p) > 0; }, clickAnnuler},
        {"the progress window's close box", kNoRowForHours, &TFormSelectSQL::ButtonSelect,
         [](TFormQueryProgress&) { return true; },
         [](TFormQueryProgress& p) {
             // Accepted at once: the window never stands in the way of
             // closing every window when the application ends.
             EXPECT_TRUE(p.windowHandle()->close());
             EXPECT_FALSE(p.isVisible());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form().Memo1->setPlainText(c.query);
        m_dialogs.saveAnswers.push_back(Path(QStringLiteral("annule.csv")));
        WhenProgress(c.ready, c.cancel);
        {
            ModalRecorder modals;
            MessageRecorder messages;
            ClickAsOperator(Form().*c.button);

            // No report, no message, no error box, no save dialog, no file.
            EXPECT_TRUE(modals.seen.isEmpty()) << modals.seen.join(QLatin1Char(',')).toStdString();
            EXPECT_TRUE(messages.messages.empty());
        }
        EXPECT_TRUE(m_dialogs.saveRequests.empty());
        EXPECT_TRUE(QDir(Path(QString())).entryList({QStringLiteral("annule.csv*")}).isEmpty());
        // What was read is gone.
        ASSERT_NE(Form().CDS, nullptr);
        EXPECT_FALSE(Form().CDS->Active());
        EXPECT_EQ(Form().CDS->RecordCount(), 0);
        m_dialogs.saveAnswers.clear();
        ExpectUsableWindow();
    }
    EXPECT_FALSE(m_guard.Fired());
}

TEST_F(FormQueryProgressTest, ClosingTheMainWindowDuringAQueryCancelsIt)
{
    // The close box as the window manager delivers it: through the platform
    // window, where a window blocked by a modal one would ignore it.
    Form().Memo1->setPlainText(kNoRowForHours);
    WhenProgress([](TFormQueryProgress&) { return true; },
                 [this](TFormQueryProgress&) { Form().windowHandle()->close(); });
    ModalRecorder modals;
    ClickAsOperator(Form().ButtonSelect);

    EXPECT_FALSE(Form().isVisible());
    EXPECT_TRUE(modals.seen.isEmpty()) << modals.seen.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(Form().CDS->Active());
    EXPECT_FALSE(Form().Running());
    EXPECT_EQ(VisibleProgressWindow(), nullptr);
    EXPECT_FALSE(m_guard.Fired());
}

namespace {

class QueryProgressProgramTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        InitializeUnits();
    }

    ScriptedDialogs m_dialogs;
    ModalGuard m_guard;
};

} // namespace

TEST_F(QueryProgressProgramTest, ClosingTheWindowDuringAQueryEndsTheProgramAsUsual)
{
    auto db = FirebirdTestDb::Embedded(kPupils);
    WriteSettings(db->DatabaseString());
    QTimer::singleShot(0, qApp, [this] {
        ASSERT_NE(FormSelectSQL, nullptr);
        // Watched from the click on, whatever the start-up took.
        WhenProgress([](TFormQueryProgress&) { return true; },
                     [this](TFormQueryProgress&) {
                         // A setting changed behind the program's back is
                         // written over when the program ends as usual.
                         std::string ini = ReadTestFile(IniPath());
                         const size_t at = ini.find("CheckMaxId=0");
                         ASSERT_NE(at, std::string::npos);
                         ini.replace(at, 12, "CheckMaxId=1");
                         WriteTestFile(IniPath(), ini);
                         FormSelectSQL->windowHandle()->close();
                     });
        FormSelectSQL->Memo1->setPlainText(kNoRowForHours);
        FormSelectSQL->ButtonSelect->click();
    });
    EXPECT_EQ(RunSelectSQLProgram(), 0);
    EXPECT_EQ(FormSelectSQL, nullptr);
    EXPECT_NE(ReadTestFile(IniPath()).find("CheckMaxId=0"), std::string::npos);
    EXPECT_FALSE(m_guard.Fired());
}
