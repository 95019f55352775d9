// The result report window; see FormRichEditInfo.h.
#include "app/FormRichEditInfo.h"

#include "app/ReportPrinter.h"
#include "app/RtfDocument.h"
#include "app/core/ReportRenderer.h"
#include "app/core/RtfReader.h"
#include "app/core/RtfWriter.h"
#include "ui/ACTIVESKINLib_TLB.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/ErrorBox.h"
#include "ui/InfoFrame.h"
#include "ui/PlatformDialogs.h"
#include "ui/SkinUnit.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <QtMath>

#include <algorithm>
#include <memory>

namespace {

// Point size of the editor's fixed-pitch font; ShowReport reads it back through the editor's font
// to work out the report's window width.
constexpr int kReportFontPoints = 10;

// Filters hold "description|pattern" pairs joined by '|'. Opening accepts RTF and TXT files;
// saving offers RTF only.
const QString kOpenFilter = QStringLiteral("Rich Text Files (*.RTF)|*.RTF|Text Files (*.TXT)|*.TXT");
const QString kSaveFilter = QStringLiteral("Rich Text Files (*.RTF)|*.RTF");

// A small printer: paper fed into a grey body with a tray.
QIcon PrinterIcon()
{
    // Drawn on a transparent 16x16 pixmap to match the tool bar's 16x16 icon size.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 7, 5);
    p.setBrush(QColor(170, 170, 170));
    p.drawRect(1, 6, 13, 6);
    p.setBrush(Qt::white);
    p.drawRect(4, 10, 7, 4);
    p.setPen(QColor(40, 160, 40));
    p.drawPoint(12, 8);
    return QIcon(pixmap);
}

// The hint has the form "short|long". The tool tip and accessible name take the part before the
// first '|', and the status tip takes the part after the last one. "Sauve|Sauvegarde le fichier
// courrant" gives "Sauve" and "Sauvegarde le fichier courrant". A hint with no '|' gives the whole
// text to all three. The full hint is also kept in the "Hint" property.
QToolButton* MakeToolButton(QToolBar* bar, const char* name, const QIcon& icon, const QString& hint)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setIcon(icon);
    button->setAutoRaise(true);
    button->setProperty("Hint", hint);
    button->setToolTip(ShortHint(hint));
    button->setAccessibleName(ShortHint(hint));
    button->setStatusTip(hint.section(QLatin1Char('|'), -1));
    bar->addWidget(button);
    return button;
}

} // namespace

// section(…, 0, 0) stops at the first '|': "Print|Print current file" gives "Print", and a hint
// with no '|' comes back whole.
QString ShortHint(const QString& hint)
{
    return hint.section(QLatin1Char('|'), 0, 0);
}

TFRichEditInfo::TFRichEditInfo(QWidget* parent) : QDialog(parent)
{
    // Font substitutions are registered before any control or font of the window is built.
    RegisterFontSubstitutions();
    setObjectName(QStringLiteral("FRichEditInfo"));
    setWindowTitle(QStringLiteral("Résultat"));
    setFont(SuiteFont());
    resize(650, 403);

    const TInfoFrame frame = BuildInfoFrame(this, "PanelMessage", TInfoLabelFit::FillBand);
    PanelMessage = frame.topBand;
    LabelMessage = frame.label;
    LabelMessage->SetCaption(u"Windowed Label");
    GroupBox1 = frame.group;
    Panel1 = frame.bottomBand;
    Button1 = frame.closeButton;
    QVBoxLayout* groupLayout = frame.groupLayout;

    ToolBar = new QToolBar(GroupBox1);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setFixedHeight(34);
    ToolBar->setContentsMargins(3, 2, 2, 2);
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize(QSize(16, 16));
    OpenButton = MakeToolButton(ToolBar, "OpenButton", style()->standardIcon(QStyle::SP_DialogOpenButton),
                                QStringLiteral("Ouvre un fichier existant"));
    SaveButton = MakeToolButton(ToolBar, "SaveButton", style()->standardIcon(QStyle::SP_DialogSaveButton),
                                QStringLiteral("Sauve|Sauvegarde le fichier courrant"));
    PrintButton =
        MakeToolButton(ToolBar, "PrintButton", PrinterIcon(), QStringLiteral("Print|Print current file"));
    ToolButton20 = new QFrame(ToolBar);
    ToolButton20->setObjectName(QStringLiteral("ToolButton20"));
    ToolButton20->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    ToolButton20->setFixedWidth(9);
    ToolBar->addWidget(ToolButton20);
    // Never narrower than its buttons: none of them goes to an overflow menu.
    ToolBar->setMinimumWidth(ToolBar->sizeHint().width());
    groupLayout->addWidget(ToolBar);

    editor = new QPlainTextEdit(GroupBox1);
    editor->setObjectName(QStringLiteral("editor"));
    // The TypeWriter hint and fixed pitch make any substitute font fixed-pitch too, so the columns
    // of the text table stay aligned. NoWrap keeps each report row on a single line.
    QFont reportFont(QStringLiteral("Courier New"), kReportFontPoints);
    reportFont.setStyleHint(QFont::TypeWriter);
    reportFont.setFixedPitch(true);
    editor->setFont(reportFont);
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    groupLayout->addWidget(editor, 1);

    // The keyboard reaches "Fermer" after the report, as in the layout.
    setTabOrder(editor, Button1);
    ButtonSaveToFile = new QPushButton(QStringLiteral("Enregistrer"), Panel1);
    ButtonSaveToFile->setObjectName(QStringLiteral("ButtonSaveToFile"));
    ButtonSaveToFile->setGeometry(96, 6, 75, 25);
    // Created hidden in the bottom band at a fixed position; no handler is connected to it here.
    ButtonSaveToFile->hide();

    // "Fermer" ends exec() with mrOk as the dialog's result.
    connect(Button1, &QPushButton::clicked, this, [this] { done(mrOk); });
    // As in the main window, an error that ends a handler is shown in the
    // application's error box right here, and the window stays open.
    connect(OpenButton, &QToolButton::clicked, this,
            [this] { RunShowingErrors([this] { OpenButtonClick(); }); });
    connect(SaveButton, &QToolButton::clicked, this,
            [this] { RunShowingErrors([this] { SaveButtonClick(); }); });
    connect(PrintButton, &QToolButton::clicked, this,
            [this] { RunShowingErrors([this] { PrintButtonClick(); }); });
}

