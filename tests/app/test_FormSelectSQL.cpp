// Tests of the main window on a real embedded database: its layout, loading a
// query file, changing the database, running queries one after the other and
// a query the server rejects.
#include "ProgramTestSupport.h"

#include "app/FormRichEditInfo.h"
#include "app/FormSelectSQLU.h"
#include "app/SelectSQL.h"
#include "data/SqlConnection.h"
#include "data/TarnClientDataSet.h"
#include "data/UDBExpressConnection.h"
#include "support/ScriptedDialogs.h"
#include "ui/Controls.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <unistd.h>

using namespace program_test;

namespace {

const char* const kPupils = "CREATE TABLE ELEVE (ID INTEGER, NOM VARCHAR(20));"
                            "INSERT INTO ELEVE VALUES (1, 'Dupont');"
                            "INSERT INTO ELEVE VALUES (2, 'L\xe9vy');";

class FormSelectSQLTest : public RunningProgramTest
{
protected:
    void SetUp() override
    {
        RunningProgramTest::SetUp();
        StartProgram(FirebirdTestDb::Embedded(kPupils));
    }
};

} // namespace

// Checks the window's design-time state: size, position, font, each control's name, text, geometry
// and tag, the dialogs' filters, the initial dataset flags, the tab order and how the controls
// follow a resize.
TEST_F(FormSelectSQLTest, LayoutTextsTagsAndAnchors)
{
    TFormSelectSQL& form = Form();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Selection"));
    EXPECT_EQ(form.size(), QSize(621, 359));
    EXPECT_EQ(form.pos(), QPoint(83, 156));
    EXPECT_EQ(form.font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(form.font().pixelSize(), 11);

    // One row per control; followsBottom and stretches drive the resize check at the end of the
    // test, where they say how each geometry must move or grow.
    struct Control
    {
        QWidget* widget;
        const char* name;
        QString text;
        QRect geometry;
        bool followsRight, followsBottom, stretches;
        int tag;
    };
    // ButtonExportCSv is the only control expected to carry tag 1; every other control keeps tag
    // 0.
    const Control controls[] = {
        {form.Label1,
         "Label1",
         QStringLiteral("Base de données : "),
         {26, 14, 92, 13},
         false,
         false,
         false,
         0},
        {form.Buttonbase, "Buttonbase", QStringLiteral("Changer"), {120, 12, 75, 18}, false, false, false, 0},
        {form.Memo1, "Memo1", QString(), {16, 40, 594, 257}, false, false, true, 0},
        {form.ButtonLoadFile,
         "ButtonLoadFile",
         QStringLiteral("1/ Charger fichier sql ou copier la requête dans le cadre"),
         {16, 306, 305, 25},
         false,
         true,
         false,
         0},
        {form.ButtonSelect,
         "ButtonSelect",
         QStringLiteral("2/ Afficher la sélection"),
         {360, 306, 169, 25},
         false,
         true,
         false,
         0},
        {form.ButtonExportCSv,
         "ButtonExportCSv",
         QStringLiteral("2/ Exporter sélection vers csv"),
         {360, 330, 169, 25},
         false,
         true,
         false,
         1},
    };
    // SCOPED_TRACE puts the control's name on any failure inside the loop, since all rows share
    // the same assertions.
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.widget->objectName(), QString::fromLatin1(c.name));
        EXPECT_EQ(c.widget->geometry(), c.geometry);
        EXPECT_EQ(Tag(c.widget), c.tag);
        // Text is compared only for push buttons and labels, so the empty QString given for Memo1
        // is never checked here; the memo's content is checked through toPlainText just below.
        if (auto* button = qobject_cast<QPushButton*>(c.widget)) {
            EXPECT_EQ(button->text(), c.text);
        }
        if (auto* label = qobject_cast<QLabel*>(c.widget)) {
            EXPECT_EQ(label->text(), c.text);
        }
    }
    EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
    EXPECT_EQ(form.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form.LabelBase->pos(), QPoint(211, 15));
    // The query-file dialog has no filter, while the database dialog keeps its pattern filter; the
    // load and change tests later check that each dialog is opened with these values.
    EXPECT_TRUE(form.OpenDialog1.filter.isEmpty());
    EXPECT_TRUE(form.OpenDialog1.defaultExt.isEmpty());
    EXPECT_EQ(form.OpenDialogBase.filter, QStringLiteral("*.gdb|*.gdb"));
    // ASSERT stops the test here if the form has no dataset, since the next lines dereference it.
    ASSERT_NE(form.CDS, nullptr);
    EXPECT_FALSE(form.CDS->Active());
    EXPECT_FALSE(form.CDS->DefaultReconcileError);
    EXPECT_FALSE(form.CDS->IdKeyOnly());

    // Tab order: the controls that take the focus, in the window's focus chain.
    std::vector<QWidget*> tabOrder;
    // Walks Qt's circular focus chain from the form until it returns to the form, keeping only
    // direct children that accept Tab focus, so labels and any nested widgets drop out of the
    // list.
    for (QWidget* w = form.nextInFocusChain(); w != &form; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->parentWidget() == &form)
            tabOrder.push_back(w);
    EXPECT_EQ(tabOrder, (std::vector<QWidget*>{form.Memo1, form.ButtonSelect, form.ButtonLoadFile,
                                               form.ButtonExportCSv, form.Buttonbase}));
    EXPECT_EQ(form.Label1->focusPolicy(), Qt::NoFocus);

    // Saves a screenshot only when the environment variable names a folder; without it the test
    // does nothing here.
    if (const char* shots = std::getenv("SELECTSQL_SHOT_DIR"))
        form.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/FormSelectSQL.png"));

    // Grows the window by 100 by 50. Worked example: Memo1 goes from 594x257 to 694x307 at the
    // same corner, ButtonSelect moves from (360,306) to (360,356) with its size unchanged, and
    // Label1 does not move.
    form.resize(621 + 100, 359 + 50);
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        QRect expected = c.geometry;
        if (c.stretches)
            expected.setSize(expected.size() + QSize(100, 50));
        if (c.followsBottom)
            expected.translate(0, 50);
        EXPECT_EQ(c.widget->geometry(), expected);
    }
}

