// Skin styling rules on real widgets, with an engine that records its calls.
#include "ui/SkinUnit.h"

#include "RecordingSkin.h"
#include "support/RaisedMessage.h"
#include "ui/ACTIVESKINLib_TLB.h"
#include "ui/Controls.h"

#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

template <class T> T* Named(QWidget* parent, const char* name, int tag = 0)
{
    // The widget is created as a child of parent, its name is set from UTF-8, and Tag is set only
    // when non-zero, so tag 0 keeps the default.
    auto* w = new T(parent);
    w->setObjectName(QString::fromUtf8(name));
    if (tag != 0)
        SetTag(w, tag);
    return w;
}

std::vector<QString> StyleOne(QWidget* control, int mode)
{
    // The recorder exists only for this one call, and its lines have the form "name=element".
    RecordingSkin skin;
    ApplySkinToControl(control, mode);
    return skin.Lines();
}

} // namespace

TEST(SkinUnit, WithoutAnEngineNothingIsContacted)
{
    QDialog form;
    form.setObjectName("form");
    Named<QPushButton>(&form, "Valider");
    auto* group = Named<TRadioGroup>(&form, "Group");
    group->SetItems({"oui", "non"});
    form.resize(240, 160);
    group->setGeometry(10, 40, 200, 100);
    // The image taken before styling is compared with one taken after, so any change on screen
    // would show.
    const QImage before = form.grab().toImage();
    RecordingSkin skin;
    SkinObject = nullptr; // the program's state, even with styling allowed
    ApplySkinRecursive(&form, 0);
    ApplySkinToControl(group, 0);
    ApplySkinToRadioButtons(group);
    ApplyWindowSkinElement(&form, SkinElements::FormDialog);
    // None of the four entry points reaches the recorder.
    EXPECT_TRUE(skin.calls.empty());
    // Nothing on the window looks any different.
    EXPECT_EQ(form.grab().toImage(), before);
}

TEST(SkinUnit, AnEngineWithStylingDisabledOnlyReceivesWindowElements)
{
    RecordingSkin skin(/*enabled=*/false);
    QDialog form;
    form.setObjectName("form");
    Named<QPushButton>(&form, "BtnOK");
    ApplySkinRecursive(&form, 0);
    ApplySkinToControl(form.findChild<QPushButton*>(), 0);
    ApplyWindowSkinElement(&form, SkinElements::FormDialog);
    // With styling disabled, the recursive and per-control calls send nothing, but the window
    // element still reaches the engine.
    EXPECT_EQ(skin.Lines(), std::vector<QString>{"form=FormDialog"});
}

TEST(SkinUnit, EachControlKindGetsItsElement)
{
    struct Case
    {
        const char* what;
        std::function<QWidget*(QWidget*)> make;
        std::vector<QString> expected;
    };
    // The warning rule matches "Warning" and "WARNING" alike, while Tag -1 blocks styling. Tag 99
    // still styles a single control it is set on. Plain labels, text areas and forms have no
    // element.
    const std::vector<Case> cases = {
        {"group box", [](QWidget* p) { return Named<QGroupBox>(p, "g"); }, {"g=PanelCarréTitreBeige"}},
        {"panel", [](QWidget* p) { return Named<TPanel>(p, "p"); }, {"p=PanelRondNoTitreGris"}},
        {"plain frame", [](QWidget* p) { return Named<QFrame>(p, "f"); }, {"f=PanelRondNoTitreGris"}},
        {"radio button", [](QWidget* p) { return Named<QRadioButton>(p, "r"); }, {"r=Radio"}},
        {"check box", [](QWidget* p) { return Named<QCheckBox>(p, "CheckBox1"); }, {"CheckBox1=Check"}},
        {"warning check box",
         [](QWidget* p) { return Named<QCheckBox>(p, "chkWarningStock"); },
         {"chkWarningStock=CheckRed"}},
        {"WARNING in capitals",
         [](QWidget* p) { return Named<QCheckBox>(p, "cbWARNING"); },
         {"cbWARNING=CheckRed"}},
        {"skinned label",
         [](QWidget* p) { return Named<TSkinLabel>(p, "SkinLabel1"); },
         {"SkinLabel1=Label"}},
        {"edit box", [](QWidget* p) { return Named<QLineEdit>(p, "Edit1"); }, {"Edit1=Edit"}},
        {"plain label: no rule", [](QWidget* p) { return Named<QLabel>(p, "Label1"); }, {}},
        {"text area: no rule", [](QWidget* p) { return Named<QPlainTextEdit>(p, "Memo1"); }, {}},
        {"form: no rule", [](QWidget*) { return Named<QDialog>(nullptr, "form"); }, {}},
        {"Tag -1", [](QWidget* p) { return Named<QLineEdit>(p, "Edit1", -1); }, {}},
        {"Tag 99 styles a single control",
         [](QWidget* p) { return Named<QLineEdit>(p, "Edit1", 99); },
         {"Edit1=Edit"}},
    };
    for (const Case& c : cases) {
        QWidget parent;
        std::unique_ptr<QWidget> top;
        QWidget* control = c.make(&parent);
        // The form case has no parent and is a window of its own, so unique_ptr deletes it. The
        // other controls are deleted with parent.
        if (control->isWindow())
            top.reset(control);
        EXPECT_EQ(StyleOne(control, 0), c.expected) << c.what;
    }
}

