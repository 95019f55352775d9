// Skin styling rules; see SkinUnit.h.
#include "ui/SkinUnit.h"

#include "ui/ACTIVESKINLib_TLB.h"
#include "ui/Controls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// Styling runs only when both globals are set. ApplyWindowSkinElement and ApplyChildWindowSkin
// need only an engine.
TSkinEngine* SkinObject = nullptr;
bool SkinEnabled = false;

namespace {

bool StylingOn()
{
    return SkinObject != nullptr && SkinEnabled;
}

// Every caller in this file checks SkinObject first. An error raised by the engine is not caught
// here.
void Apply(QWidget* control, std::u16string_view element)
{
    SkinObject->ApplySkinElement(control, std::u16string(element));
}

// A panel is our TPanel or a plain QFrame; the Qt classes built on QFrame
// (labels, scroll areas, ...) are other kinds.
bool IsPanel(const QWidget* control)
{
    // The metaObject comparison is exact, so QFrame subclasses such as QLabel do not match,
    // whereas a qobject_cast would match them.
    return qobject_cast<const TPanel*>(control) != nullptr ||
           control->metaObject() == &QFrame::staticMetaObject;
}

bool IsRadioGroup(const QWidget* control)
{
    return qobject_cast<const TRadioGroup*>(control) != nullptr;
}

// A group box that is not a radio group.
bool IsGroupBox(const QWidget* control)
{
    // Radio groups are excluded so that in ApplySkinToControl they fall through to their own
    // branch instead of the group-box element.
    return qobject_cast<const QGroupBox*>(control) != nullptr && !IsRadioGroup(control);
}

// The rules are checked in order: mode 1, then the name table, then Tag. A button named "Aide"
// gets "ButtonBeige" from the table, "Fermer" with Tag 20 gets "ButtonBeige", and "Fermer" with
// Tag 0 gets "Button".
std::u16string_view ButtonElement(const QWidget* button, int mode)
{
    if (mode == 1)
        return SkinElements::ButtonBeige;
    const std::u16string name = button->objectName().toStdU16String();
    for (const SkinButtonRule& rule : SkinButtonRules)
        if (name == rule.name)
            return rule.element;
    const int tag = Tag(button);
    return tag == 20 || tag == -20 ? SkinElements::ButtonBeige : SkinElements::Button;
}

} // namespace

bool IsSkinContainer(const QWidget* control)
{
    return control->isWindow() || IsPanel(control) || qobject_cast<const QGroupBox*>(control) != nullptr;
}

void ApplySkinRecursive(QWidget* control, int mode)
{
    if (!StylingOn())
        return;
    const int tag = Tag(control);
    // Tag -1 or 99 skips the control and its whole subtree. ApplySkinToControl itself skips only
    // Tag -1, so a non-container child with Tag 99 is still styled.
    if (tag == -1 || tag == 99)
        return;
    ApplySkinToControl(control, mode);
    // Only direct children are visited; containers recurse for deeper levels. Children always get
    // mode 0, so mode 1 affects the root control only.
    const QList<QWidget*> children = control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        // A child window (a dialog owned by this one) is not one of its controls.
        if (child->isWindow())
            continue;
        if (IsSkinContainer(child))
            ApplySkinRecursive(child, 0);
        else
            ApplySkinToControl(child, 0);
    }
}

void ApplySkinToControl(QWidget* control, int mode)
{
    if (!StylingOn() || Tag(control) == -1)
        return;
    // Only the first matching kind applies, which makes the order of these branches significant.
    if (IsGroupBox(control)) {
        Apply(control, SkinElements::GroupBox);
    } else if (IsPanel(control)) {
        Apply(control, SkinElements::Panel);
    } else if (auto* group = qobject_cast<TRadioGroup*>(control)) {
        // The group's radio buttons are styled before the group element itself is applied.
        ApplySkinToRadioButtons(group);
        Apply(control, SkinElements::RadioGroup);
    } else if (qobject_cast<QRadioButton*>(control)) {
        Apply(control, SkinElements::Radio);
    } else if (qobject_cast<QCheckBox*>(control)) {
        // An object name containing "warning" in any letter case selects the warning check
        // element.
        Apply(control, control->objectName().toLower().contains(QStringLiteral("warning"))
                           ? SkinElements::CheckWarning
                           : SkinElements::Check);
    } else if (qobject_cast<TSkinLabel*>(control)) {
        Apply(control, SkinElements::Label);
    } else if (qobject_cast<QLineEdit*>(control)) {
        Apply(control, SkinElements::Edit);
    } else if (qobject_cast<QPushButton*>(control)) {
        Apply(control, ButtonElement(control, mode));
    }
}

void ApplySkinToRadioButtons(TRadioGroup* group)
{
    if (!StylingOn())
        return;
    for (int i = 0; i < group->Items().size(); ++i)
        ApplySkinToControl(group->Button(i), 0);
}

void ApplyWindowSkinElement(QWidget* control, std::u16string_view element)
{
    if (SkinObject)
        Apply(control, element);
}

void ApplyChildWindowSkin(QWidget* window, QWidget* groupBox, QWidget* buttonBand, QWidget* messageBand)
{
    if (!SkinObject)
        return;
    // The three walks do nothing unless SkinEnabled is set. The background element goes to the
    // message band last, after whatever the walk gave it.
    Apply(window, SkinElements::FormEnfant);
    ApplySkinRecursive(groupBox, 0);
    ApplySkinRecursive(buttonBand, 0);
    ApplySkinRecursive(messageBand, 0);
    Apply(messageBand, SkinElements::BackGroundFormEnfant);
}