// At creation the label shows the test database's string and the connection holds it as its
// Database parameter, but no connection is opened yet.
TEST_F(FormSelectSQLTest, FormCreateShowsTheDatabaseParameter)
{
    EXPECT_EQ(Form().LabelBase->text().toStdString(), m_db->DatabaseString());
    EXPECT_EQ(Database().Params().Value("Database"), m_db->DatabaseString());
    EXPECT_FALSE(Database().Connected());
}

// Each case writes the same query with a different line-break style; all four must land in the
// memo as identical text with LF breaks and the eight-bit byte shown as the accented name.
TEST_F(FormSelectSQLTest, LoadingAQueryFileTakesEveryLineBreakStyleAndEightBitText)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"crlf", "select NOM\r\nfrom ELEVE\r\nwhere NOM = 'L\xe9vy'\r\n"},
        {"lf", "select NOM\nfrom ELEVE\nwhere NOM = 'L\xe9vy'\n"},
        {"cr", "select NOM\rfrom ELEVE\rwhere NOM = 'L\xe9vy'\r"},
        {"mixed", "select NOM\rfrom ELEVE\nwhere NOM = 'L\xe9vy'\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file, so a file left by an earlier case cannot make a later one
        // pass.
        const QString file = Path(QString::fromLatin1(c.name) + QStringLiteral(".sql"));
        WriteTestFile(file, c.bytes);
        // Queues the path that the scripted open dialog returns on the next click.
        m_dialogs.openAnswers.push_back(file);
        ClickAsOperator(Form().ButtonLoadFile);
        EXPECT_EQ(Form().Memo1->toPlainText(),
                  QStringLiteral("select NOM\nfrom ELEVE\nwhere NOM = 'Lévy'\n"));
    }
    // Unlike the database dialog, the query-file dialog is opened with an empty filter.
    EXPECT_TRUE(m_dialogs.openRequests.back().filter.isEmpty());

    // Cancelling keeps the text.
    m_dialogs.openAnswers.push_back(std::nullopt);
    ClickAsOperator(Form().ButtonLoadFile);
    EXPECT_EQ(Form().Memo1->toPlainText(), QStringLiteral("select NOM\nfrom ELEVE\nwhere NOM = 'Lévy'\n"));

    // The loaded query runs.
    WhenModal([](QWidget* modal) { modal->close(); });
    ClickAsOperator(Form().ButtonSelect);
    // Only one of the two seeded rows has the accented name, so a count of 1 shows the loaded
    // bytes reached the server as that name.
    EXPECT_EQ(Form().CDS->RecordCount(), 1);
}

