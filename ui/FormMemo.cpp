// The information window; see FormMemo.h.
#include "ui/FormMemo.h"

#include "tools/Errors.h"
#include "tools/FilePaths.h"
#include "tools/FileWrite.h"
#include "ui/ACTIVESKINLib_TLB.h"
#include "ui/Controls.h"
#include "ui/ErrorBox.h"
#include "ui/InfoFrame.h"
#include "ui/PlatformDialogs.h"
#include "ui/SkinUnit.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <memory>

namespace {

// Writes `bytes` to `path`, creating or replacing the file.
void WriteFile(const QString& path, const std::string& bytes)
{
    // TryReplaceFile gives back a failure only when writing failed. Its error number goes into the
    // message of the EMirvaneError that is thrown.
    if (const auto failure = TryReplaceFile(path, bytes))
        throw EMirvaneError(CannotCreateFileMessage(FullPath(path), failure->errorNumber));
}

} // namespace

TFMemoInfo::TFMemoInfo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FMemoInfo"));
    setWindowTitle(QString());
    setFont(SuiteFont());
    resize(640, 451);

    // The shared frame builder makes the top band, label, group, bottom band and close button.
    // This window keeps pointers to them in its public fields.
    const TInfoFrame frame = BuildInfoFrame(this, "PanelHaut", TInfoLabelFit::FixedPlace);
    PanelHaut = frame.topBand;
    LabelMessage = frame.label;
    GroupBox1 = frame.group;
    Panel1 = frame.bottomBand;
    Button1 = frame.closeButton;

    // The text area is a child of the group box and fills it through the group's layout, added
    // below.
    MemoInfos = new QPlainTextEdit(GroupBox1);
    MemoInfos->setObjectName(QStringLiteral("MemoInfos"));
    QFont memoFont(QStringLiteral("Arial"));
    memoFont.setPixelSize(12);
    MemoInfos->setFont(memoFont);
    MemoInfos->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    ButtonSavetoFile = MakeButton(Panel1, "ButtonSavetoFile", QStringLiteral("Enregistrer dans un fichier"),
                                  {184, 6, 145, 25});
    Annuler = MakeButton(Panel1, "Annuler", QStringLiteral("Annuler"), {96, 6, 75, 25});
    // AnnulerClick reads this result back to close the window.
    SetModalResult(Annuler, mrCancel);

    frame.groupLayout->addWidget(MemoInfos);

    // Button1 closes with whatever modal result the frame builder gave it, or mrNone if it gave
    // none.
    connect(Button1, &QPushButton::clicked, this, &TFMemoInfo::Button1Click);
    // Saving may fail: its error is shown here, the window staying open.
    connect(ButtonSavetoFile, &QPushButton::clicked, this,
            [this] { RunShowingErrors([this] { ButtonSavetoFileClick(); }); });
    connect(Annuler, &QPushButton::clicked, this, &TFMemoInfo::AnnulerClick);
}

void TFMemoInfo::SetText(const AnsiString& text)
{
    // CR LF is listed before a lone CR, so each pair counts as one break. "a\r\nb\r\n" splits into
    // "a", "b" and "", and the last empty part is dropped, giving "a\nb".
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = AnsiToQString(text).split(lineBreak);
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    MemoInfos->setPlainText(lines.join(QLatin1Char('\n')));
}

std::vector<AnsiString> TFMemoInfo::Lines() const
{
    // The raw text keeps every character as typed (a no-break space stays one);
    // paragraph and line separators are the line breaks.
    static const QRegularExpression lineBreak(QStringLiteral("[\n\u2028\u2029]"));
    // Splitting "a\n" gives "a" and "", and the trailing empty part is removed below, so a final
    // break adds no empty line.
    QStringList lines = MemoInfos->document()->toRawText().split(lineBreak);
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    std::vector<AnsiString> result;
    result.reserve(lines.size());
    for (const QString& line : lines)
        result.push_back(QStringToAnsi(line));
    return result;
}

void TFMemoInfo::showEvent(QShowEvent* event)
{
    // The skin is applied before the base class shows the window.
    FormShow();
    QDialog::showEvent(event);
}

void TFMemoInfo::FormShow()
{
    ApplyChildWindowSkin(this, GroupBox1, Panel1, PanelHaut);
}

void TFMemoInfo::ButtonSavetoFileClick()
{
    // The file dialog opens only while no name is known. If it is cancelled, nothing is written
    // and the window still closes.
    if (SaveFileName.isEmpty()) {
        if (std::optional<QString> chosen = Dialogs().SaveFile(this, FileDialogRequest{}))
            SaveFileName = *chosen;
    }
    if (!SaveFileName.isEmpty()) {
        std::string bytes;
        for (const AnsiString& line : Lines())
            bytes += line + "\r\n";
        // If WriteFile throws, done() below is never reached and CloseReason stays unchanged. The
        // error then reaches the RunShowingErrors wrapper on the button.
        WriteFile(SaveFileName, bytes);
        // CloseReason becomes 2 only once the write has succeeded.
        CloseReason = 2;
    }
    // The window closes with mrCancel both after a save and after a cancelled file dialog.
    done(mrCancel);
}

void TFMemoInfo::AnnulerClick()
{
    CloseReason = 1;
    done(ModalResult(Annuler));
}

void TFMemoInfo::Button1Click()
{
    done(ModalResult(Button1));
}

void ShowMemoInfo(const AnsiString& text, const AnsiString& title, const AnsiString& caption)
{
    TFMemoInfo window;
    // A height of 0 hides the top band.
    if (title.empty())
        window.PanelHaut->setFixedHeight(0);
    window.GroupBox1->setTitle(AnsiToQString(title));
    if (!caption.empty())
        window.setWindowTitle(AnsiToQString(caption));
    window.SetText(text);
    // The call blocks until the window closes. The window lives on the stack and is destroyed on
    // return.
    window.exec();
}

void ShowMemoInfo(const AnsiString& text, const AnsiString& title)
{
    ShowMemoInfo(text, title, AnsiString());
}
