// The message dialog, opened for real on the offscreen platform and closed as
// an operator would: its sizes for short and long texts, its buttons, closing
// by itself, refusing to close without an answer, the help button and the
// skin elements it asks for.
#include "ui/FormShowMessage.h"

#include "RecordingSkin.h"
#include "RunModal.h"
#include "support/ModalDriver.h"
#include "ui/ACTIVESKINLib_TLB.h"
#include "ui/Controls.h"
#include "ui/FormMemo.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs ShowMessageDialog(text); `look` sees the dialog while it is open, then
// the operator clicks "OK".
void ShowAndLook(const AnsiString& text, const std::function<void(TShowMessageForm*)>& look)
{
    // After look returns, "OK" is clicked, which ends the modal loop that ShowMessageDialog
    // started.
    RunModal<TShowMessageForm>([&] { ShowMessageDialog(text); },
                               [&](TShowMessageForm* form) {
                                   look(form);
                                   form->BtnOK->click();
                               });
}

// Shows `form` modally; `act` runs on it once it is open. Returns the result.
int ExecAndAct(TShowMessageForm& form, const std::function<void(TShowMessageForm*)>& act, int guardMs = 20000)
{
    // If the guard fires, the dialog had to be closed by the guard instead of by act, and the test
    // fails.
    ModalGuard guard(guardMs);
    // The handler is queued before exec, so it runs once exec has shown the dialog, and it checks
    // that the modal widget is this very form.
    WhenModal([&](QWidget* modal) {
        EXPECT_EQ(modal, &form);
        act(&form);
    });
    // exec returns the dialog's result, compared with mrOk, mrNo and mrCancel below.
    const int result = form.exec();
    EXPECT_FALSE(guard.Fired());
    return result;
}

} // namespace

TEST(FormShowMessage, SizesFollowTheLengthOfTheText)
{
    struct Case
    {
        int length;
        QSize window;
        bool panel;
        QSize panelSize;
    };
    // In this order the short texts come after long ones: every call starts
    // again from the layout's sizes.
    const Case cases[] = {
        {1300, {600, 400}, true, {590, 315}}, {0, {380, 200}, false, {360, 113}},
        {300, {380, 200}, false, {360, 113}}, {301, {380, 200}, true, {370, 113}},
        {761, {380, 200}, true, {370, 113}},  {1000, {500, 200}, true, {490, 113}},
        {1200, {600, 200}, true, {590, 113}}, {1201, {600, 200}, true, {590, 113}},
        {1202, {600, 400}, true, {590, 315}},
    };
    // Thresholds read from the table: up to 300 characters the panel stays hidden in a 380x200
    // window. From 301 the panel shows at 370 wide, 761 still fits in 380, 1000 widens the window
    // to 500 and 1200 to 600. Only at 1202 does the height grow to 400, with a 590x315 panel.
    for (const Case& c : cases) {
        // The text is c.length copies of 'x'.
        const AnsiString text(c.length, 'x');
        ShowAndLook(text, [&](TShowMessageForm* form) {
            SCOPED_TRACE(c.length);
            EXPECT_EQ(form->size(), c.window);
            // Equal minimum and maximum sizes mean the operator cannot resize the dialog.
            EXPECT_EQ(form->minimumSize(), form->maximumSize()); // fixed border
            EXPECT_EQ(form->Panel1->isVisible(), c.panel);
            EXPECT_EQ(form->Panel1->geometry(), QRect(QPoint(6, 8), c.panelSize));
            EXPECT_EQ(form->SkinLabel1->geometry(), QRect(11, 16, 350, 111));
            // The message shows in the label up to 300 characters, else in the panel.
            EXPECT_EQ(form->SkinLabel1->Caption().size(), c.panel ? 0u : text.size());
            // The panel's caption always holds the full text, even when the label is the one
            // showing it.
            EXPECT_EQ(form->Panel1->Caption(), QString::fromStdString(text));
            // "OK" sits in the middle of the bottom row, anchored to the lower edge.
            EXPECT_TRUE(form->BtnOK->isVisible());
            // The button keeps x=145 and sits 33 pixels above the bottom edge: y is 167 in a
            // 200-high window and 367 in a 400-high one.
            EXPECT_EQ(form->BtnOK->geometry(), QRect(145, c.window.height() - 33, 75, 25));
            EXPECT_EQ(form->BtnOK->text(), "OK");
        });
    }
}

