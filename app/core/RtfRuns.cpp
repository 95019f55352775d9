// Runs of formatted text; see RtfRuns.h.
#include "app/core/RtfRuns.h"

void AppendRun(RtfRuns& runs, QString&& text, const RtfCharFormat& format)
{
    if (text.isEmpty())
        return;
    // Adjacent runs of equal format are merged, so the list never holds two equal neighbours.
    if (!runs.empty() && runs.back().format == format)
        runs.back().text += text;
    else
        runs.push_back(RtfRun{std::move(text), format});
}

int RunHalfPoints(int halfPoints)
{
    return halfPoints == kReportHalfPoints ? 0 : halfPoints;
}
