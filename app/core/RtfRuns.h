#pragma once
// The content of a rich-text document as the program holds it between the RTF
// reader, the RTF writer and the report window's editor: runs of text, each
// with one character format. Pure logic: no widgets.

#include <QString>

#include <cstdint>
#include <vector>

// A text colour as 0xAARRGGBB with an opaque alpha: the layout of Qt's QRgb,
// kept here without the GUI library.
using RtfColor = uint32_t;
constexpr RtfColor RtfRgb(int red, int green, int blue)
{
    return 0xFF000000u | ((red & 0xFFu) << 16) | ((green & 0xFFu) << 8) | (blue & 0xFFu);
}
constexpr int RtfRed(RtfColor color)
{
    return static_cast<int>((color >> 16) & 0xFF);
}
constexpr int RtfGreen(RtfColor color)
{
    return static_cast<int>((color >> 8) & 0xFF);
}
constexpr int RtfBlue(RtfColor color)
{
    return static_cast<int>(color & 0xFF);
}

// The character formatting that a run of text carries.
struct RtfCharFormat
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 0; // font size in half points; 0: the report size (10 points)
    bool hasColor = false;
    RtfColor color = 0;

    bool operator==(const RtfCharFormat&) const = default;
};

// A piece of text with one format. '\n' ends a paragraph.
struct RtfRun
{
    QString text;
    RtfCharFormat format;
};
using RtfRuns = std::vector<RtfRun>;

// The report font's size in half points (10 points), written as \fs20.
inline constexpr int kReportHalfPoints = 20;

// Appends `text` to the last run when it has the same format, else as a new
// run; an empty text adds nothing.
void AppendRun(RtfRuns& runs, QString&& text, const RtfCharFormat& format);

// A font size in half points as a run holds it: the report size as 0.
int RunHalfPoints(int halfPoints);