TFRichEditInfo::~TFRichEditInfo() = default;

void TFRichEditInfo::SetMessage(const AnsiString& message)
{
    // An empty message collapses the band to height 0 and clears the caption, so the editor takes
    // the space.
    if (message.empty()) {
        PanelMessage->setFixedHeight(0);
        LabelMessage->SetCaption(std::u16string());
    } else {
        PanelMessage->setFixedHeight(InfoTopBandHeight);
        LabelMessage->SetCaption(AnsiToQString(message).toStdU16String());
    }
}

bool RunAllSteps(const std::function<bool()>& step)
{
    // Calls step until it answers false. Nothing can cancel between steps, so the answer is always
    // true.
    while (step()) {
    }
    return true;
}

void TFRichEditInfo::RenderDataSet(TTarnClientDataSet& dataSet)
{
    // The '::' selects the free renderer and not this member of the same name. The fill goes
    // through ShowReport's default, RunAllSteps.
    ShowReport(::RenderDataSet(dataSet));
}

bool TFRichEditInfo::ShowReport(const ReportText& report, const TStepRunner& steps)
{
    // The fill lives on this stack frame and the step lambda captures it by reference. The runner
    // must finish calling the lambda before it returns, and both runners shown do.
    TAnsiDocumentFill fill(*editor->document(), report.text);
    // On cancel the method returns before moving the cursor or resizing, so the editor keeps
    // whatever part was filled.
    if (!steps([&fill] { return fill.Step(); }))
        return false;
    // The view starts at the report's first line and not at the end of the fill.
    editor->moveCursor(QTextCursor::Start);
    // After the fill: the narrowest width depends on the editor's last line.
    FitWidth(ReportWindowWidth(editor->font().pointSize(), report.lineWidth));
    return true;
}
int TFRichEditInfo::MinimumReportWidth() const
{
    // The editor's last line (a report's record count) whole beside a
    // vertical scroll bar.
    QString lastLine = editor->document()->lastBlock().text();
    // A block may hold soft line separators; only the text after the last one counts. lastIndexOf
    // gives -1 when there is none, so mid(0) keeps the whole block.
    lastLine = lastLine.mid(lastLine.lastIndexOf(QChar::LineSeparator) + 1);
    // Text advance, plus the document margin, plus the frame, each on both sides, plus scroll bar,
    // cursor and 1 spare pixel. For example 200 + 2·4 + 2·1 + 17 + 1 + 1 = 229.
    const int countLine = editor->fontMetrics().horizontalAdvance(lastLine) +
                          2 * qCeil(editor->document()->documentMargin()) + 2 * editor->frameWidth() +
                          editor->verticalScrollBar()->sizeHint().width() + editor->cursorWidth() + 1;
    // The tool bar keeps its full width (see the constructor); around both,
    // the group box's frame and margins.
    const QMargins frame =
        GroupBox1->contentsMargins() + GroupBox1->layout()->contentsMargins() + layout()->contentsMargins();
    // The wider of the count line and the tool bar, plus the left and right margins of the group
    // box, its layout and the dialog's layout.
    return std::max(countLine, ToolBar->minimumWidth()) + frame.left() + frame.right();
}

