// Tests of the result report window on the offscreen platform: the report of
// a real embedded database shown modally, open, save and print through
// scripted platform dialogs, files on disk, the skin calls.
#include "app/FormRichEditInfo.h"

#include "app/core/RtfReader.h"
#include "support/FirebirdTestDb.h"
#include "support/ModalDriver.h"
#include "support/RaisedMessage.h"
#include "support/ScriptedDialogs.h"
#include "tools/Errors.h"
#include "ui/ACTIVESKINLib_TLB.h"
#include "ui/RecordingSkin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGroupBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kReport = QStringLiteral("  CODE     NOM\n"
                                       " ===== =======\n"
                                       "     1  Dupont\n"
                                       "    12      Li\n"
                                       "\n"
                                       "Nombre d'enregistrements : 2");

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteTestFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

class FormRichEditInfo : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = FirebirdTestDb::Embedded("CREATE TABLE T (CODE INTEGER, NOM VARCHAR(20));"
                                        "INSERT INTO T VALUES (1, 'Dupont');"
                                        "INSERT INTO T VALUES (12, 'Li');");
    }
    static void TearDownTestSuite() { s_db.reset(); }

    void SetUp() override
    {
        m_connection = s_db->NewConnection();
        m_dataSet = std::make_unique<TTarnClientDataSet>(nullptr, m_connection.get());
        m_dataSet->OpenSQL("SELECT CODE, NOM FROM T ORDER BY CODE");
    }

    // A report window holding the example report.
    std::unique_ptr<TFRichEditInfo> NewReport()
    {
        auto form = std::make_unique<TFRichEditInfo>();
        form->RenderDataSet(*m_dataSet);
        return form;
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    static std::unique_ptr<FirebirdTestDb> s_db;
    std::unique_ptr<TSQLConnection> m_connection;
    std::unique_ptr<TTarnClientDataSet> m_dataSet;
    QTemporaryDir m_dir;
    ScriptedDialogs m_dialogs;
};
std::unique_ptr<FirebirdTestDb> FormRichEditInfo::s_db;

} // namespace