TEST(FormShowMessage, TheDialogAsTheOperatorSeesIt)
{
    // The CR in the message must reach the label as an LF.
    ShowAndLook(Ansi("Exportation terminée\r(Erreur : aucune)"), [](TShowMessageForm* form) {
        EXPECT_EQ(form->windowTitle(), "Mirvane");
        // A title bar without buttons.
        const Qt::WindowFlags flags = form->windowFlags();
        // The window type is exactly Dialog. CustomizeWindowHint with only the title hint set
        // keeps every title-bar button away.
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        EXPECT_TRUE(flags & Qt::WindowTitleHint);
        for (const Qt::WindowType button :
             {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
              Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint})
            EXPECT_FALSE(flags & button) << button;
        EXPECT_EQ(form->font().family(), "MS Sans Serif");
        EXPECT_EQ(form->font().pixelSize(), 11);
        EXPECT_EQ(form->SkinLabel1->text(), QString::fromUtf8("Exportation terminée\n(Erreur : aucune)"));
        // By default only "OK", the label and the panel show; every other control stays hidden.
        for (QWidget* hidden :
             {static_cast<QWidget*>(form->BtnNo), static_cast<QWidget*>(form->BtnCancel),
              static_cast<QWidget*>(form->RadioGroup), static_cast<QWidget*>(form->btnAides),
              static_cast<QWidget*>(form->RadioGroupChoose)})
            EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
        const QRect screen = form->screen()->availableGeometry();
        EXPECT_LE((form->frameGeometry().center() - screen.center()).manhattanLength(), 2);
        struct Placed
        {
            QWidget* control;
            QRect geometry;
            int fontHeight;
        };
        // The hidden controls still keep their layout geometry and their own pixel font sizes.
        const Placed placed[] = {
            {form->SkinLabel1, {11, 16, 350, 111}, 11},     {form->BtnNo, {96, 199, 75, 25}, 11},
            {form->BtnCancel, {180, 199, 75, 25}, 11},      {form->Panel1, {6, 8, 360, 113}, 13},
            {form->RadioGroup, {112, 139, 153, 46}, 16},    {form->btnAides, {288, 197, 75, 25}, 11},
            {form->RadioGroupChoose, {8, 120, 97, 81}, 13},
        };
        for (const Placed& p : placed) {
            EXPECT_EQ(p.control->geometry(), p.geometry) << p.control->objectName().toStdString();
            EXPECT_EQ(p.control->font().pixelSize(), p.fontHeight) << p.control->objectName().toStdString();
        }
        EXPECT_EQ(form->BtnNo->text(), "Non");
        EXPECT_EQ(form->BtnCancel->text(), "Annuler");
        EXPECT_EQ(form->btnAides->text(), "Aide");
        EXPECT_EQ(form->RadioGroup->Columns(), 2);
        EXPECT_TRUE(form->RadioGroupChoose->Items().isEmpty());
        // Both timers have their intervals but neither runs when the dialog is shown without
        // AutoClose.
        EXPECT_EQ(form->Timer1->interval(), 2000);
        EXPECT_EQ(form->TimerMsg->interval(), 10);
        EXPECT_EQ(form->RadioGroup->Items(), QStringList({"oui", "non"}));
        // The yes/no group starts on its second item, "non".
        EXPECT_EQ(form->RadioGroup->ItemIndex(), 1);
        EXPECT_FALSE(form->Timer1->isActive());
        EXPECT_FALSE(form->TimerMsg->isActive());
    });
}

