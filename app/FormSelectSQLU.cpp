// The query tool's main window: layout, anchors, and the handlers that change
// the database, load a query file, run the query and export its result.
#include "app/FormSelectSQLU.h"

#include "app/FormQueryProgress.h"
#include "app/FormRichEditInfo.h"
#include "app/core/ReportRenderer.h"
#include "data/DataSetUtils.h"
#include "data/SqlConnection.h"
#include "data/TarnClientDataSet.h"
#include "settings/MirvaneIniU.h"
#include "tools/Constantes.h"
#include "tools/Errors.h"
#include "tools/FonctionsUtiles.h"
#include "tools/TextLines.h"
#include "ui/Application.h"
#include "ui/Controls.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QThread>

#include <algorithm>

namespace {

// Interrupts what a run waits for on the connection (a statement on the
// server); callable from any thread while the run uses the connection.
std::function<void()> CancelHook(TSQLConnection* connection)
{
    if (!connection)
        return {};
    return [connection] { connection->CancelOperation(); };
}

} // namespace

// The progress of one run (query or export) of the window: the controls are
// disabled and the progress window shows while it lasts past its delay; the
// window cancels it when it is closed meanwhile.
class TFormSelectSQL::RunScope
{
public:
    explicit RunScope(TFormSelectSQL& form)
        : m_form(form), m_progress(&form, {form.Memo1, form.ButtonSelect, form.ButtonLoadFile,
                                           form.ButtonExportCSv, form.Buttonbase})
    {
        m_form.m_progress = &m_progress;
    }
    ~RunScope() { m_form.m_progress = nullptr; }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

    TQueryProgress& Progress() { return m_progress; }

private:
    TFormSelectSQL& m_form;
    TQueryProgress m_progress;
};

TFormSelectSQL::TFormSelectSQL(TSQLConnection* database, const TMirvaneIni* settings, QWidget* parent)
    : QWidget(parent), m_database(database), m_settings(settings)
{
    setObjectName(QStringLiteral("FormSelectSQL"));
    setWindowTitle(QStringLiteral("Selection"));
    setFont(SuiteFont(11));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
    setAutoFillBackground(true);
    move(83, 156);
    resize(DesignClientWidth, DesignClientHeight);

    Memo1 = MakeControl<QPlainTextEdit>(this, "Memo1", {16, 40, 594, 257});
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ButtonSelect =
        MakeButton(this, "ButtonSelect", QStringLiteral("2/ Afficher la sélection"), {360, 306, 169, 25});
    ButtonLoadFile = MakeButton(this, "ButtonLoadFile",
                                QStringLiteral("1/ Charger fichier sql ou copier la requête dans le cadre"),
                                {16, 306, 305, 25});
    // The placeholder result set: never opened, freed by the first run.
    CDS = std::make_unique<TTarnClientDataSet>();
    CDS->setObjectName(QStringLiteral("CDS"));
    CDS->DefaultReconcileError = false;
    CDS->SetIdKeyOnly(false);
    ButtonExportCSv = MakeButton(this, "ButtonExportCSv", QStringLiteral("2/ Exporter sélection vers csv"),
                                 {360, 330, 169, 25});
    SetTag(ButtonExportCSv, 1);
    Label1 = MakeControl<QLabel>(this, "Label1", {26, 14, 92, 13});
    Label1->setText(QStringLiteral("Base de données : "));
    LabelBase = MakeControl<QLabel>(this, "LabelBase", {211, 15, 50, 13});
    LabelBase->setText(QStringLiteral("LabelBase"));
    Buttonbase = MakeButton(this, "Buttonbase", QStringLiteral("Changer"), {120, 12, 75, 18});
    OpenDialogBase.filter = QStringLiteral("*.gdb|*.gdb");

    // Tab leaves the query area like any other control; Ctrl+Return and F9
    // run "2/ Afficher la sélection".
    Memo1->setTabChangesFocus(true);
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return),
                                     QKeySequence(Qt::CTRL | Qt::Key_Enter), QKeySequence(Qt::Key_F9)})
        connect(new QShortcut(keys, this), &QShortcut::activated, ButtonSelect, &QPushButton::click);

    setTabOrder(Memo1, ButtonSelect);
    setTabOrder(ButtonSelect, ButtonLoadFile);
    setTabOrder(ButtonLoadFile, ButtonExportCSv);
    setTabOrder(ButtonExportCSv, Buttonbase);
    Memo1->setFocus();

    // The handlers catch nothing; an error that ends one is shown in the
    // application's error box right here, so that it never unwinds through Qt.
    connect(Buttonbase, &QPushButton::clicked, this,
            [this] { RunShowingErrors([this] { ButtonbaseClick(); }); });
    connect(ButtonLoadFile, &QPushButton::clicked, this,
            [this] { RunShowingErrors([this] { ButtonLoadFileClick(); }); });
    connect(ButtonSelect, &QPushButton::clicked, this,
            [this] { RunShowingErrors([this] { ButtonSelectClick(ButtonSelect); }); });
    connect(ButtonExportCSv, &QPushButton::clicked, this,
            [this] { RunShowingErrors([this] { ButtonSelectClick(ButtonExportCSv); }); });

    FormCreate();
}

