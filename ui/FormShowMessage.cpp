// The message dialog; see FormShowMessage.h.
#include "ui/FormShowMessage.h"

#include "ui/ACTIVESKINLib_TLB.h"
#include "ui/Controls.h"
#include "ui/FormMemo.h"
#include "ui/SkinUnit.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace {

// On X11 a title bar without buttons needs the window manager told which
// functions the window allows (moving it only): given no list of functions,
// window managers offer them all, with their buttons. Other platforms follow
// the window flags alone.
void AllowMoveOnly([[maybe_unused]] QWidget* window)
{
#if QT_CONFIG(xcb)
    // When there is no application, or it is not running on X11, nothing is done.
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    static constexpr char name[] = "_MOTIF_WM_HINTS";
    // The length excludes the literal's NUL. With only_if_exists set to 0, the atom is created if
    // it does not exist. The reply is allocated by xcb and freed with free().
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (!reply)
        return;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    // The flags word says the functions word is set, and that word allows moving alone.
    constexpr uint32_t hintsFunctions = 1u << 0, functionMove = 1u << 2;
    // flags, functions, decorations, input mode, status
    const std::array<uint32_t, 5> hints{hintsFunctions, functionMove, 0, 0, 0};
    // The property holds five 32-bit words, and its type is the same atom.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), atom,
                        atom, 32, static_cast<uint32_t>(hints.size()), hints.data());
    // The request is sent at once rather than left in xcb's buffer.
    xcb_flush(connection);
#endif
}

} // namespace

TShowMessageForm::TShowMessageForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ShowMessageForm"));
    setWindowTitle(QStringLiteral("Mirvane"));
    setFont(SuiteFont());
    constexpr int innerWidth = 372, innerHeight = 232;

    BtnOK = MakeButton(this, "BtnOK", QStringLiteral("OK"), {12, 199, 75, 25});
    SetModalResult(BtnOK, mrOk);
    // The margin is 232 - (199 + 25) = 8, which AnchorBottomRow keeps below the OK button at any
    // window height.
    m_okBottomMargin = innerHeight - (199 + 25);

    SkinLabel1 = MakeControl<TSkinLabel>(this, "SkinLabel1", {11, 16, 350, 111});

    BtnNo = MakeButton(this, "BtnNo", QStringLiteral("Non"), {96, 199, 75, 25});
    SetModalResult(BtnNo, mrNo);
    BtnNo->hide();

    BtnCancel = MakeButton(this, "BtnCancel", QStringLiteral("Annuler"), {180, 199, 75, 25});
    SetModalResult(BtnCancel, mrCancel);
    BtnCancel->hide();

    Panel1 = MakeControl<TPanel>(this, "Panel1", {6, 8, 360, 113});
    Panel1->setFont(SuiteFont(13));
    Panel1->hide();

    RadioGroup = MakeControl<TRadioGroup>(this, "RadioGroup", {112, 139, 153, 46});
    RadioGroup->setFont(SuiteFont(16));
    RadioGroup->SetColumns(2);
    RadioGroup->SetItems({QStringLiteral("oui"), QStringLiteral("non")});
    // The yes/no group starts on "non", index 1.
    RadioGroup->SetItemIndex(1);
    RadioGroup->hide();

    btnAides = MakeButton(this, "btnAides", QStringLiteral("Aide"), {288, 197, 75, 25});
    btnAides->hide();

    RadioGroupChoose = MakeControl<TRadioGroup>(this, "RadioGroupChoose", {8, 120, 97, 81});
    RadioGroupChoose->setFont(SuiteFont(13));
    RadioGroupChoose->hide();

    // Both timers start disabled.
    Timer1 = new QTimer(this);
    // Timer1 closes an auto-closing message about 2 s after it is shown.
    Timer1->setInterval(2000);
    TimerMsg = new QTimer(this);
    // TimerMsg runs only when started elsewhere. It then stops itself on its first tick, after
    // about 10 ms.
    TimerMsg->setInterval(10);

    // One slot serves the three buttons and reads the result from whichever button sent the click.
    for (QPushButton* button : {BtnOK, BtnNo, BtnCancel})
        connect(button, &QPushButton::clicked, this, &TShowMessageForm::BtnClick);
    connect(btnAides, &QPushButton::clicked, this, &TShowMessageForm::btnAidesClick);
    connect(RadioGroupChoose, &TRadioGroup::Click, this, &TShowMessageForm::RadioGroupChooseClick);
    connect(Timer1, &QTimer::timeout, this, &TShowMessageForm::Timer1Timer);
    connect(TimerMsg, &QTimer::timeout, this, &TShowMessageForm::TimerMsgTimer);

    SetWindowSize(innerWidth, innerHeight);
}

TShowMessageForm::~TShowMessageForm() = default;

void TShowMessageForm::SetWindowSize(int width, int height)
{
    // Requested sizes are clamped between the window's limits, and the window cannot be resized by
    // the operator.
    setFixedSize(std::clamp(width, MinWidth, MaxWidth), std::clamp(height, MinHeight, MaxHeight));
    // A hidden window gets its resize event only when shown: the anchored
    // button follows here at once.
    AnchorBottomRow();
}