void TFRichEditInfo::FitWidth(int reportWidth)
{
    // Only the width is raised; the current height is kept unless the screen is smaller.
    int width = std::max(reportWidth, MinimumReportWidth());
    int height = this->height();
    if (const QScreen* screen = this->screen()) {
        // The window's frame, as far as the platform tells it before showing.
        winId();
        const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        // Subtracting QMargins shrinks the available rectangle, so the window together with its
        // frame fits on the screen.
        const QRect available = screen->availableGeometry() - frame;
        width = std::min(width, available.width());
        height = std::min(height, available.height());
    }
    resize(width, height);
}

void TFRichEditInfo::LoadFile(const QString& path)
{
    // m_fileName becomes the loaded path, so a later Save writes back to it. The modified flag is
    // cleared after the fill, so loading does not count as an edit.
    FillDocument(*editor->document(), LoadRichTextFile(path));
    editor->moveCursor(QTextCursor::Start);
    m_fileName = path;
    editor->setFocus();
    editor->document()->setModified(false);
}

bool TFRichEditInfo::HasFileName() const
{
    // Both an empty name and Untitled mean no file, so SaveButtonClick asks for a name.
    return !m_fileName.isEmpty() && m_fileName != QLatin1String(Untitled);
}

void TFRichEditInfo::SaveToFile(const QString& path)
{
    SaveRichTextFile(path, RunsFromDocument(*editor->document()));
    // Cleared only once SaveRichTextFile returns; if it throws, the document stays marked as
    // modified.
    editor->document()->setModified(false);
}

void TFRichEditInfo::OpenButtonClick()
{
    FileDialogRequest request;
    request.filter = kOpenFilter;
    if (const std::optional<QString> path = Dialogs().OpenFile(this, request))
        LoadFile(*path); // the dialog never reports a read-only open: the editor stays editable
}

void TFRichEditInfo::SaveButtonClick()
{
    // A known file is overwritten without asking; otherwise SaveAs asks for a name.
    if (HasFileName())
        SaveToFile(m_fileName);
    else
        SaveAs();
}

void TFRichEditInfo::SaveAs()
{
    FileDialogRequest request;
    request.filter = kSaveFilter;
    request.defaultExt = QStringLiteral("*.RTF");
    const std::optional<QString> path = Dialogs().SaveFile(this, request);
    if (!path)
        return;
    // Confirmation is asked only when the target already exists. Any answer other than Yes leaves
    // both the file and m_fileName unchanged.
    if (QFileInfo::exists(*path) && Dialogs().Confirm(this, QStringLiteral("Confirmation"),
                                                      QStringLiteral("Remplacer le fichier %1").arg(*path)) !=
                                        PlatformDialogs::Answer::Yes)
        return;
    SaveToFile(*path);
    // Set after the save, so a save that throws keeps the previous name.
    m_fileName = *path;
}

void TFRichEditInfo::PrintButtonClick()
{
    QPrinter printer(QPrinter::HighResolution);
    // The print job is named after the current file, which may be empty.
    printer.setDocName(m_fileName);
    // Print answers false when the operator dismisses the print dialog, and nothing is printed.
    if (!Dialogs().Print(this, printer))
        return;
    PrintTextDocument(*editor->document(), printer);
}

void TFRichEditInfo::showEvent(QShowEvent* event)
{
    // The skin is applied on every show, before the base class handles the event.
    FormShow();
    QDialog::showEvent(event);
}

void TFRichEditInfo::FormShow()
{
    ApplyChildWindowSkin(this, GroupBox1, Panel1, PanelMessage);
}

void ShowDataSetReport(TTarnClientDataSet& dataSet, const AnsiString& caption, const AnsiString& message)
{
    // The window has no parent and is owned here, so it is freed on return once exec() ends. If
    // rendering throws, it is freed without being shown.
    auto form = std::make_unique<TFRichEditInfo>();
    form->setWindowTitle(AnsiToQString(caption));
    form->SetMessage(message);
    form->RenderDataSet(dataSet);
    form->exec();
}

std::unique_ptr<TFRichEditInfo> NewReportWindow(const ReportText& report, const AnsiString& caption,
                                                const AnsiString& message, const TStepRunner& steps)
{
    auto form = std::make_unique<TFRichEditInfo>();
    form->setWindowTitle(AnsiToQString(caption));
    form->SetMessage(message);
    // On cancel the partly filled window is destroyed here and the caller gets nullptr.
    if (!form->ShowReport(report, steps))
        return nullptr;
    return form;
}
