#pragma once
// The suite's message dialog, titled "Mirvane": a text, an "OK" button, and
// the hidden parts a caller may turn on (Non/Annuler buttons, an oui/non
// choice, a list of choices, a help button, closing by itself, refusing to
// close without an answer). ShowMessageDialog is the program's message box.

#include "tools/AnsiText.h"

#include <QDialog>

class QPushButton;
class QTimer;
class TPanel;
class TRadioGroup;
class TSkinEngine;
class TSkinLabel;

class TShowMessageForm : public QDialog
{
    Q_OBJECT
public:
    // Size bounds of the window; every size change is clamped to them.
    static constexpr int MinWidth = 380, MaxWidth = 600, MinHeight = 190, MaxHeight = 400;
    // Texts longer than this go to Panel1 instead of SkinLabel1.
    static constexpr int LabelTextLimit = 300;

    explicit TShowMessageForm(QWidget* parent = nullptr);
    ~TShowMessageForm() override;

    // Components, in the order of the layout.
    QPushButton* BtnOK;
    TSkinLabel* SkinLabel1;
    QPushButton* BtnNo;
    QPushButton* BtnCancel;
    TPanel* Panel1;
    TRadioGroup* RadioGroup;
    QPushButton* btnAides;
    TRadioGroup* RadioGroupChoose;
    QTimer* Timer1;
    QTimer* TimerMsg;

    // Options and state.
    bool ButtonPressed = false;  // set by OK, Non and Annuler
    bool FocusYesNo = false;     // on show, focus RadioGroup
    AnsiString HelpText;         // what "Aide" shows
    TSkinEngine* Skin = nullptr; // the skin engine, copied from SkinObject
    bool AutoClose = false;      // close by itself 2 s after being shown
    bool AnswerRequired = false; // refuse to close until a button was pressed

    const AnsiString& MessageText() const { return m_messageText; }
    // Stores the text and sizes the window for it: up to 300 characters in
    // SkinLabel1; more in Panel1, with a wider (and for long texts taller) window.
    void SetMessageText(const AnsiString& text);
    // Sets the window's size, clamped to the bounds above.
    void SetWindowSize(int width, int height);

    // Closes the dialog like the window's own close (result Cancel).
    void CloseForm();

    // Every way of closing passes here: FormClose may refuse it.
    void done(int result) override;
    // The window's own close (and Escape): result Cancel.
    void reject() override;

    void FormShow();
    // Whether the dialog may close now; shows "Choisissez une réponse " when not.
    bool FormClose();
    void BtnClick();
    void Timer1Timer();
    void TimerMsgTimer();
    void btnAidesClick();
    void RadioGroupChooseClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // BtnOK is anchored left-bottom.
    void AnchorBottomRow();

    AnsiString m_messageText;
    int m_okBottomMargin; // BtnOK keeps its distance to the lower edge
};

// Shows `text` in a message dialog with a centred "OK" button and returns when
// the operator has closed it.
void ShowMessageDialog(const AnsiString& text);
