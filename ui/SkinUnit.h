#pragma once
// Skin styling: which named skin element each control receives, from its kind,
// its object name, its `Tag` and a mode, handed to a skin engine. The program
// installs no engine: `SkinObject` stays nullptr, `SkinEnabled` false, and
// every call below returns at once.

#include <string>
#include <string_view>

class QWidget;
class TRadioGroup;

// A skin engine: gives one control a named element of its skin. A rejected
// element raises an error (an exception), which ends the styling call.
class TSkinEngine
{
public:
    virtual ~TSkinEngine() = default;
    virtual void ApplySkinElement(QWidget* control, const std::u16string& element) = 0;
};

// The engine in use (not owned), nullptr when none.
extern TSkinEngine* SkinObject;
// Styling of controls allowed.
extern bool SkinEnabled;

// Element names of the skin, as handed to the engine.
namespace SkinElements {
inline constexpr std::u16string_view GroupBox = u"PanelCarréTitreBeige";
inline constexpr std::u16string_view Panel = u"PanelRondNoTitreGris";
inline constexpr std::u16string_view RadioGroup = u"PanelCarréTitreBeige";
inline constexpr std::u16string_view Radio = u"Radio";
inline constexpr std::u16string_view Check = u"Check";
inline constexpr std::u16string_view CheckWarning = u"CheckRed";
inline constexpr std::u16string_view Label = u"Label";
inline constexpr std::u16string_view Edit = u"Edit";
inline constexpr std::u16string_view Button = u"Button";
inline constexpr std::u16string_view ButtonBeige = u"ButtonBeige";
inline constexpr std::u16string_view PanelInvisible = u"PanelInvisible";
inline constexpr std::u16string_view FormDialog = u"FormDialog";
inline constexpr std::u16string_view FormEnfant = u"formEnfant";
inline constexpr std::u16string_view BackGroundFormEnfant = u"BackGroundFormEnfant";
} // namespace SkinElements

// Push buttons known by name (exact, case-sensitive), in the order they are
// compared; any other name gets "ButtonBeige" with a `Tag` of 20 or -20 and
// "Button" otherwise. In mode 1 every push button gets "ButtonBeige".
struct SkinButtonRule
{
    std::u16string_view name;
    std::u16string_view element;
};
inline constexpr SkinButtonRule SkinButtonRules[] = {
    {u"Premier", u"Button premier"},     {u"Precedent", u"Button precedent"},
    {u"Suivant", u"Button suivant"},     {u"Dernier", u"Button dernier"},
    {u"Ajouter", u"Button ajouter"},     {u"Supprimer", u"Button supprimer"},
    {u"Modifier", u"Button modifier"},   {u"Valider", u"Button valider"},
    {u"Rafraichir", u"Button valider"},  {u"Annuler", u"Button annuler"},
    {u"Recherche", u"Button recherche"}, {u"Aide", u"ButtonBeige"},
};

// Whether the recursive walk descends into `control`: a panel (TPanel or a
// plain QFrame), a window (form), a group box or a radio group.
bool IsSkinContainer(const QWidget* control);

// Styles `control` in `mode`, then each child control in mode 0, descending
// into containers. A control with `Tag` -1 or 99 is left alone with all it holds.
void ApplySkinRecursive(QWidget* control, int mode);

// Styles one control by the first rule that matches its kind; nothing when no
// rule matches or its `Tag` is -1.
void ApplySkinToControl(QWidget* control, int mode);

// Styles each radio button of `group`, in item order.
void ApplySkinToRadioButtons(TRadioGroup* group);

// A window-level element (e.g. "FormDialog" for a whole window): applied when
// an engine is installed, whether or not `SkinEnabled` is set.
void ApplyWindowSkinElement(QWidget* control, std::u16string_view element);

// The styling of a child window (the information and report windows) when an
// engine is installed: "formEnfant" to the window, the recursive walk in mode
// 0 over its group box, its button band and its message band, then
// "BackGroundFormEnfant" to the message band.
void ApplyChildWindowSkin(QWidget* window, QWidget* groupBox, QWidget* buttonBand, QWidget* messageBand);