TEST_F(FormSelectSQLTest, AFileThatCannotBeLoadedLeavesTheTextAsItWas)
{
    Form().Memo1->setPlainText(QStringLiteral("select 1 from RDB$DATABASE"));
    const QString missing = Path(QStringLiteral("absent.sql"));
    const QString huge = Path(QStringLiteral("huge.sql"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Extending the file to one byte past MemoCapacity trips the capacity check without
        // writing any data.
        ASSERT_TRUE(file.resize(TFormSelectSQL::MemoCapacity + 1)); // sparse: nothing is written
    }
    struct Case
    {
        QString path;
        QString message;
    };
    // Missing file, a directory and an oversized file: the first two messages end with the
    // system's error text, while the capacity message names no path.
    const Case cases[] = {
        {missing,
         QStringLiteral("Impossible d'ouvrir le fichier \"%1\". No such file or directory.").arg(missing)},
        {Path(QString()), QStringLiteral("Impossible d'ouvrir le fichier \"%1\". Is a directory.")
                              .arg(QDir(Path(QString())).absolutePath())},
        {huge, QStringLiteral("Le texte dépasse la capacité du mémo.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        m_dialogs.openAnswers.push_back(c.path);
        auto box = ExpectErrorBox();
        ClickAsOperator(Form().ButtonLoadFile);
        EXPECT_TRUE(box->shown);
        EXPECT_EQ(box->title, QStringLiteral("SelectSQL"));
        EXPECT_EQ(box->text, c.message);
        // After every failed load the memo still holds the query set at the start of the test.
        EXPECT_EQ(Form().Memo1->toPlainText(), QStringLiteral("select 1 from RDB$DATABASE"));
    }
}

TEST_F(FormSelectSQLTest, ChangingTheDatabaseReconnectsAlsoWhenCancelled)
{
    // Cancelled: the connection still opens and the label shows the parameter.
    m_dialogs.openAnswers.push_back(std::nullopt);
    ClickAsOperator(Form().Buttonbase);
    EXPECT_TRUE(Database().Connected());
    EXPECT_EQ(Form().LabelBase->text().toStdString(), m_db->DatabaseString());
    EXPECT_EQ(m_dialogs.openRequests.back().filter, QStringLiteral("*.gdb|*.gdb"));

    // Picked: a local configured string takes the picked path unchanged.
    auto other = FirebirdTestDb::Embedded("CREATE TABLE AUTRE (X INTEGER); INSERT INTO AUTRE VALUES (7);");
    // A result set is opened first so the test can see that changing the database closes it.
    Form().Memo1->setPlainText(QStringLiteral("select NOM from ELEVE"));
    WhenModal([](QWidget* modal) { modal->close(); });
    ClickAsOperator(Form().ButtonSelect);
    ASSERT_TRUE(Form().CDS->Active());

    m_dialogs.openAnswers.push_back(QString::fromStdString(other->FilePath()));
    ClickAsOperator(Form().Buttonbase);
    EXPECT_FALSE(Form().CDS->Active());
    EXPECT_TRUE(Database().Connected());
    EXPECT_EQ(Database().Params().Value("Database"), other->FilePath());
    EXPECT_EQ(Form().LabelBase->text().toStdString(), other->FilePath());
    // The label must be at least as wide as its size hint, so a longer path is not cut off.
    EXPECT_GE(Form().LabelBase->width(), Form().LabelBase->sizeHint().width());

    Form().Memo1->setPlainText(QStringLiteral("select X from AUTRE"));
    WhenModal([](QWidget* modal) { modal->close(); });
    ClickAsOperator(Form().ButtonSelect);
    ASSERT_TRUE(Form().CDS->Active());
    // The value 7 comes from the second database's seed script, proving the select ran against the
    // newly picked file.
    EXPECT_EQ(Form().CDS->Fields(0).AsString(), "7");
}

TEST_F(FormSelectSQLTest, ADatabaseThatCannotBeOpenedKeepsTheLabelAndTheNewParameter)
{
    const QString bad = Path(QStringLiteral("pas-une-base.gdb"));
    WriteTestFile(bad, "not a database");
    m_dialogs.openAnswers.push_back(bad);
    auto box = ExpectErrorBox();
    ClickAsOperator(Form().Buttonbase);
    EXPECT_TRUE(box->shown);
    EXPECT_FALSE(Database().Connected());
    // A failed open still leaves the new path in the connection parameters, while the label keeps
    // the old string; the label changes only once a connection succeeds.
    EXPECT_EQ(Database().Params().Value("Database"), bad.toStdString());
    EXPECT_EQ(Form().LabelBase->text().toStdString(), m_db->DatabaseString());
}

TEST_F(FormSelectSQLTest, EachRunFreesThePreviousResultSet)
{
    // QPointer turns null once its object is deleted; this one watches the dataset the form
    // created before any query ran.
    QPointer<TTarnClientDataSet> placeholder = Form().CDS.get();
    Form().Memo1->setPlainText(QStringLiteral("select NOM\n\n   from ELEVE\norder by ID"));
    // Two runs in a row; the strings serve only as trace labels.
    for (const char* button : {"report", "report again"}) {
        SCOPED_TRACE(button);
        QPointer<TTarnClientDataSet> previous = Form().CDS.get();
        // shared_ptr lets the modal handler, which runs later inside the dialog's event loop,
        // write into storage the test still reads after the lambda returns.
        auto report = std::make_shared<QString>();
        WhenModal([report](QWidget* modal) {
            if (auto* window = qobject_cast<TFRichEditInfo*>(modal))
                *report = window->windowTitle() + QStringLiteral("|") + window->editor->toPlainText();
            modal->close();
        });
        ClickAsOperator(Form().ButtonSelect);
        // The dataset from before this click must already be deleted, so each run replaces rather
        // than reuses its result set.
        EXPECT_TRUE(previous.isNull());
        ASSERT_NE(Form().CDS, nullptr);
        EXPECT_TRUE(Form().CDS->Active());
        // The new dataset is bound to the connection in CurrentConnection.
        EXPECT_EQ(Form().CDS->Connection(), CurrentConnection);
        EXPECT_EQ(Form().CDS->RecordCount(), 2);
        // An empty title; the report holds the rows.
        EXPECT_TRUE(report->startsWith(QStringLiteral("|")));
        EXPECT_TRUE(report->contains(QStringLiteral("Dupont")));
        EXPECT_TRUE(report->contains(QStringLiteral("Lévy")));
    }
    EXPECT_TRUE(placeholder.isNull());
}

TEST_F(FormSelectSQLTest, ARejectedQueryShowsTheErrorAndLeavesTheWindowUsable)
{
    struct Case
    {
        QString query;
        QString inMessage;
    };
    const Case cases[] = {
        {QStringLiteral("select * from TABLE_ABSENTE"), QStringLiteral("TABLE_ABSENTE")},
        // Only blank lines: an empty query text.
        {QStringLiteral("\n   \n\t"), QStringLiteral("Requête, nom de table ou nom de procédure manquant.")},
        {QString(), QStringLiteral("Requête, nom de table ou nom de procédure manquant.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        Form().Memo1->setPlainText(c.query);
        auto box = ExpectErrorBox();
        ClickAsOperator(Form().ButtonSelect);
        ASSERT_TRUE(box->shown);
        EXPECT_EQ(box->title, QStringLiteral("SelectSQL"));
        EXPECT_TRUE(box->text.contains(c.inMessage)) << box->text.toStdString();
        ASSERT_NE(Form().CDS, nullptr);
        // After each rejection the form still has a dataset, but it is inactive.
        EXPECT_FALSE(Form().CDS->Active());
    }

    // A query ending in a line comment takes the rest of the text with it.
    Form().Memo1->setPlainText(QStringLiteral("select count(*) from ELEVE -- tous\nwhere ID = 1"));
    WhenModal([](QWidget* modal) { modal->close(); });
    ClickAsOperator(Form().ButtonSelect);
    ASSERT_TRUE(Form().CDS->Active());
    // The count is 2, both seeded rows, so the "where ID = 1" line did not filter anything.
    EXPECT_EQ(Form().CDS->Fields(0).AsString(), "2");
}

TEST_F(FormSelectSQLTest, TabLeavesTheQueryAreaInTheTabOrder)
{
    TFormSelectSQL& form = Form();
    // The window must be active for key clicks to move the focus between its controls.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.Memo1->setPlainText(QStringLiteral("select NOM from ELEVE"));
    // Expected focus after each Tab starting from Memo1; the last entry shows that Tab wraps round
    // to the memo.
    const std::vector<QWidget*> forward{form.ButtonSelect, form.ButtonLoadFile, form.ButtonExportCSv,
                                        form.Buttonbase, form.Memo1};
    form.Memo1->setFocus();
    for (QWidget* next : forward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    // Focus is back on Memo1, the last forward entry; skipping it with rbegin()+1 makes Shift+Tab
    // visit Buttonbase, ButtonExportCSv, ButtonLoadFile and ButtonSelect in that order.
    for (auto it = forward.rbegin() + 1; it != forward.rend(); ++it) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), *it) << (*it)->objectName().toStdString();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.Memo1);
    // A Backtab key sent straight to the memo also leaves it, and neither Tab nor Backtab typed a
    // character into the query.
    QTest::keyClick(form.Memo1, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), form.Buttonbase);
    EXPECT_EQ(form.Memo1->toPlainText(), QStringLiteral("select NOM from ELEVE")) << "no tab typed";
}

TEST_F(FormSelectSQLTest, CtrlReturnAndF9ShowTheSelection)
{
    TFormSelectSQL& form = Form();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const QString query = QStringLiteral("select NOM from ELEVE order by ID");
    const struct
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier},
        {"Ctrl+Enter", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier},
        {"F9", Qt::Key_F9, Qt::NoModifier},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        form.Memo1->setPlainText(query);
        // Back from the previous report window.
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        form.Memo1->setFocus();
        QPointer<TTarnClientDataSet> previous = form.CDS.get();
        auto report = ReadReport();
        RunFromEventLoop([&] { QTest::keyClick(form.Memo1, k.key, k.modifiers); });
        EXPECT_TRUE(previous.isNull()) << "the query ran";
        EXPECT_TRUE(report->contains(QStringLiteral("Dupont"))) << report->toStdString();
        EXPECT_EQ(form.Memo1->toPlainText(), query) << "no line break typed";
    }
    // Plain Return still breaks the line.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.Memo1->setFocus();
    form.Memo1->moveCursor(QTextCursor::End);
    // If plain Return ran the query, this dataset would be deleted; it must survive while a line
    // break is added.
    QPointer<TTarnClientDataSet> kept = form.CDS.get();
    QTest::keyClick(form.Memo1, Qt::Key_Return);
    EXPECT_EQ(form.Memo1->toPlainText(), query + QStringLiteral("\n"));
    EXPECT_FALSE(kept.isNull());
}

