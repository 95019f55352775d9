#pragma once
// Printing a text document whole: every character of every line reaches the
// paper. The widest line is made to fit the printable width, first with a
// smaller print (down to a readable minimum), then by turning the page to
// landscape; a line still wider continues on the next printed line, never cut.
// Pages are laid out one after the other as they are printed, so the length of
// the document does not matter.

#include <QPageLayout>

class QPrinter;
class QTextDocument;

// The smallest print, in points of the document's default font.
inline constexpr double MinimumPrintPoints = 7.0;

struct PrintFit
{
    // Factor applied to the document's fonts (1: as written).
    double scale = 1.0;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // True when the widest line still does not fit: lines wider than the page
    // continue on the next printed line.
    bool wraps = false;
};

// How to print lines whose widest is `naturalWidth` on a page `pageWidth` wide
// in `orientation` (the printer's as chosen), `turnedWidth` wide once turned,
// with fonts made no smaller than `minimumScale`. Turning is tried only from
// portrait.
PrintFit ChoosePrintFit(double naturalWidth, double pageWidth, double turnedWidth,
                        QPageLayout::Orientation orientation, double minimumScale);

struct PrintSummary
{
    PrintFit fit;
    int pages = 0;
};

// Prints `document` on `printer` (already set up by the print dialog) as one
// job, page after page over the printable area. Raises EMirvaneError when the
// printer cannot be started.
PrintSummary PrintTextDocument(const QTextDocument& document, QPrinter& printer);
