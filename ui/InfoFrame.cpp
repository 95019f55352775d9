// The frame of the information and report windows; see InfoFrame.h.
#include "ui/InfoFrame.h"

#include "ui/ACTIVESKINLib_TLB.h"
#include "ui/Controls.h"

#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each band gets a fixed height, so that in the window's vertical layout only the group box
// changes height when the window is resized.
TPanel* MakeBand(QWidget* parent, const char* name, int height)
{
    auto* band = new TPanel(parent);
    band->setObjectName(QString::fromLatin1(name));
    band->setFixedHeight(height);
    return band;
}

} // namespace

TInfoFrame BuildInfoFrame(QWidget* window, const char* topBandName, TInfoLabelFit fit)
{
    TInfoFrame frame;
    frame.topBand = MakeBand(window, topBandName, InfoTopBandHeight);
    // FixedPlace puts the label at a fixed rectangle in the band. FillBand gives it a layout with
    // margins of 18, 6, 17 and 7 (left, top, right, bottom), so in the 46-pixel band the label is
    // 46 - 6 - 7 = 33 pixels high.
    if (fit == TInfoLabelFit::FixedPlace) {
        frame.label = MakeControl<TSkinLabel>(frame.topBand, "LabelMessage", {48, 7, 337, 30});
    } else {
        auto* labelLayout = new QVBoxLayout(frame.topBand);
        labelLayout->setContentsMargins(18, 6, 17, 7);
        frame.label = new TSkinLabel(frame.topBand);
        frame.label->setObjectName(QStringLiteral("LabelMessage"));
        labelLayout->addWidget(frame.label);
    }

    frame.group = new QGroupBox(QStringLiteral("Informations"), window);
    frame.group->setObjectName(QStringLiteral("GroupBox1"));
    frame.groupLayout = new QVBoxLayout(frame.group);
    frame.groupLayout->setContentsMargins(2, 2, 2, 2);
    frame.groupLayout->setSpacing(0);

    frame.bottomBand = MakeBand(window, "Panel1", InfoBottomBandHeight);
    frame.closeButton = MakeButton(frame.bottomBand, "Button1", QStringLiteral("Fermer"), {8, 6, 75, 25});
    SetModalResult(frame.closeButton, mrOk);

    // The two bands have fixed heights and the group has stretch 1, so the group takes the rest.
    // For a window 300 pixels high, the group gets 300 - 46 - 36 = 218.
    auto* bands = new QVBoxLayout(window);
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(0);
    bands->addWidget(frame.topBand);
    bands->addWidget(frame.group, 1);
    bands->addWidget(frame.bottomBand);
    return frame;
}
