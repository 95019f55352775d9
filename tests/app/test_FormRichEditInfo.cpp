// Tests of the result report window on the offscreen platform: the report of
// a real embedded database shown modally, open, save and print through
// scripted platform dialogs, files on disk, the skin calls.
#include "app/FormRichEditInfo.h"

#include "app/ReportPrinter.h"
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
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <QtMath>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// The report that T's two rows render to, as the tests compare it. It has a header, a separator,
// one right-aligned line per record, an empty line, and a count line with no newline after it.
const QString kReport = QStringLiteral("  CODE     NOM\n"
                                       " ===== =======\n"
                                       "     1  Dupont\n"
                                       "    12      Li\n"
                                       "\n"
                                       "Nombre d'enregistrements : 2");

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, which matches no expected content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteTestFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed ASSERT here only leaves this helper; the calling test goes on and fails on the
    // file's content instead.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString RunTool(const QString& program, const QStringList& arguments)
{
    // Waits up to 30 seconds and returns only standard output. A missing tool gives an empty
    // string, which makes the text checks fail.
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// One embedded database serves the whole suite. Each test gets a fresh connection, a data set
// opened on T, its own temporary folder and scripted platform dialogs.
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
        // Rendering reads this data set to its end, which is why each test opens it again.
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

    // A report window holding the report of `sql`.
    std::unique_ptr<TFRichEditInfo> NewReportOf(const AnsiString& sql)
    {
        // The data set lives only for the rendering; the returned window is used after it is gone.
        TTarnClientDataSet dataSet(nullptr, m_connection.get());
        dataSet.OpenSQL(sql);
        auto form = std::make_unique<TFRichEditInfo>();
        form->RenderDataSet(dataSet);
        return form;
    }

    // Prints the window's content through the print button to a PDF file.
    QString PrintToPdf(TFRichEditInfo& form, const QString& name)
    {
        const QString pdf = Path(name);
        // The answer captures the local `pdf` by reference, so it is cleared before returning and
        // no later print can reach the dead variable.
        m_dialogs.printAnswer = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        form.PrintButtonClick();
        m_dialogs.printAnswer = nullptr;
        return pdf;
    }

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
    EXPECT_EQ(form.OpenButton->accessibleName(), "Ouvre un fichier existant");
    EXPECT_EQ(form.SaveButton->accessibleName(), "Sauve");
    EXPECT_EQ(form.PrintButton->accessibleName(), "Print");
    EXPECT_EQ(form.ToolButton20->width(), 9);
    // ShortHint keeps what precedes the first '|', or the whole text when there is none.
    EXPECT_EQ(ShortHint("a|b|c"), "a");
    EXPECT_EQ(ShortHint("sans barre"), "sans barre");

    const QFontInfo font(form.editor->font());
    EXPECT_TRUE(font.fixedPitch()) << font.family().toStdString();
    EXPECT_EQ(form.editor->font().pointSize(), 10);
    EXPECT_EQ(form.editor->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_FALSE(form.editor->isReadOnly());
    EXPECT_TRUE(form.FileName().isEmpty());

    // A message opens the 46-pixel band; an empty one closes it to 0.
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
    int width = 0, lowerBound = 0;
    bool bandHidden = false;
    // The values are read while the window is modal, then Fermer is clicked so that
    // ShowDataSetReport returns.
    WhenModal([&](QWidget* w) {
        auto* form = qobject_cast<TFRichEditInfo*>(w);
        ASSERT_NE(form, nullptr);
        title = form->windowTitle();
        text = form->editor->toPlainText();
        width = form->width();
        lowerBound = form->MinimumReportWidth();
        bandHidden = form->PanelMessage->height() == 0;
        form->Button1->click();
    });
    // Empty title and message: the window title stays empty and the message band stays closed.
    ShowDataSetReport(*m_dataSet, "", "");
    EXPECT_FALSE(guard.Fired());
    EXPECT_EQ(title, "");
    EXPECT_EQ(text, kReport);
    // 10 * 14 + 5 pixels would cut the record count line: the window is as
    // wide as the narrowest that shows it and the whole tool bar.
    EXPECT_GT(lowerBound, 10 * 14 + 5);
    EXPECT_EQ(width, lowerBound);
    EXPECT_TRUE(bandHidden);
    EXPECT_EQ(FindTopLevel<TFRichEditInfo>(), nullptr) << "the window is freed when closed";
    // The report consumed the data set up to its last record.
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
    // The first five characters of the saved file must be the RTF header, read back through the
    // suite's 8-bit conversion.
    EXPECT_EQ(QStringToAnsi(AnsiToQString(Bytes(path).toStdString())).substr(0, 5), "{\\rtf");
    EXPECT_EQ(LoadRichTextFile(path).front().text, kReport);

    form->editor->moveCursor(QTextCursor::End);
    // An edit marks the document modified, and the next save must use the known name without
    // asking.
    form->editor->insertPlainText(QString::fromUtf8("\nRemarque : fin"));
    EXPECT_TRUE(form->editor->document()->isModified());
    form->SaveButtonClick();
    EXPECT_EQ(m_dialogs.saveRequests.size(), 1u) << "no second question";
    EXPECT_EQ(LoadRichTextFile(path).front().text, kReport + QString::fromUtf8("\nRemarque : fin"));
    EXPECT_FALSE(form->editor->document()->isModified());

    // A file named "Sans titre" counts as no file: Save asks for a name.
    const QString previous = QDir::currentPath();
    // The relative name "Sans titre" resolves against the current folder. That folder is moved
    // into the test folder and restored right after the save.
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
    // Only Yes replaces the file. No and Cancel leave the old bytes and no file name in the
    // window.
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
        // The old content is rewritten on every pass, since the Yes case replaced it.
        WriteTestFile(path, "ancien contenu");
        auto form = NewReport();
        m_dialogs.saveAnswers = {path};
        m_dialogs.confirmAnswers = {c.answer};
        // Cleared so that the size check counts only this pass's question.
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
    // Holds an 8-bit byte, CRLF ends, braces and a backslash. Braces and backslashes are RTF
    // syntax, so the loader must keep them as plain text.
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

    // A named file saves without a dialog. The .TXT file then holds RTF under its old name.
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
    // \fs counts half-points, so \fs32 must come out as 16.0 points. \cf1 takes the colour table's
    // first entry, pure blue.
    WriteTestFile(path, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red0\\green0\\blue255;}"
                        "\\pard\\plain normal {\\b gras} {\\i italique} {\\ul soulign\\'e9} {\\cf1 bleu} "
                        "{\\fs32 grand}\\par fin}");
    auto form = NewReport();
    form->LoadFile(path);
    QTextDocument* document = form->editor->document();
    EXPECT_EQ(document->toPlainText(), QString::fromUtf8("normal gras italique souligné bleu grand\nfin"));
    const auto formatAt = [&](const QString& word) {
        // find selects the word and leaves the cursor after it, so charFormat gives the format of
        // its last character.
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
    // SaveAs asks for a name even though the window already has one.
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
        // Called directly, without the modal window, the save lets EMirvaneError reach the caller
        // instead of showing a box.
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
    // A save gives the window a file name. That name becomes the print job's document name and the
    // PDF's Title.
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
    // Whitespace is collapsed on both sides, so columns spaced differently in the PDF still match.
    const QString simplified = text.simplified();
    for (const QString& line : kReport.split('\n'))
        EXPECT_TRUE(simplified.contains(line.simplified()))
            << line.toStdString() << " in " << text.toStdString();
    EXPECT_TRUE(RunTool("pdfinfo", {pdf})
                    .contains(QRegularExpression("Title:\\s+" + QRegularExpression::escape(path))));

    m_dialogs.printAnswer = nullptr;
    // The old PDF is removed first, so its absence afterwards proves the cancelled print wrote
    // nothing.
    QFile::remove(pdf);
    form->PrintButtonClick();
    EXPECT_FALSE(QFileInfo::exists(pdf)) << "a cancelled dialog prints nothing";
}

TEST_F(FormRichEditInfo, SkinCallsOnShow)
{
    {
        // The skin records one "element=style" line per call while it lives. Its scope closes
        // before the disabled skin starts.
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
    // With a skin built on false, only the two window-level lines appear.
    RecordingSkin disabled(false);
    auto form = NewReport();
    form->FormShow();
    EXPECT_EQ(disabled.Lines(),
              (std::vector<QString>{"FRichEditInfo=formEnfant", "PanelMessage=BackGroundFormEnfant"}))
        << "window-level elements only need an engine";
}

namespace {

QString WithoutBlanks(QString text)
{
    // Every whitespace character is removed, so printed text compares equal wherever continued
    // lines break.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// The report of one value of `lineWidth - 2` letters and digits (no hyphen,
// which a PDF reader may take for a word break).
AnsiString WideValueQuery(int lineWidth)
{
    // RPAD fills lineWidth - 2 characters from the pattern. For 146, the value is 144 characters,
    // and the report's first line comes out at 146, as asserted below.
    return "SELECT CAST(RPAD('', " + std::to_string(lineWidth - 2) + ", 'abcdefghij0123456789') AS VARCHAR(" +
           std::to_string(lineWidth) + ")) AS V FROM RDB$DATABASE";
}

// Keeps a picture or a file for a person to look at, in the folder named by
// SELECTSQL_PICTURES when it is set.
void KeepForLooking(QWidget* window, const QString& pdf, const QString& name)
{
    const char* folder = std::getenv("SELECTSQL_PICTURES");
    if (!folder)
        return;
    const QString target = QString::fromLocal8Bit(folder) + '/' + name;
    if (window)
        window->grab().save(target + ".png");
    if (!pdf.isEmpty()) {
        // QFile::copy does not overwrite an existing file, so the old copy goes first.
        QFile::remove(target + ".pdf");
        QFile::copy(pdf, target + ".pdf");
    }
}

int PdfPages(const QString& pdf)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(RunTool("pdfinfo", {pdf}));
    // -1 when pdfinfo's output has no Pages line, e.g. when the tool is missing.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString PdfPageText(const QString& pdf, int page, bool layout = false)
{
    // -f and -l restrict pdftotext to the single page `page`.
    QStringList arguments{"-f", QString::number(page), "-l", QString::number(page)};
    if (layout)
        arguments << "-layout";
    return RunTool("pdftotext", arguments << pdf << "-");
}

} // namespace

TEST_F(FormRichEditInfo, WideReportsPrintWhole)
{
    struct Case
    {
        int lineWidth;
        bool linesWhole; // every report line on one printed line
    } cases[] = {{146, true}, {3010, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lineWidth);
        auto form = NewReportOf(WideValueQuery(c.lineWidth));
        const QString report = form->editor->toPlainText();
        ASSERT_EQ(report.section('\n', 0, 0).size(), c.lineWidth);
        const QString pdf = PrintToPdf(*form, QStringLiteral("large-%1.pdf").arg(c.lineWidth));
        ASSERT_TRUE(QFileInfo::exists(pdf));
        KeepForLooking(nullptr, pdf, QStringLiteral("printed-%1").arg(c.lineWidth));
        const QString text = RunTool("pdftotext", {pdf, "-"});
        EXPECT_EQ(WithoutBlanks(text), WithoutBlanks(report)) << "every character, in order";
        if (c.linesWhole) {
            const QStringList printed = RunTool("pdftotext", {"-layout", pdf, "-"}).split('\n');
            for (const QString& line : report.split('\n', Qt::SkipEmptyParts)) {
                const bool found = std::any_of(printed.begin(), printed.end(), [&](const QString& p) {
                    return p.simplified() == line.simplified();
                });
                EXPECT_TRUE(found) << line.toStdString();
            }
        }
    }
}

TEST_F(FormRichEditInfo, LongReportPrintsEveryPage)
{
    // 200,000 records: header, separator, records, empty line, count.
    constexpr int records = 200000;
    // Each record is right-justified to 8 characters and ends in CRLF. The count line has no
    // ending, so 200,000 records make 200,004 lines.
    QByteArray bytes = "  NUMERO\r\n =======\r\n";
    // Reserves 10 bytes per record, 8 characters plus CRLF, and some room for the header and
    // count.
    bytes.reserve(records * 10 + 100);
    for (int i = 1; i <= records; ++i)
        bytes += QByteArray::number(i).rightJustified(8, ' ') + "\r\n";
    bytes += "\r\nNombre d'enregistrements : " + QByteArray::number(records);
    const QString path = Path("long.txt");
    WriteTestFile(path, bytes);
    TFRichEditInfo form;
    form.LoadFile(path);
    ASSERT_EQ(form.editor->toPlainText().count('\n') + 1, records + 4);

    const QString pdf = PrintToPdf(form, "long.pdf");
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const QStringList first = PdfPageText(pdf, 1).split('\n', Qt::SkipEmptyParts);
    ASSERT_GT(first.size(), 2);
    EXPECT_EQ(first[0].trimmed(), "NUMERO");
    // Every full page holds the same number of lines as the first.
    const int perPage = static_cast<int>(first.size() - (first.back().startsWith('\f') ? 1 : 0));
    const int lines = records + 4;
    // Rounds up. With 60 lines a page, (200004 + 59) / 60 gives 3334 pages.
    const int pages = (lines + perPage - 1) / perPage;
    EXPECT_EQ(PdfPages(pdf), pages) << perPage << " lines a page";
    const QString last = PdfPageText(pdf, pages);
    EXPECT_TRUE(last.contains("Nombre d'enregistrements : 200000")) << last.toStdString();
    // The last page starts where the pages before it end.
    const int firstOfLast = (pages - 1) * perPage - 1; // record number (line 2 is the first record)
    EXPECT_EQ(last.split('\n', Qt::SkipEmptyParts).front().trimmed(), QString::number(firstOfLast));
}

TEST_F(FormRichEditInfo, WindowWidthFollowsTheReportWithinTheScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case
    {
        const char* name;
        AnsiString sql;
        int formulaWidth; // 10 pixels a character + 5
    } cases[] = {
        {"fitting", WideValueQuery(40), 405},
        {"wide", WideValueQuery(146), 1465},
        {"narrow", "SELECT COUNT(*) FROM T", 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = NewReportOf(c.sql);
        const int lower = form->MinimumReportWidth();
        form->show();
        QCoreApplication::processEvents();
        KeepForLooking(form.get(), {}, QStringLiteral("report-%1").arg(QLatin1String(c.name)));
        const QMargins frame = form->windowHandle()->frameMargins();
        // room is the screen's usable width less the window frame.
        const int room = available.width() - frame.left() - frame.right();
        // The width is the formula clamped below by the report's lower bound and above by room.
        // With 146 characters (1465 pixels) on a narrower screen, it equals room.
        EXPECT_EQ(form->width(), std::min(std::max(c.formulaWidth, lower), room));
        if (c.formulaWidth >= lower && c.formulaWidth <= room) {
            EXPECT_EQ(form->width(), c.formulaWidth) << "the layout's width when the report fits";
        }
        EXPECT_TRUE(available.contains(form->frameGeometry()))
            << "within the screen: " << form->frameGeometry().x() << "," << form->frameGeometry().y() << " "
            << form->frameGeometry().width() << "x" << form->frameGeometry().height();
        // The whole tool bar and the record count line show.
        for (QToolButton* button : {form->OpenButton, form->SaveButton, form->PrintButton}) {
            EXPECT_TRUE(button->isVisible()) << button->objectName().toStdString();
            EXPECT_LE(button->geometry().right(), form->ToolBar->contentsRect().right());
        }
        const QString countLine = form->editor->toPlainText().section('\n', -1);
        EXPECT_TRUE(countLine.startsWith("Nombre d'enregistrements : "));
        // The count line's advance plus both document margins, each rounded up, must fit in the
        // visible editor.
        const int countWidth = form->editor->fontMetrics().horizontalAdvance(countLine) +
                               2 * qCeil(form->editor->document()->documentMargin());
        EXPECT_GE(form->editor->viewport()->width(), countWidth);
        if (c.formulaWidth > available.width()) {
            EXPECT_GT(form->editor->horizontalScrollBar()->maximum(), 0)
                << "the rest is reached by scrolling";
        }
        form->close();
    }
}

TEST(ReportPrinter, WidestLineFitsBySmallerPrintThenLandscapeThenContinuedLines)
{
    // The scale is page / natural, capped at 1. Below 0.7, the turned width is tried. If that
    // still gives less than 0.7 or does no better, print stays at 0.7 in the better orientation
    // and lines continue.
    constexpr auto P = QPageLayout::Portrait;
    constexpr auto L = QPageLayout::Landscape;
    struct Case
    {
        double natural, page, turned;
        QPageLayout::Orientation chosen;
        PrintFit fit;
    } cases[] = {
        {0, 600, 800, P, {1.0, P, false}},
        {500, 600, 800, P, {1.0, P, false}},
        {600, 600, 800, P, {1.0, P, false}},
        {800, 600, 800, P, {0.75, P, false}},             // smaller print
        {1000, 600, 800, P, {0.8, L, false}},             // below 0.7 upright: turned
        {700 / 0.7 * 0.999, 600, 500, P, {0.7, P, true}}, // turning gives no room
        {3000, 600, 800, P, {0.7, L, true}},              // continued lines
        {1000, 800, 600, L, {0.8, L, false}},             // the operator's landscape
        {2000, 800, 600, L, {0.7, L, true}},              // never turned back upright
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.natural);
        // 0.7 is the smallest scale accepted before lines continue.
        const PrintFit fit = ChoosePrintFit(c.natural, c.page, c.turned, c.chosen, 0.7);
        EXPECT_NEAR(fit.scale, c.fit.scale, 1e-9);
        EXPECT_EQ(fit.orientation, c.fit.orientation);
        EXPECT_EQ(fit.wraps, c.fit.wraps);
    }
}

// Unlike the direct call, which throws, the operator's clicks on the modal window show an error
// box and leave the window open.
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
            // A handler is set before each click. It accepts the error box that click shows and
            // records its text.
            WhenModal([&boxes](QWidget* box) {
                if (auto* message = qobject_cast<QMessageBox*>(box)) {
                    boxes.push_back(message->text());
                    message->accept();
                }
            });
            button->click();
            stillOpen = stillOpen && form->isVisible();
        }
        // Closing ends exec, so the checks below run after the modal loop.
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