TEST(SkinUnit, PushButtonsByNameTagAndMode)
{
    struct Case
    {
        const char* name;
        int tag;
        int mode;
        const char16_t* element;
    };
    // Names pick the element, and "Rafraichir" shares "Button valider". "Aide" gets ButtonBeige
    // but "aide" gets plain Button unless its tag is 20 or -20, while tag 21 changes nothing. Mode
    // 1 gives ButtonBeige whatever the name, mode 2 keeps the name rule, and tag 20 does not
    // override a named element.
    const Case cases[] = {
        {"Premier", 0, 0, u"Button premier"},
        {"Precedent", 0, 0, u"Button precedent"},
        {"Suivant", 0, 0, u"Button suivant"},
        {"Dernier", 0, 0, u"Button dernier"},
        {"Ajouter", 0, 0, u"Button ajouter"},
        {"Supprimer", 0, 0, u"Button supprimer"},
        {"Modifier", 0, 0, u"Button modifier"},
        {"Valider", 0, 0, u"Button valider"},
        {"Rafraichir", 0, 0, u"Button valider"},
        {"Annuler", 0, 0, u"Button annuler"},
        {"Recherche", 0, 0, u"Button recherche"},
        {"Aide", 0, 0, u"ButtonBeige"},
        {"aide", 0, 0, u"Button"},
        {"aide", 20, 0, u"ButtonBeige"},
        {"aide", -20, 0, u"ButtonBeige"},
        {"BtnOK", 0, 0, u"Button"},
        {"BtnOK", 21, 0, u"Button"},
        {"Valider", 0, 1, u"ButtonBeige"},
        {"BtnOK", 0, 1, u"ButtonBeige"},
        {"Valider", 0, 2, u"Button valider"},
        {"Valider", 20, 0, u"Button valider"},
    };
    for (const Case& c : cases) {
        QWidget parent;
        auto* button = Named<QPushButton>(&parent, c.name, c.tag);
        RecordingSkin skin;
        ApplySkinToControl(button, c.mode);
        // Each button produces exactly one engine call, on itself.
        ASSERT_EQ(skin.calls.size(), 1u) << c.name;
        EXPECT_EQ(skin.calls[0].first, button);
        EXPECT_EQ(skin.calls[0].second, c.element) << c.name << " tag " << c.tag << " mode " << c.mode;
    }
}

TEST(SkinUnit, ModeAppliesToTheTopControlOnly)
{
    TPanel panel;
    panel.setObjectName("Panel");
    auto* inner = Named<QPushButton>(&panel, "BtnInner");
    RecordingSkin skin;
    ApplySkinRecursive(inner, 1);
    ApplySkinRecursive(&panel, 1);
    // Mode 1 makes the inner button ButtonBeige when it is the top control. Reached through the
    // panel, it gets plain Button, so the mode is not passed down to children.
    EXPECT_EQ(skin.Lines(), (std::vector<QString>{"BtnInner=ButtonBeige", "Panel=PanelRondNoTitreGris",
                                                  "BtnInner=Button"}));
}

TEST(SkinUnit, TagsStopTheWalk)
{
    QDialog form;
    form.setObjectName("form");
    auto* outer = Named<TPanel>(&form, "Outer");
    auto* skipped = Named<QGroupBox>(outer, "Skipped", 99);
    Named<QLineEdit>(skipped, "InsideSkipped");
    Named<QLineEdit>(outer, "Plain99", 99);
    Named<QLineEdit>(outer, "Minus1", -1);
    auto* minus1Panel = Named<TPanel>(outer, "Minus1Panel", -1);
    Named<QCheckBox>(minus1Panel, "InsideMinus1");
    Named<QCheckBox>(outer, "Last");

    RecordingSkin skin;
    ApplySkinRecursive(&form, 0);
    // The group with Tag 99 and its child are skipped, but the edit box with Tag 99 is still
    // styled. Both -1 controls and the panel's child produce nothing, and the form itself has no
    // element.
    EXPECT_EQ(skin.Lines(),
              (std::vector<QString>{"Outer=PanelRondNoTitreGris", "Plain99=Edit", "Last=Check"}));

    skin.Clear();
    SetTag(&form, 99);
    // Tag 99 on the form stops the whole walk.
    ApplySkinRecursive(&form, 0);
    EXPECT_TRUE(skin.calls.empty());
}

