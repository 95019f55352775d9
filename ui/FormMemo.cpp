// The information window; see FormMemo.h.
#include "ui/FormMemo.h"

#include "tools/Errors.h"
#include "tools/FileWrite.h"
#include "ui/ACTIVESKINLib_TLB.h"
#include "ui/Application.h"
#include "ui/Controls.h"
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

constexpr int TopBandHeight = 46;
constexpr int BottomBandHeight = 36;

TPanel* MakeBand(QWidget* parent, const char* name, int height)
{
    auto* band = new TPanel(parent);
    band->setObjectName(QString::fromLatin1(name));
    band->setFixedHeight(height);
    return band;
}

// Writes `bytes` to `path`, creating or replacing the file.
void WriteFile(const QString& path, const std::string& bytes)
{
    if (const auto failure = TryReplaceFile(path, bytes))
        throw EMirvaneError(
            CannotCreateFileMessage(QStringToAnsi(QFileInfo(path).absoluteFilePath()), failure->errorNumber));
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

    GroupBox1 = new QGroupBox(QStringLiteral("Informations"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));

    Panel1 = MakeBand(this, "Panel1", BottomBandHeight);
    Button1 = MakeButton(Panel1, "Button1", QStringLiteral("Fermer"), {8, 6, 75, 25});
    SetModalResult(Button1, mrOk);

    MemoInfos = new QPlainTextEdit(GroupBox1);
    MemoInfos->setObjectName(QStringLiteral("MemoInfos"));
    QFont memoFont(QStringLiteral("Arial"));
    memoFont.setPixelSize(12);
    MemoInfos->setFont(memoFont);
    MemoInfos->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    PanelHaut = MakeBand(this, "PanelHaut", TopBandHeight);
    LabelMessage = MakeControl<TSkinLabel>(PanelHaut, "LabelMessage", {48, 7, 337, 30});

    ButtonSavetoFile = MakeButton(Panel1, "ButtonSavetoFile", QStringLiteral("Enregistrer dans un fichier"),
                                  {184, 6, 145, 25});
    Annuler = MakeButton(Panel1, "Annuler", QStringLiteral("Annuler"), {96, 6, 75, 25});
    SetModalResult(Annuler, mrCancel);

    auto* groupLayout = new QVBoxLayout(GroupBox1);
    groupLayout->setContentsMargins(2, 2, 2, 2);
    groupLayout->addWidget(MemoInfos);

    auto* bands = new QVBoxLayout(this);
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(0);
    bands->addWidget(PanelHaut);
    bands->addWidget(GroupBox1, 1);
    bands->addWidget(Panel1);

    connect(Button1, &QPushButton::clicked, this, &TFMemoInfo::Button1Click);
    // Saving may fail: its error is shown here, the window staying open.
    connect(ButtonSavetoFile, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { ButtonSavetoFileClick(); }); });
    connect(Annuler, &QPushButton::clicked, this, &TFMemoInfo::AnnulerClick);
}

void TFMemoInfo::SetText(const AnsiString& text)
{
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
    FormShow();
    QDialog::showEvent(event);
}

void TFMemoInfo::FormShow()
{
    ApplyChildWindowSkin(this, GroupBox1, Panel1, PanelHaut);
}

void TFMemoInfo::ButtonSavetoFileClick()
{
    if (SaveFileName.isEmpty()) {
        if (std::optional<QString> chosen = Dialogs().SaveFile(this, FileDialogRequest{}))
            SaveFileName = *chosen;
    }
    if (!SaveFileName.isEmpty()) {
        std::string bytes;
        for (const AnsiString& line : Lines())
            bytes += line + "\r\n";
        WriteFile(SaveFileName, bytes);
        CloseReason = 2;
    }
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
    if (title.empty())
        window.PanelHaut->setFixedHeight(0);
    window.GroupBox1->setTitle(AnsiToQString(title));
    if (!caption.empty())
        window.setWindowTitle(AnsiToQString(caption));
    window.SetText(text);
    window.exec();
}

void ShowMemoInfo(const AnsiString& text, const AnsiString& title)
{
    ShowMemoInfo(text, title, AnsiString());
}
