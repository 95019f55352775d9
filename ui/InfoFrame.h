#pragma once
// The frame that the information window and the report window share: a top
// band with a skinned label, the framed group "Informations" that holds the
// window's content, and a bottom band with the "Fermer" button, stacked over
// the whole window.

#include <QRect>

class QGroupBox;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TPanel;
class TSkinLabel;

// The heights of the two bands.
inline constexpr int InfoTopBandHeight = 46;
inline constexpr int InfoBottomBandHeight = 36;

// How the label lies in the top band: at a fixed place, or filling the band
// inside margins.
enum class TInfoLabelFit { FixedPlace, FillBand };

struct TInfoFrame
{
    TPanel* topBand = nullptr;
    TSkinLabel* label = nullptr;        // "LabelMessage"
    QGroupBox* group = nullptr;         // "GroupBox1"
    QVBoxLayout* groupLayout = nullptr; // margins of 2 pixels, no spacing
    TPanel* bottomBand = nullptr;       // "Panel1"
    QPushButton* closeButton = nullptr; // "Button1", modal result mrOk
};

// Builds the frame in `window` (which owns every part), the top band named
// `topBandName`. The window adds its content to `groupLayout` and its other
// buttons to `bottomBand`.
TInfoFrame BuildInfoFrame(QWidget* window, const char* topBandName, TInfoLabelFit fit);
