// The information window, opened for real on the offscreen platform: its
// layout, its text split into lines, saving the (edited) lines to a file once,
// cancelling, and a file that cannot be written shown by the application's
// error box while the window stays open.
#include "ui/FormMemo.h"

#include "RecordingSkin.h"
#include "RunModal.h"
#include "support/ModalDriver.h"
#include "support/ProgramApplication.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFiles.h"
#include "ui/ACTIVESKINLib_TLB.h"
#include "ui/Controls.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs ShowMemoInfo; `act` runs on the window once it is open and must close it.
void ShowAndAct(const AnsiString& text, const AnsiString& title, const AnsiString& caption,
                const std::function<void(TFMemoInfo*)>& act)
{
    // RunModal is given the window type: the first lambda opens the window with ShowMemoInfo, and
    // act receives it. The tests show that title becomes the group box title and caption becomes
    // the frame's window title.
    RunModal<TFMemoInfo>([&] { ShowMemoInfo(text, title, caption); }, act);
}

// Types `keys` into `widget` as the keyboard would; "\r" is the Enter key.
void Type(QWidget* widget, const QString& keys)
{
    for (QChar c : keys) {
        // Only CR maps to Key_Return. Every other character is sent with key 0 and its own text,
        // so the editor inserts the text as typed.
        const int key = c == QLatin1Char('\r') ? Qt::Key_Return : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        // sendEvent delivers each press and release synchronously, so the text is in the editor
        // when Type returns.
        QApplication::sendEvent(widget, &release);
    }
}

// Clicks `button` with the mouse: the click arrives as events, so an error it
// raises goes to the application's error box, as when the operator clicks.
void MouseClick(QAbstractButton* button)
{
    const QPointF centre = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(centre);
    // Press has the left button held and release has no button held. Both use the centre in local
    // and global coordinates, so QAbstractButton treats the pair as a complete click inside the
    // button.
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QApplication::sendEvent(button, &release);
}

} // namespace

TEST(FormMemo, LayoutAndTextSplitIntoLines)
{
    ScriptedDialogs dialogs;
    // The text mixes CR LF, a lone CR, a lone LF and a trailing CR LF, with the title "Aides" and
    // an empty caption.
    ShowAndAct("un\r\ndeux\rtrois\nquatre\r\n", "Aides", "", [](TFMemoInfo* w) {
        EXPECT_EQ(w->size(), QSize(640, 451));
        EXPECT_TRUE(w->windowTitle().isEmpty());
        const QRect screen = w->screen()->availableGeometry();
        // The frame centre lies within 2 pixels of the available screen's centre, so the window
        // opens centred.
        EXPECT_LE((w->frameGeometry().center() - screen.center()).manhattanLength(), 2);
        EXPECT_EQ(w->font().family(), "MS Sans Serif");
        EXPECT_EQ(w->GroupBox1->title(), "Aides");
        // The bands split the 451-pixel height: the top band is 0-46, the bottom panel starts at
        // 451-36=415, and the group box fills the 369 pixels between them.
        EXPECT_EQ(w->PanelHaut->geometry(), QRect(0, 0, 640, 46));
        EXPECT_EQ(w->Panel1->geometry(), QRect(0, 451 - 36, 640, 36));
        EXPECT_EQ(w->GroupBox1->geometry(), QRect(0, 46, 640, 451 - 46 - 36));
        EXPECT_EQ(w->LabelMessage->geometry(), QRect(48, 7, 337, 30));
        EXPECT_TRUE(w->LabelMessage->Caption().empty());
        EXPECT_EQ(w->Button1->geometry(), QRect(8, 6, 75, 25));
        EXPECT_EQ(w->Annuler->geometry(), QRect(96, 6, 75, 25));
        EXPECT_EQ(w->ButtonSavetoFile->geometry(), QRect(184, 6, 145, 25));
        EXPECT_EQ(w->Button1->text(), "Fermer");
        EXPECT_EQ(w->Annuler->text(), "Annuler");
        EXPECT_EQ(w->ButtonSavetoFile->text(), "Enregistrer dans un fichier");
        EXPECT_EQ(w->MemoInfos->font().family(), "Arial");
        EXPECT_EQ(w->MemoInfos->font().pixelSize(), 12);
        EXPECT_TRUE(w->MemoInfos->verticalScrollBar()->isVisible());
        // The text stays editable; the save test below types into it and expects the edits in the
        // file.
        EXPECT_FALSE(w->MemoInfos->isReadOnly());
        // The trailing line break adds no empty fifth line, both in the editor and in Lines().
        EXPECT_EQ(w->MemoInfos->toPlainText(), "un\ndeux\ntrois\nquatre");
        EXPECT_EQ(w->Lines(), (std::vector<AnsiString>{"un", "deux", "trois", "quatre"}));
        // A wider window keeps the bands and widens the text area.
        w->resize(800, 500);
        QApplication::processEvents();
        // After resizing to 800x500 the bottom band moves to 464 and keeps its 36-pixel height
        // across the new width.
        EXPECT_EQ(w->Panel1->geometry(), QRect(0, 500 - 36, 800, 36));
        w->Button1->click();
    });
    // Closing with "Fermer" never opens the save dialog.
    EXPECT_TRUE(dialogs.saveRequests.empty());
}