TEST_F(FormSelectSQLTest, ACharacterOutsideTheCodePageIsRefusedAndNothingChanges)
{
    Form().Memo1->setPlainText(QStringLiteral("select NOM from ELEVE"));
    WhenModal([](QWidget* modal) { modal->close(); });
    ClickAsOperator(Form().ButtonSelect);
    // Keeps a watch on the active result set to show that a refused query leaves it in place.
    QPointer<TTarnClientDataSet> previous = Form().CDS.get();
    ASSERT_TRUE(previous->Active());

    Form().Memo1->setPlainText(QString::fromUtf8("select NOM from ELEVE\nwhere NOM = '\u4e2d'"));
    auto box = ExpectErrorBox();
    ClickAsOperator(Form().ButtonSelect);
    ASSERT_TRUE(box->shown);
    EXPECT_EQ(box->text, QString::fromUtf8("La requête contient le caractère U+4E2D (ligne 2, colonne 14), "
                                           "absent de la page de code Windows-1252."));
    EXPECT_FALSE(previous.isNull()) << "the previous result set stays";
    EXPECT_TRUE(previous->Active());
}

TEST_F(FormSelectSQLTest, ChangerOpensADatabaseInAnAccentedFolder)
{
    auto other = FirebirdTestDb::Embedded("CREATE TABLE AUTRE (X INTEGER); INSERT INTO AUTRE VALUES (7);");
    const QString folder = Path(QStringLiteral("bases été"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Both the folder and the file name carry accents, so the path needs conversion before it
    // reaches the database parameter.
    const QString picked = folder + QStringLiteral("/élèves.gdb");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(other->FilePath()), picked));
    m_dialogs.openAnswers.push_back(picked);
    ClickAsOperator(Form().Buttonbase);
    EXPECT_TRUE(Database().Connected());
    // The connection parameter holds the path as converted by QStringToAnsi, while the label shows
    // the original Unicode path.
    EXPECT_EQ(Database().Params().Value("Database"), QStringToAnsi(picked));
    EXPECT_EQ(Form().LabelBase->text(), picked);
    Form().Memo1->setPlainText(QStringLiteral("select X from AUTRE"));
    auto report = ReadReport();
    ClickAsOperator(Form().ButtonSelect);
    EXPECT_TRUE(report->contains(QStringLiteral("7"))) << report->toStdString();
}