TEST(SkinUnit, RadioGroupButtonsAreStyledBeforeTheGroup)
{
    QDialog form;
    form.setObjectName("form");
    auto* group = Named<TRadioGroup>(&form, "Group");
    group->SetItems({"un", "deux", "trois"});

    RecordingSkin skin;
    ApplySkinToControl(group, 0);
    EXPECT_EQ(skin.Lines(), (std::vector<QString>{"Group.un=Radio", "Group.deux=Radio", "Group.trois=Radio",
                                                  "Group=PanelCarréTitreBeige"}));

    skin.Clear();
    ApplySkinRecursive(&form, 0);
    // The recursive walk styles the buttons again as the group's children, after the group's own
    // element.
    EXPECT_EQ(skin.Lines(), (std::vector<QString>{"Group.un=Radio", "Group.deux=Radio", "Group.trois=Radio",
                                                  "Group=PanelCarréTitreBeige", "Group.un=Radio",
                                                  "Group.deux=Radio", "Group.trois=Radio"}));

    skin.Clear();
    ApplySkinToRadioButtons(group);
    // This call styles the radio buttons alone, without the group's element.
    EXPECT_EQ(skin.Lines(),
              (std::vector<QString>{"Group.un=Radio", "Group.deux=Radio", "Group.trois=Radio"}));
}

TEST(SkinUnit, ContainerKinds)
{
    QDialog form;
    QWidget plain(&form);
    QLabel label(&form);
    QPushButton button(&form);
    TPanel panel(&form);
    QFrame frame(&form);
    QGroupBox box(&form);
    TRadioGroup group(&form);
    // QLabel also inherits QFrame yet is not a container, so the check is not plain QFrame
    // inheritance.
    EXPECT_TRUE(IsSkinContainer(&form));
    EXPECT_TRUE(IsSkinContainer(&panel));
    EXPECT_TRUE(IsSkinContainer(&frame));
    EXPECT_TRUE(IsSkinContainer(&box));
    EXPECT_TRUE(IsSkinContainer(&group));
    EXPECT_FALSE(IsSkinContainer(&plain));
    EXPECT_FALSE(IsSkinContainer(&label));
    EXPECT_FALSE(IsSkinContainer(&button));
}

TEST(SkinUnit, AnElementTheEngineRejectsEndsTheCall)
{
    struct Rejecting : RecordingSkin
    {
        void ApplySkinElement(QWidget* control, const std::u16string& element) override
        {
            // The element is recorded first and then refused, so "Refused=Edit" appears in the
            // lines.
            RecordingSkin::ApplySkinElement(control, element);
            if (element == u"Edit")
                throw std::runtime_error("element refused");
        }
    } skin;
    QDialog form;
    form.setObjectName("form");
    Named<QPushButton>(&form, "First");
    Named<QLineEdit>(&form, "Refused");
    Named<QPushButton>(&form, "Never");
    // The engine's exception leaves ApplySkinRecursive with its message intact, and the button
    // after the refused control is never reached.
    EXPECT_EQ(RaisedMessage<std::runtime_error>([&] { ApplySkinRecursive(&form, 0); }), "element refused");
    EXPECT_EQ(skin.Lines(), (std::vector<QString>{"First=Button", "Refused=Edit"}));
}

TEST(SkinLabel, CaptionShowsCarriageReturnsAsLineBreaks)
{
    TSkinLabel label;
    label.SetCaption(u"Ligne 1\rLigne 2\r\nLigne 3\nfin");
    // Caption keeps the raw text, while text() shows every CR, CR LF and LF as one line break.
    EXPECT_EQ(label.Caption(), u"Ligne 1\rLigne 2\r\nLigne 3\nfin");
    EXPECT_EQ(label.text(), QString("Ligne 1\nLigne 2\nLigne 3\nfin"));
    EXPECT_TRUE(label.wordWrap());
    label.SetCaption(u"<b>pas du HTML</b>");
    // The label uses plain text, so markup in a caption is shown literally.
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
}