TEST(FormMemo, AnEmptyTitleHidesTheTopBandAndClearsTheFrameCaption)
{
    ShowAndAct("texte", "", Ansi("Fenêtre d'aide"), [](TFMemoInfo* w) {
        // An empty title collapses the top band to zero height, so the group box starts at the top
        // with no title. The third argument still becomes the window title.
        EXPECT_EQ(w->PanelHaut->height(), 0);
        EXPECT_EQ(w->GroupBox1->geometry().top(), 0);
        EXPECT_EQ(w->GroupBox1->title(), "");
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Fenêtre d'aide"));
        w->Button1->click();
    });
}

TEST(FormMemo, TheSavedFileHoldsTheEditedLines)
{
    struct Case
    {
        AnsiString text;
        QString typed; // at the end of the text
        QByteArray file;
    };
    // Each case gives the start text, the keys typed at the end, and the exact bytes the file must
    // hold. Every line ends in CR LF, the last included. An empty text gives an empty file, and
    // each Enter typed at the end adds an empty line. The first case's bytes are compared as
    // written, so the file's character encoding is checked as well.
    const Case cases[] = {
        {Ansi("Été\r\nhiver"), QString::fromUtf8("\rPâques 10 €"),
         "\xC9t\xE9\r\nhiver\r\nP\xE2ques 10 \x80\r\n"},
        {"a\rb\nc", "", "a\r\nb\r\nc\r\n"},
        {"", "", ""},
        {"ligne", "\r", "ligne\r\n"},
        {"ligne", "\r\r", "ligne\r\n\r\n"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("aide.txt");
        ScriptedDialogs dialogs;
        dialogs.saveAnswers = {path};
        uint8_t closeReason = 0;
        bool closed = false;
        ShowAndAct(c.text, "Aides", "", [&](TFMemoInfo* w) {
            // The cursor is moved to the end so the typed keys append instead of landing at the
            // start.
            w->MemoInfos->moveCursor(QTextCursor::End);
            Type(w->MemoInfos, c.typed);
            w->ButtonSavetoFile->click();
            // CloseReason and visibility are read inside act, while the window still exists.
            closeReason = w->CloseReason;
            closed = !w->isVisible();
        });
        EXPECT_EQ(ReadTestFile(path), c.file.toStdString()) << AnsiToUtf8(c.text);
        // A successful save closes the window with CloseReason 2, distinct from 0 for "Fermer" and
        // 1 for "Annuler".
        EXPECT_EQ(closeReason, 2);
        EXPECT_TRUE(closed);
        // Exactly one save dialog is opened, with no filter and no default extension.
        ASSERT_EQ(dialogs.saveRequests.size(), 1u);
        EXPECT_TRUE(dialogs.saveRequests[0].filter.isEmpty());
        EXPECT_TRUE(dialogs.saveRequests[0].defaultExt.isEmpty());
    }
}

TEST(FormMemo, SavingReplacesAnExistingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("aide.txt");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("un contenu plus long que le nouveau\r\n");
    }
    ScriptedDialogs dialogs;
    dialogs.saveAnswers = {path};
    ShowAndAct("court", "Aides", "", [](TFMemoInfo* w) { w->ButtonSavetoFile->click(); });
    // The old, longer content is gone entirely, so the file is truncated and not overwritten in
    // place.
    EXPECT_EQ(ReadTestFile(path), "court\r\n");
}