TFormSelectSQL::~TFormSelectSQL() = default;

void TFormSelectSQL::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Memo1 follows all four edges; the buttons below it follow the lower edge.
    const int dw = width() - DesignClientWidth;
    const int dh = height() - DesignClientHeight;
    Memo1->setGeometry(16, 40, std::max(0, 594 + dw), std::max(0, 257 + dh));
    ButtonLoadFile->move(16, 306 + dh);
    ButtonSelect->move(360, 306 + dh);
    ButtonExportCSv->move(360, 330 + dh);
}

void TFormSelectSQL::ShowDatabase()
{
    LabelBase->setText(AnsiToQString(m_database->Params().Value("Database")));
    LabelBase->adjustSize();
}

void TFormSelectSQL::FormCreate()
{
    ShowDatabase();
}

void TFormSelectSQL::ButtonbaseClick()
{
    if (const std::optional<QString> picked = Dialogs().OpenFile(this, OpenDialogBase)) {
        if (CDS)
            CDS->Close();
        m_database->Close();
        m_database->Params().SetValue("Database", m_settings->DatabaseForFile(QStringToAnsi(*picked)));
    }
    m_database->Open();
    ShowDatabase();
}

void TFormSelectSQL::ButtonLoadFileClick()
{
    if (const std::optional<QString> picked = Dialogs().OpenFile(this, OpenDialog1))
        Memo1->setPlainText(WithLineBreaks(AnsiToQString(ReadQueryFile(*picked, MemoCapacity))));
}

void TFormSelectSQL::closeEvent(QCloseEvent* event)
{
    if (m_progress)
        m_progress->Cancel();
    QWidget::closeEvent(event);
}

void TFormSelectSQL::ButtonSelectClick(QObject* sender)
{
    if (m_progress)
        return; // one run at a time
    // A query the 8-bit statement cannot hold is refused before anything changes.
    const AnsiString sql = BuildQueryText(TextAreaLines(Memo1->toPlainText()));
    CDS.reset();
    CDS = std::make_unique<TTarnClientDataSet>(nullptr, GetCurrentConnection());
    const bool report = Tag(sender) == 0;

    // The query is opened, and the report rendered, on a thread of their own;
    // the result set is this window's again once they have ended.
    auto run = std::make_unique<RunScope>(*this);
    TTarnClientDataSet& dataSet = *CDS;
    ReportText text;
    const bool opened = run->Progress().Run(
        [&](TBackgroundWork& work) {
            dataSet.OnFetchProgress = [&work](size_t records) {
                work.SetCount(records);
                work.CheckCancelled();
            };
            dataSet.OpenSQL(sql);
            work.SetCount(static_cast<size_t>(dataSet.RecordCount()));
            if (report)
                text = RenderDataSet(dataSet, [&work] { work.CheckCancelled(); });
        },
        CancelHook(dataSet.Connection()));
    dataSet.OnFetchProgress = nullptr;
    if (!opened || run->Progress().Cancelled()) {
        // Cancelled: what was read goes, and nothing is shown.
        dataSet.Close();
        return;
    }
    if (!report) {
        run.reset();
        ButtonExportCSvClick();
        return;
    }
    std::unique_ptr<TFRichEditInfo> form =
        NewReportWindow(text, AnsiString(), AnsiString(),
                        [&run](const std::function<bool()>& step) { return run->Progress().RunSteps(step); });
    text = ReportText();
    run.reset();
    if (form)
        form->exec();
    else
        dataSet.Close();
}

void TFormSelectSQL::ButtonExportCSvClick()
{
    FileDialogRequest saveDialog;
    saveDialog.title = QStringLiteral("Créer un fichier au format *.csv");
    saveDialog.filter = QStringLiteral("Fichier csv|*.csv");
    saveDialog.defaultExt = QStringLiteral("*.csv");
    saveDialog.initialName = AnsiToQString("export-" + DateTimeStamp()) + QStringLiteral(".csv");
    std::optional<QString> fileName = Dialogs().SaveFile(this, saveDialog);
    if (!fileName)
        return;
    // The proposed name holds dots of its own: whatever follows the last one
    // is no extension, and a name without ".csv" gets it.
    fileName = WithDefaultExtension(*fileName, saveDialog.defaultExt);
    // Lets the closed dialog leave the screen before the work starts. Input
    // waits: a click now must not replace the result set being written.
    QThread::msleep(10);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (m_progress)
        return; // a run started meanwhile
    {
        // The file is written on a thread of its own; a cancelled export
        // leaves no file and the target as it was.
        RunScope run(*this);
        TTarnClientDataSet& dataSet = *CDS;
        const AnsiString target = QStringToAnsi(*fileName);
        const bool written = run.Progress().Run(
            [&](TBackgroundWork& work) {
                CsvOptions options;
                options.written = [&work](size_t records) {
                    work.SetCount(records);
                    work.CheckCancelled();
                };
                SaveDataSetToFile(dataSet, target, options);
            },
            CancelHook(dataSet.Connection()));
        if (!written)
            return;
    }
    DisplayMessage(Ansi("Exportation terminée"));
}