TEST(FormShowMessage, EachButtonClosesWithItsResult)
{
    struct Case
    {
        // A pointer to member lets one loop click each button on a freshly built form.
        QPushButton* TShowMessageForm::*button;
        int result;
    };
    const Case cases[] = {{&TShowMessageForm::BtnOK, mrOk},
                          {&TShowMessageForm::BtnNo, mrNo},
                          {&TShowMessageForm::BtnCancel, mrCancel}};
    for (const Case& c : cases) {
        TShowMessageForm form;
        (form.*c.button)->show();
        const int result = ExecAndAct(form, [&](TShowMessageForm* f) { (f->*c.button)->click(); });
        EXPECT_EQ(result, c.result);
        // ButtonPressed is set by each of the three buttons; the Escape test below shows it stays
        // false otherwise.
        EXPECT_TRUE(form.ButtonPressed);
    }
}

TEST(FormShowMessage, AutoCloseClosesByItselfWithCancel)
{
    TShowMessageForm form;
    form.AutoClose = true;
    form.SetMessageText("Fermeture automatique");
    bool okShown = true;
    // With AutoClose, "OK" is hidden and the dialog closes by itself with mrCancel before
    // ExecAndAct's 20-second guard.
    const int result = ExecAndAct(form, [&](TShowMessageForm* f) { okShown = f->BtnOK->isVisible(); });
    EXPECT_FALSE(okShown);
    EXPECT_EQ(result, mrCancel);
    EXPECT_FALSE(form.isVisible());
}