void TShowMessageForm::AnchorBottomRow()
{
    // Only the vertical position follows the height; the button's x stays where it was set.
    BtnOK->move(BtnOK->x(), height() - m_okBottomMargin - BtnOK->height());
}

void TShowMessageForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    AnchorBottomRow();
}

void TShowMessageForm::SetMessageText(const AnsiString& text)
{
    m_messageText = text;
    // The length is capped at 2^30 so the conversion to int cannot overflow.
    const int n = static_cast<int>(std::min<size_t>(text.size(), 1u << 30));
    // A short text goes to the label. A longer one goes to Panel1, and the window is widened to
    // half the text's length, within the limits.
    if (n <= LabelTextLimit) {
        SkinLabel1->SetCaption(AnsiToQString(text).toStdU16String());
        return;
    }
    Panel1->show();
    Panel1->SetCaption(AnsiToQString(text));
    SetWindowSize(n / 2, height());
    // The panel is kept 10 px narrower than the window.
    Panel1->resize(width() - 10, Panel1->height());
    // A text too long for the widest window also makes the window taller. With n = 1400, the
    // height grows by (1400 - 600) / 2 = 400 before clamping.
    if (n / 2 > MaxWidth) {
        SetWindowSize(width(), height() + (n - 600) / 2);
        // The panel leaves 85 px of the window below and above it.
        Panel1->resize(Panel1->width(), height() - 85);
    }
}

void TShowMessageForm::showEvent(QShowEvent* event)
{
    // The native window exists and is not mapped yet.
    AllowMoveOnly(this);
    FormShow();
    QDialog::showEvent(event);
}

void TShowMessageForm::FormShow()
{
    // The result is reset on each show, so a window closed without a button reports mrNone.
    setResult(mrNone);
    if (AutoClose)
        Timer1->start();
    // The OK button is hidden when the window closes itself, or when choosing an item in
    // RadioGroupChoose closes it instead.
    BtnOK->setVisible(!AutoClose && RadioGroupChoose->isHidden());
    if (Skin) {
        Skin->ApplySkinElement(this, std::u16string(SkinElements::FormDialog));
        ApplySkinRecursive(this, 0);
        for (QWidget* control : {static_cast<QWidget*>(Panel1), static_cast<QWidget*>(RadioGroup),
                                 static_cast<QWidget*>(RadioGroupChoose)})
            Skin->ApplySkinElement(control, std::u16string(SkinElements::PanelInvisible));
    }
    // Panel1 is given the message again on each show, whichever control displays it.
    Panel1->SetCaption(AnsiToQString(m_messageText));
    if (FocusYesNo)
        RadioGroup->FocusItem();
}

bool TShowMessageForm::FormClose()
{
    // While an answer is required, any close attempt made before a button is pressed opens a
    // nested message and keeps this window open.
    if (AnswerRequired && !ButtonPressed) {
        ShowMessageDialog(Ansi("Choisissez une réponse "));
        return false;
    }
    return true;
}

void TShowMessageForm::done(int result)
{
    // Every close passes through here. That includes the buttons, the timer and reject(), which
    // QDialog's close event calls for a visible dialog. A refused close leaves both timers
    // running.
    if (!FormClose()) {
        setResult(mrNone);
        return;
    }
    Timer1->stop();
    TimerMsg->stop();
    QDialog::done(result);
}

void TShowMessageForm::reject()
{
    // Escape and the close request go through done(), so FormClose can refuse them.
    done(mrCancel);
}

void TShowMessageForm::CloseForm()
{
    close();
}

void TShowMessageForm::BtnClick()
{
    // ButtonPressed is set before done() so that FormClose lets a required answer close the
    // window.
    ButtonPressed = true;
    done(ModalResult(sender()));
}

void TShowMessageForm::RadioGroupChooseClick()
{
    // An item chosen in RadioGroupChoose closes the window with mrOk, and the item stays in the
    // group's ItemIndex.
    done(mrOk);
}

void TShowMessageForm::Timer1Timer()
{
    close();
}

void TShowMessageForm::TimerMsgTimer()
{
    TimerMsg->stop();
    // Stopping the timer first makes it fire once. The message then moves into the label.
    SkinLabel1->SetCaption(AnsiToQString(m_messageText).toStdU16String());
}

void TShowMessageForm::btnAidesClick()
{
    // Without a help text, the button does nothing.
    if (!HelpText.empty())
        ShowMemoInfo(HelpText, "Aides");
}

void ShowMessageDialog(const AnsiString& text)
{
    TShowMessageForm form;
    // The height is set to 200 before the text, so a long text grows the window from that height.
    form.SetWindowSize(form.width(), 200);
    form.SetMessageText(text);
    // This runs after SetMessageText. The later anchoring only changes y, so the x of 145 stays.
    form.BtnOK->move(145, form.BtnOK->y());
    // The skin is set before exec(), because FormShow applies it while the window is shown.
    form.Skin = SkinObject;
    form.exec();
}