TEST_F(FormSelectSQLTest, NulInTheQueryIsRefusedWithAFrenchMessage)
{
    // QChar(0) is placed in the middle of the text, so the query would otherwise look complete up
    // to the null.
    Form().Memo1->setPlainText(QStringLiteral("select NOM from ELEVE") + QChar(0) +
                               QStringLiteral(" where 1 = 0"));
    auto box = ExpectErrorBox();
    ClickAsOperator(Form().ButtonSelect);
    ASSERT_TRUE(box->shown);
    EXPECT_EQ(
        box->text,
        QStringLiteral("La requête contient un caractère nul (code 0) : elle n'est pas envoyée au serveur."));
    // The query is not sent, so the dataset stays inactive.
    EXPECT_FALSE(Form().CDS->Active());
}

TEST_F(FormSelectSQLTest, CsvExportNamesAnAccentedFileAndSaysWhichFolderIsMissing)
{
    Form().Memo1->setPlainText(QStringLiteral("select ID, NOM from ELEVE order by ID"));
    const QString target = Path(QStringLiteral("réponse été.csv"));
    m_dialogs.saveAnswers.push_back(target);
    MessageRecorder messages;
    ClickAsOperator(Form().ButtonExportCSv);
    // The export writes a header row, then one line per row, separated by semicolons and ended by
    // CRLF, with the name written in eight-bit bytes.
    EXPECT_EQ(ReadTestFile(target), "ID;NOM\r\n1;Dupont\r\n2;L\xe9vy\r\n");

    // The file's parent folder does not exist, so creating it fails; the message starts with the
    // quoted path and ends with the system's error text.
    const QString missing = Path(QStringLiteral("absent-é/x.csv"));
    m_dialogs.saveAnswers.push_back(missing);
    auto box = ExpectErrorBox();
    ClickAsOperator(Form().ButtonExportCSv);
    ASSERT_TRUE(box->shown);
    EXPECT_TRUE(box->text.startsWith(QStringLiteral("Impossible de créer le fichier \"") + missing +
                                     QStringLiteral("\". ")))
        << box->text.toStdString();
}