TEST(FormShowMessage, AnAnswerIsRequiredBeforeClosing)
{
    TShowMessageForm form;
    form.AnswerRequired = true;
    QString second;
    bool stayedOpen = false;
    const int result = ExecAndAct(form, [&](TShowMessageForm* f) {
        // Each refused close shows "Choisissez une réponse ", which the operator dismisses.
        for (const std::function<void()>& attempt : std::vector<std::function<void()>>{
                 [f] { f->CloseForm(); }, [f] { f->reject(); }, [f] { f->Timer1Timer(); }}) {
            WhenModal([&](QWidget* modal) {
                auto* prompt = qobject_cast<TShowMessageForm*>(modal);
                ASSERT_NE(prompt, nullptr);
                second = QString::fromStdU16String(prompt->SkinLabel1->Caption());
                prompt->BtnOK->click();
            });
            // The text is cleared before each attempt so every expectation sees only that
            // attempt's prompt.
            second.clear();
            attempt();
            EXPECT_EQ(second, QString::fromUtf8("Choisissez une réponse "));
            // After each refusal the result is still mrNone: the dialog has not closed.
            EXPECT_EQ(f->result(), mrNone);
        }
        stayedOpen = f->isVisible();
        // "OK" still closes with mrOk while an answer is required.
        f->BtnOK->click();
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(result, mrOk);
}

TEST(FormShowMessage, ChoosingFromTheListClosesWithOk)
{
    TShowMessageForm form;
    form.RadioGroupChoose->SetItems({"Premier", "Second"});
    form.RadioGroupChoose->show();
    bool okShown = true;
    const int result = ExecAndAct(form, [&](TShowMessageForm* f) {
        // While the choice list is shown, "OK" is hidden, and picking an item closes the dialog
        // with mrOk.
        okShown = f->BtnOK->isVisible();
        f->RadioGroupChoose->Button(1)->click();
    });
    EXPECT_FALSE(okShown);
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(form.RadioGroupChoose->ItemIndex(), 1);
}

TEST(FormShowMessage, FocusYesNoPutsTheFocusOnTheChoice)
{
    TShowMessageForm form;
    form.RadioGroup->show();
    form.FocusYesNo = true;
    QWidget* focused = nullptr;
    ExecAndAct(form, [&](TShowMessageForm* f) {
        focused = f->focusWidget();
        f->BtnOK->click();
    });
    // The focus lands on the yes/no group's second button, which is the default "non" choice.
    EXPECT_EQ(focused, form.RadioGroup->Button(1));
}

TEST(FormShowMessage, AideShowsTheHelpTextInTheInformationWindow)
{
    TShowMessageForm form;
    // The help text's CR must reach the information window as an LF, under the title "Aides".
    form.HelpText = Ansi("Première ligne\rSeconde ligne");
    form.btnAides->show();
    QString title;
    QString content;
    ExecAndAct(form, [&](TShowMessageForm* f) {
        // This nested handler closes the information window with "Fermer", so the click on "Aide"
        // returns before "OK" is clicked.
        WhenModal([&](QWidget* modal) {
            auto* memo = qobject_cast<TFMemoInfo*>(modal);
            ASSERT_NE(memo, nullptr);
            title = memo->GroupBox1->title();
            content = memo->MemoInfos->toPlainText();
            memo->Button1->click();
        });
        f->btnAides->click();
        f->BtnOK->click();
    });
    EXPECT_EQ(title, "Aides");
    EXPECT_EQ(content, QString::fromUtf8("Première ligne\nSeconde ligne"));
}

TEST(FormShowMessage, AideWithoutHelpTextShowsNothing)
{
    TShowMessageForm form;
    form.btnAides->show();
    ModalGuard guard(3000); // would close an information window opened by mistake
    ExecAndAct(form, [&](TShowMessageForm* f) {
        f->btnAides->click();
        f->BtnOK->click();
    });
    // The guard not firing shows that no modal window stayed open after "Aide".
    EXPECT_FALSE(guard.Fired());
}

TEST(FormShowMessage, TimerMsgPutsTheTextIntoTheLabelOnce)
{
    TShowMessageForm form;
    form.SetMessageText(Ansi("Texte différé"));
    // The label is emptied after SetMessageText, so the text can only come back through TimerMsg.
    form.SkinLabel1->SetCaption(u"");
    ExecAndAct(form, [&](TShowMessageForm* f) {
        // TimerMsg is started by hand. A 5 ms poll, owned by the form and deleted with it, clicks
        // "OK" as soon as TimerMsg has stopped itself.
        f->TimerMsg->start();
        QTimer* poll = new QTimer(f);
        QObject::connect(poll, &QTimer::timeout, f, [f] {
            if (!f->TimerMsg->isActive())
                f->BtnOK->click();
        });
        poll->start(5);
    });
    // After one TimerMsg run the label holds the deferred text.
    EXPECT_EQ(form.SkinLabel1->Caption(), u"Texte différé");
}

TEST(FormShowMessage, SkinElementsWhenAnEngineIsInstalled)
{
    RecordingSkin skin;
    ShowAndLook("Bonjour", [](TShowMessageForm*) {});
    // The form's element comes first, then the controls in creation order. The yes/no buttons are
    // styled both before and after their group's element. The three containers end with
    // PanelInvisible.
    const std::vector<QString> expected = {
        "ShowMessageForm=FormDialog",
        "BtnOK=Button",
        "SkinLabel1=Label",
        "BtnNo=Button",
        "BtnCancel=Button",
        "Panel1=PanelRondNoTitreGris",
        "RadioGroup.oui=Radio",
        "RadioGroup.non=Radio",
        QString::fromUtf8("RadioGroup=PanelCarréTitreBeige"),
        "RadioGroup.oui=Radio",
        "RadioGroup.non=Radio",
        "btnAides=Button",
        QString::fromUtf8("RadioGroupChoose=PanelCarréTitreBeige"),
        "Panel1=PanelInvisible",
        "RadioGroup=PanelInvisible",
        "RadioGroupChoose=PanelInvisible",
    };
    EXPECT_EQ(skin.Lines(), expected);
}

TEST(FormShowMessage, NoSkinEngineNoSkinCalls)
{
    RecordingSkin skin;
    SkinObject = nullptr;
    ShowAndLook("Bonjour", [](TShowMessageForm* form) {
        // Without an engine the form keeps no skin pointer.
        EXPECT_EQ(form->Skin, nullptr);
        // The message is shown without any styling.
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->SkinLabel1->isVisible());
        EXPECT_TRUE(form->SkinLabel1->text().contains("Bonjour")) << form->SkinLabel1->text().toStdString();
    });
    EXPECT_TRUE(skin.calls.empty());
}

TEST(FormShowMessage, EscapeClosesTheDialogAsCancel)
{
    TShowMessageForm form;
    form.SetMessageText("Escape");
    const int result = ExecAndAct(form, [](TShowMessageForm* f) {
        // A lone Escape press closes the dialog as mrCancel. ButtonPressed stays false, which
        // tells it apart from clicking "Annuler".
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(f, &press);
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_FALSE(form.ButtonPressed);
}
