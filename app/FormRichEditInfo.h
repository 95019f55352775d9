#pragma once
// The result report window: a result set shown as a fixed-pitch text table in
// an editor, with a tool bar to open a file in its place, save it as RTF and
// print it. ShowDataSetReport is the entry point of the main window.

#include "tools/AnsiText.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QFrame;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QToolButton;
class TPanel;
class TSkinLabel;
class TTarnClientDataSet;
struct ReportText;

// Runs a piece of work in steps: calls `step` until it answers false (nothing
// left), and answers true then, or false when the work was cancelled between
// two steps. The report window fills a large report this way, so that its
// caller may let the event loop run between the steps.
using TStepRunner = std::function<bool(const std::function<bool()>& step)>;
// Every step at once.
bool RunAllSteps(const std::function<bool()>& step);

class TFRichEditInfo : public QDialog
{
    Q_OBJECT
public:
    // A file name that stands for "no file yet", like an empty one.
    static constexpr const char* Untitled = "Sans titre";

    explicit TFRichEditInfo(QWidget* parent = nullptr);
    ~TFRichEditInfo() override;

    // Components, in the order of the layout.
    QGroupBox* GroupBox1;
    TPanel* Panel1;
    QPushButton* Button1;
    TPanel* PanelMessage;
    TSkinLabel* LabelMessage;
    QPlainTextEdit* editor;
    QToolBar* ToolBar;
    QToolButton* OpenButton;
    QToolButton* SaveButton;
    QToolButton* PrintButton;
    QFrame* ToolButton20;
    QPushButton* ButtonSaveToFile;

    // The message band: 46 pixels high showing `message`, or gone (height 0)
    // when the message is empty.
    void SetMessage(const AnsiString& message);
    // Replaces the editor's content with the report of the result set and
    // sizes the window to the report lines, within the screen's available area
    // and never narrower than MinimumReportWidth.
    void RenderDataSet(TTarnClientDataSet& dataSet);
    // The same for a report rendered beforehand, the editor filled a piece at
    // a time through `steps`; false when that was cancelled (the editor then
    // holds part of the report).
    bool ShowReport(const ReportText& report, const TStepRunner& steps = RunAllSteps);
    // The narrowest window that shows the whole tool bar and the editor's last
    // line (the record count of a report) beside a vertical scroll bar.
    int MinimumReportWidth() const;
    // Replaces the editor's content with the file (rich text when it is RTF,
    // plain text otherwise), which becomes the current file.
    void LoadFile(const QString& path);
    // Asks for a file name and saves there, asking before replacing a file.
    void SaveAs();

    void OpenButtonClick();
    void SaveButtonClick();
    void PrintButtonClick();
    void FormShow();

    // The current file name: empty (or "Sans titre") while the content has no file.
    const QString& FileName() const { return m_fileName; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool HasFileName() const;
    // Resizes to `reportWidth`, raised to MinimumReportWidth and held within
    // the screen's available area.
    void FitWidth(int reportWidth);
    void SaveToFile(const QString& path);

    QString m_fileName;
};

// Shows the open result set as a report in a modal window titled `caption`,
// with `message` above it (no message band when empty), and frees the window
// when the operator closes it. An error while rendering passes on and the
// window is not shown.
void ShowDataSetReport(TTarnClientDataSet& dataSet, const AnsiString& caption, const AnsiString& message);
// ShowDataSetReport's window for a report rendered beforehand (on another
// thread), up to the point where it is shown: titled `caption`, with
// `message`, its editor filled through `steps`. nullptr when the filling was
// cancelled. The caller shows it modally (exec) and frees it.
std::unique_ptr<TFRichEditInfo> NewReportWindow(const ReportText& report, const AnsiString& caption,
                                                const AnsiString& message, const TStepRunner& steps);

// The tool tip of a hint "short|long": the part before "|", or the whole hint.
QString ShortHint(const QString& hint);