TEST_F(FormRichEditInfo, LayoutOfTheWindow)
{
    TFRichEditInfo form;
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Résultat"));
    EXPECT_EQ(form.GroupBox1->title(), "Informations");
    EXPECT_EQ(form.Button1->text(), "Fermer");
    EXPECT_EQ(form.ButtonSaveToFile->text(), "Enregistrer");
    EXPECT_TRUE(form.ButtonSaveToFile->isHidden());
    EXPECT_EQ(form.OpenButton->toolTip(), "Ouvre un fichier existant");
    EXPECT_EQ(form.SaveButton->toolTip(), "Sauve");
    EXPECT_EQ(form.PrintButton->toolTip(), "Print");
    EXPECT_EQ(form.ToolButton20->width(), 9);
    EXPECT_EQ(ShortHint("a|b|c"), "a");
    EXPECT_EQ(ShortHint("sans barre"), "sans barre");

    const QFontInfo font(form.editor->font());
    EXPECT_TRUE(font.fixedPitch()) << font.family().toStdString();
    EXPECT_EQ(form.editor->font().pointSize(), 10);
    EXPECT_EQ(form.editor->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_FALSE(form.editor->isReadOnly());
    EXPECT_TRUE(form.FileName().isEmpty());

    form.SetMessage(Ansi("Sélection du jour"));
    EXPECT_EQ(form.PanelMessage->height(), 46);
    EXPECT_EQ(form.LabelMessage->text(), QString::fromUtf8("Sélection du jour"));
    form.SetMessage("");
    EXPECT_EQ(form.PanelMessage->height(), 0);
    EXPECT_TRUE(form.LabelMessage->Caption().empty());
}

TEST_F(FormRichEditInfo, ShowDataSetReportShowsTheReportModally)
{
    ModalGuard guard;
    QString title, text;
    int width = 0;
    bool bandHidden = false;
    WhenModal([&](QWidget* w) {
        auto* form = qobject_cast<TFRichEditInfo*>(w);
        ASSERT_NE(form, nullptr);
        title = form->windowTitle();
        text = form->editor->toPlainText();
        width = form->width();
        bandHidden = form->PanelMessage->height() == 0;
        form->Button1->click();
    });
    ShowDataSetReport(*m_dataSet, "", "");
    EXPECT_FALSE(guard.Fired());
    EXPECT_EQ(title, "");
    EXPECT_EQ(text, kReport);
    EXPECT_EQ(width, 10 * 14 + 5);
    EXPECT_TRUE(bandHidden);
    EXPECT_EQ(FindTopLevel<TFRichEditInfo>(), nullptr) << "the window is freed when closed";
    EXPECT_TRUE(m_dataSet->Eof());
}

TEST_F(FormRichEditInfo, SavingAFreshReportAsksOnceThenSavesInPlace)
{
    auto form = NewReport();
    const QString path = Path("rapport.RTF");
    m_dialogs.saveAnswers = {path};
    form->SaveButtonClick();
    ASSERT_EQ(m_dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(m_dialogs.saveRequests[0].filter, "Rich Text Files (*.RTF)|*.RTF");
    EXPECT_EQ(m_dialogs.saveRequests[0].defaultExt, "*.RTF");
    EXPECT_TRUE(m_dialogs.confirmRequests.empty());
    EXPECT_EQ(form->FileName(), path);
    EXPECT_FALSE(form->editor->document()->isModified());
    EXPECT_EQ(QStringToAnsi(AnsiToQString(Bytes(path).toStdString())).substr(0, 5), "{\\rtf");
    EXPECT_EQ(LoadRichTextFile(path).front().text, kReport);

    form->editor->moveCursor(QTextCursor::End);
    form->editor->insertPlainText(QString::fromUtf8("\nRemarque : fin"));
    EXPECT_TRUE(form->editor->document()->isModified());
    form->SaveButtonClick();
    EXPECT_EQ(m_dialogs.saveRequests.size(), 1u) << "no second question";
    EXPECT_EQ(LoadRichTextFile(path).front().text, kReport + QString::fromUtf8("\nRemarque : fin"));
    EXPECT_FALSE(form->editor->document()->isModified());

    // A file named "Sans titre" counts as no file: Save asks for a name.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    QFile::copy(path, "Sans titre");
    auto untitled = NewReport();
    untitled->LoadFile("Sans titre");
    const QString other = Path("autre.rtf");
    m_dialogs.saveAnswers = {other};
    untitled->SaveButtonClick();
    QDir::setCurrent(previous);
    EXPECT_EQ(m_dialogs.saveRequests.size(), 2u);
    EXPECT_EQ(untitled->FileName(), other);
}

TEST_F(FormRichEditInfo, ReplacingAnExistingFileNeedsOui)
{
    struct Case
    {
        PlatformDialogs::Answer answer;
        bool replaced;
    } cases[] = {
        {PlatformDialogs::Answer::Yes, true},
        {PlatformDialogs::Answer::No, false},
        {PlatformDialogs::Answer::Cancel, false},
    };
    for (const Case& c : cases) {
        const QString path = Path("existant.rtf");
        WriteTestFile(path, "ancien contenu");
        auto form = NewReport();
        m_dialogs.saveAnswers = {path};
        m_dialogs.confirmAnswers = {c.answer};
        m_dialogs.confirmRequests.clear();
        form->SaveButtonClick();
        ASSERT_EQ(m_dialogs.confirmRequests.size(), 1u);
        EXPECT_EQ(m_dialogs.confirmRequests[0].first, "Confirmation");
        EXPECT_EQ(m_dialogs.confirmRequests[0].second, "Remplacer le fichier " + path);
        EXPECT_EQ(Bytes(path) != "ancien contenu", c.replaced);
        EXPECT_EQ(form->FileName(), c.replaced ? path : QString());
    }

    auto form = NewReport();
    m_dialogs.saveAnswers = {std::nullopt};
    form->SaveButtonClick();
    EXPECT_TRUE(form->FileName().isEmpty()) << "a cancelled dialog saves nothing";
}

TEST_F(FormRichEditInfo, TextFileOpenedThenSavedBecomesRtfUnderItsOwnName)
{
    const QString path = Path("NOTES.TXT");
    WriteTestFile(path, "premi\xe8re ligne\r\n{accolades} et \\\r\n");
    auto form = NewReport();
    m_dialogs.openAnswers = {path};
    form->OpenButtonClick();
    ASSERT_EQ(m_dialogs.openRequests.size(), 1u);
    EXPECT_EQ(m_dialogs.openRequests[0].filter, "Rich Text Files (*.RTF)|*.RTF|Text Files (*.TXT)|*.TXT");
    EXPECT_EQ(form->FileName(), path);
    EXPECT_EQ(form->editor->toPlainText(), QString::fromUtf8("première ligne\n{accolades} et \\\n"));
    EXPECT_FALSE(form->editor->isReadOnly());
    EXPECT_FALSE(form->editor->document()->isModified());

    form->SaveButtonClick();
    EXPECT_TRUE(m_dialogs.saveRequests.empty());
    EXPECT_TRUE(IsRtf(Bytes(path).toStdString()));
    EXPECT_EQ(LoadRichTextFile(path).front().text, QString::fromUtf8("première ligne\n{accolades} et \\\n"));

    m_dialogs.openAnswers = {std::nullopt};
    form->OpenButtonClick();
    EXPECT_EQ(form->FileName(), path) << "cancelling the dialog changes nothing";
}

TEST_F(FormRichEditInfo, FormattedRtfShowsItsFormats)
{
    const QString path = Path("mise_en_forme.rtf");
    WriteTestFile(path, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red0\\green0\\blue255;}"
                        "\\pard\\plain normal {\\b gras} {\\i italique} {\\ul soulign\\'e9} {\\cf1 bleu} "
                        "{\\fs32 grand}\\par fin}");
    auto form = NewReport();
    form->LoadFile(path);
    QTextDocument* document = form->editor->document();
    EXPECT_EQ(document->toPlainText(), QString::fromUtf8("normal gras italique souligné bleu grand\nfin"));
    const auto formatAt = [&](const QString& word) {
        QTextCursor cursor = document->find(word);
        EXPECT_FALSE(cursor.isNull()) << word.toStdString();
        return cursor.charFormat();
    };
    EXPECT_EQ(formatAt("gras").fontWeight(), QFont::Bold);
    EXPECT_NE(formatAt("normal").fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatAt("italique").fontItalic());
    EXPECT_TRUE(formatAt(QString::fromUtf8("souligné")).fontUnderline());
    EXPECT_EQ(formatAt("bleu").foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(formatAt("grand").fontPointSize(), 16.0);

    // Saved again, the formats stay.
    const QString copy = Path("copie.rtf");
    m_dialogs.saveAnswers = {copy};
    form->SaveAs();
    const RtfRuns runs = LoadRichTextFile(copy);
    bool boldSeen = false;
    for (const RtfRun& run : runs)
        boldSeen |= run.text == "gras" && run.format.bold;
    EXPECT_TRUE(boldSeen);
}

TEST_F(FormRichEditInfo, FileErrorsReachTheCallerAndKeepTheName)
{
    auto form = NewReport();
    const QString missing = Path("absent/rapport.rtf");
    m_dialogs.saveAnswers = {missing};
    try {
        form->SaveButtonClick();
        ADD_FAILURE() << "no error";
    } catch (const EMirvaneError& e) {
        EXPECT_EQ(e.Message(), Ansi("Impossible de créer le fichier \"") + QStringToAnsi(missing) +
                                   "\". No such file or directory");
    }
    EXPECT_TRUE(form->FileName().isEmpty());
    EXPECT_EQ(RaisedMessage<EMirvaneError>([&] { form->LoadFile(missing); }),
              Ansi("Impossible d'ouvrir le fichier \"") + QStringToAnsi(missing) +
                  "\". No such file or directory");
    EXPECT_EQ(form->editor->toPlainText(), kReport) << "a failed load keeps the content";
}

TEST_F(FormRichEditInfo, PrintsOneTitledJobToPdf)
{
    auto form = NewReport();
    const QString path = Path("rapport.rtf");
    m_dialogs.saveAnswers = {path};
    form->SaveAs();

    const QString pdf = Path("rapport.pdf");
    QString docName;
    m_dialogs.printAnswer = [&](QPrinter& printer) {
        docName = printer.docName();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    form->PrintButtonClick();
    EXPECT_EQ(m_dialogs.printRequests, 1);
    EXPECT_EQ(docName, path);
    ASSERT_TRUE(QFileInfo::exists(pdf));

    const QString text = RunTool("pdftotext", {"-layout", pdf, "-"});
    const QString simplified = text.simplified();
    for (const QString& line : kReport.split('\n'))
        EXPECT_TRUE(simplified.contains(line.simplified()))
            << line.toStdString() << " in " << text.toStdString();
    EXPECT_TRUE(RunTool("pdfinfo", {pdf})
                    .contains(QRegularExpression("Title:\\s+" + QRegularExpression::escape(path))));

    m_dialogs.printAnswer = nullptr;
    QFile::remove(pdf);
    form->PrintButtonClick();
    EXPECT_FALSE(QFileInfo::exists(pdf)) << "a cancelled dialog prints nothing";
}

TEST_F(FormRichEditInfo, SkinCallsOnShow)
{
    {
        RecordingSkin skin;
        auto form = NewReport();
        form->FormShow();
        const std::vector<QString> lines = skin.Lines();
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines.front(), "FRichEditInfo=formEnfant");
        EXPECT_EQ(lines[1], QString::fromUtf8("GroupBox1=PanelCarréTitreBeige"));
        EXPECT_EQ(lines.back(), "PanelMessage=BackGroundFormEnfant");
        const auto has = [&](const QString& line) {
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        };
        EXPECT_TRUE(has("Panel1=PanelRondNoTitreGris"));
        EXPECT_TRUE(has("PanelMessage=PanelRondNoTitreGris"));
        EXPECT_TRUE(has("LabelMessage=Label"));
        EXPECT_TRUE(has("Button1=Button"));
    }
    RecordingSkin disabled(false);
    auto form = NewReport();
    form->FormShow();
    EXPECT_EQ(disabled.Lines(),
              (std::vector<QString>{"FRichEditInfo=formEnfant", "PanelMessage=BackGroundFormEnfant"}))
        << "window-level elements only need an engine";
}

TEST_F(FormRichEditInfo, ToolbarErrorsShowTheErrorBoxAndTheWindowStaysOpen)
{
    // The operator's clicks on the window shown modally: a save into a missing
    // folder, then an open of a missing file.
    auto form = NewReport();
    const QString missing = Path("absent/rapport.rtf");
    m_dialogs.saveAnswers = {missing};
    m_dialogs.openAnswers = {missing};
    QStringList boxes;
    bool stillOpen = true;
    ModalGuard guard;
    WhenModal([&](QWidget* modal) {
        ASSERT_EQ(modal, form.get());
        for (QToolButton* button : {form->SaveButton, form->OpenButton}) {
            WhenModal([&boxes](QWidget* box) {
                if (auto* message = qobject_cast<QMessageBox*>(box)) {
                    boxes.push_back(message->text());
                    message->accept();
                }
            });
            button->click();
            stillOpen = stillOpen && form->isVisible();
        }
        form->close();
    });
    form->exec();
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Impossible de créer le fichier \"") + missing))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[1].startsWith(QStringLiteral("Impossible d'ouvrir le fichier \"") + missing))
        << boxes[1].toStdString();
    EXPECT_EQ(form->editor->toPlainText(), kReport);
}