TEST(FormMemo, ClosingWithoutSavingWritesNothing)
{
    struct Case
    {
        const char* how;
        std::function<void(TFMemoInfo*)> close;
        int closeReason;
        size_t saveRequests;
    };
    // Columns: how the window is closed, the CloseReason it must leave, and how many save dialogs
    // it opens. A cancelled save dialog still closes the window, with reason 0 like "Fermer" and
    // the frame's close; only "Annuler" gives 1.
    const Case cases[] = {
        {"save dialog cancelled", [](TFMemoInfo* w) { w->ButtonSavetoFile->click(); }, 0, 1},
        {"Fermer", [](TFMemoInfo* w) { w->Button1->click(); }, 0, 0},
        {"Annuler", [](TFMemoInfo* w) { w->Annuler->click(); }, 1, 0},
        {"window closed", [](TFMemoInfo* w) { w->close(); }, 0, 0},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ScriptedDialogs dialogs; // no answer: the save dialog is cancelled
        int closeReason = -1;
        bool closed = false;
        ShowAndAct("texte", "Aides", "", [&](TFMemoInfo* w) {
            c.close(w);
            closeReason = w->CloseReason;
            closed = !w->isVisible();
        });
        EXPECT_TRUE(closed) << c.how;
        EXPECT_EQ(closeReason, c.closeReason) << c.how;
        EXPECT_EQ(dialogs.saveRequests.size(), c.saveRequests) << c.how;
        // The temporary directory stays empty, so no close path creates a file.
        EXPECT_TRUE(QDir(dir.path()).isEmpty()) << c.how;
    }
}

TEST(FormMemo, AFileThatCannotBeWrittenIsShownAndTheWindowStaysOpen)
{
    QTemporaryDir dir;
    {
        // An empty plain file whose name is later used as a directory in a path makes the system
        // answer "Not a directory".
        QFile plain(dir.filePath("fichier"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    struct Case
    {
        QString path;
        QString reason;
    };
    // Each path fails a different way: its directory does not exist, its directory is a file, or
    // the path is a directory itself. The reason texts are the system's messages as the error box
    // shows them.
    const Case cases[] = {
        {dir.filePath("absent/aide.txt"), "No such file or directory"},
        {dir.filePath("fichier/aide.txt"), "Not a directory"},
        {dir.path(), "Is a directory"},
    };
    for (const Case& c : cases) {
        ScriptedDialogs dialogs;
        dialogs.saveAnswers = {c.path};
        std::vector<QString> shown;
        bool stayedOpen = false;
        // Each call queues a handler for the next modal widget. That widget must be a critical
        // message box titled "SelectSQL"; the handler records its text and presses Ok so the click
        // can return. It is queued again before each click.
        const auto readErrorBox = [&shown] {
            WhenModal([&shown](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->windowTitle(), "SelectSQL");
                EXPECT_EQ(box->icon(), QMessageBox::Critical);
                shown.push_back(box->text());
                box->button(QMessageBox::Ok)->click();
            });
        };
        ShowAndAct("texte", "Aides", "", [&](TFMemoInfo* w) {
            // The click's error reaches the application's error box.
            readErrorBox();
            MouseClick(w->ButtonSavetoFile);
            // A second try writes to the same file without asking again.
            readErrorBox();
            MouseClick(w->ButtonSavetoFile);
            // After two failed saves the window is still shown and CloseReason is still 0.
            stayedOpen = w->isVisible() && w->CloseReason == 0;
            w->Button1->click();
        });
        const QString expected =
            QString::fromUtf8("Impossible de créer le fichier \"") + c.path + "\". " + c.reason + ".";
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0], expected);
        EXPECT_EQ(shown[1], expected);
        EXPECT_TRUE(stayedOpen);
        // The second try reuses the chosen path, so only one save dialog is opened across both
        // failures.
        EXPECT_EQ(dialogs.saveRequests.size(), 1u);
    }
}

TEST(FormMemo, SkinElementsWhenAnEngineIsInstalled)
{
    RecordingSkin skin;
    ShowAndAct("texte", "Aides", "", [](TFMemoInfo* w) { w->Button1->click(); });
    // The window's own element comes first, then the controls. PanelHaut is styled twice, first as
    // a panel and last as the background element.
    EXPECT_EQ(skin.Lines(), (std::vector<QString>{
                                "FMemoInfo=formEnfant",
                                QString::fromUtf8("GroupBox1=PanelCarréTitreBeige"),
                                "Panel1=PanelRondNoTitreGris",
                                "Button1=Button",
                                "ButtonSavetoFile=Button",
                                "Annuler=Button annuler",
                                "PanelHaut=PanelRondNoTitreGris",
                                "LabelMessage=Label",
                                "PanelHaut=BackGroundFormEnfant",
                            }));
}

TEST(FormMemo, NoSkinEngineNoSkinCalls)
{
    RecordingSkin skin;
    // The recorder is installed first and the engine pointer cleared after, so an empty call list
    // proves nothing reached any engine.
    SkinObject = nullptr;
    ShowAndAct("texte", "Aides", "", [](TFMemoInfo* w) {
        // The window shows its title and text without any styling.
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->GroupBox1->title(), "Aides");
        EXPECT_EQ(w->MemoInfos->toPlainText(), "texte");
        // With no engine the top band still shows, because a title is given.
        EXPECT_GT(w->PanelHaut->height(), 0);
        w->Button1->click();
    });
    EXPECT_TRUE(skin.calls.empty());
}
