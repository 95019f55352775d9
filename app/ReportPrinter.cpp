// Printing a text document whole; see ReportPrinter.h.
#include "app/ReportPrinter.h"

#include "tools/Errors.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <optional>

namespace {

// The width of the widest line of `document` at the printer's resolution. A
// block may hold several lines, separated by line separators.
double WidestLine(const QTextDocument& document, const QPaintDevice& device)
{
    // Fonts are resolved against the document's default font, so properties a fragment leaves
    // unset take the document's values.
    const QFont base = document.defaultFont();
    // Report lines are all in one font: the metrics of the last font are kept.
    std::optional<QFont> lastFont;
    // Metrics are rebuilt only when a fragment's font differs from the previous one; the paint
    // device makes them measure at the printer's resolution.
    std::optional<QFontMetricsF> metrics;
    double widest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The width of the line in progress, carried from fragment to fragment until a line
        // separator or the block's end closes the line.
        double width = 0;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QFont font = fragment.charFormat().font().resolve(base);
            if (!lastFont || *lastFont != font) {
                lastFont = font;
                metrics.emplace(font, &device);
            }
            const QString text = fragment.text();
            qsizetype start = 0;
            // Each line separator closes a line: its width is the carried width plus the text
            // before the separator, and the next line starts at 0.
            for (qsizetype end; (end = text.indexOf(QChar::LineSeparator, start)) >= 0; start = end + 1) {
                widest = std::max(widest, width + metrics->horizontalAdvance(text.mid(start, end - start)));
                width = 0;
            }
            width += metrics->horizontalAdvance(text.mid(start));
        }
        // The end of the block closes its last line.
        widest = std::max(widest, width);
    }
    return widest;
}

} // namespace

PrintFit ChoosePrintFit(double naturalWidth, double pageWidth, double turnedWidth,
                        QPageLayout::Orientation orientation, double minimumScale)
{
    const QPageLayout::Orientation turned =
        orientation == QPageLayout::Portrait ? QPageLayout::Landscape : QPageLayout::Portrait;
    // Out-of-range input is clamped, so a scale above 1 never enlarges the print and a negative
    // one becomes 0.
    minimumScale = std::clamp(minimumScale, 0.0, 1.0);
    // An empty document (width 0 or less) and a line that already fits are both printed as
    // written.
    if (naturalWidth <= pageWidth || naturalWidth <= 0)
        return {1.0, orientation, false};
    // For example, natural 2000 and page 1000 with minimum 0.5 gives 1000, which fits, so the
    // scale is 0.5; with minimum 0.7 it gives 1400, which does not fit, and turning is tried.
    if (naturalWidth * minimumScale <= pageWidth)
        return {pageWidth / naturalWidth, orientation, false};
    // Turning is tried only from portrait and only when the turned page is wider than the current
    // one.
    if (orientation == QPageLayout::Portrait && turnedWidth > pageWidth) {
        // std::min keeps the scale at 1 when the turned page is wider than the line itself.
        if (naturalWidth * minimumScale <= turnedWidth)
            return {std::min(1.0, turnedWidth / naturalWidth), turned, false};
        // Even the smallest print does not fit the turned page, so it prints at the minimum scale,
        // turned, and wraps.
        return {minimumScale, turned, true};
    }
    // The page cannot be turned, or turning gains no width: smallest print, same orientation, with
    // wrapping.
    return {minimumScale, orientation, true};
}

PrintSummary PrintTextDocument(const QTextDocument& document, QPrinter& printer)
{
    PrintSummary summary;
    const int resolution = printer.resolution();
    QPageLayout page = printer.pageLayout();
    QPageLayout turned = page;
    turned.setOrientation(page.orientation() == QPageLayout::Portrait ? QPageLayout::Landscape
                                                                      : QPageLayout::Portrait);
    const double basePoints = document.defaultFont().pointSizeF();
    // For example, a 10-point default font gives 0.7. A font of 7 points or less, or one whose
    // point size is unset (negative), gives 1, so no shrinking.
    const double minimumScale = basePoints > MinimumPrintPoints ? MinimumPrintPoints / basePoints : 1.0;
    summary.fit =
        ChoosePrintFit(WidestLine(document, printer), page.paintRectPixels(resolution).width(),
                       turned.paintRectPixels(resolution).width(), page.orientation(), minimumScale);
    // The orientation is changed before the painter starts, so the page rect taken below is the
    // turned page's.
    if (summary.fit.orientation != page.orientation())
        printer.setPageOrientation(summary.fit.orientation);

    QPainter painter;
    if (!painter.begin(&printer))
        throw EMirvaneError(Ansi("Impossible d'imprimer : l'imprimante n'a pas pu démarrer"));
    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
    const double scale = summary.fit.scale;
    // With the painter scaled, text is laid out at the document's size and drawn smaller. Dividing
    // the page by the scale, at 0.5, gives lines twice as wide in document units that fill the
    // paper.
    painter.scale(scale, scale);
    // Page sizes in the document's own (unscaled) units.
    const double lineWidth = area.width() / scale;
    const double pageHeight = area.height() / scale;

    QTextOption option;
    // WrapAnywhere breaks a too-wide line inside words as well, so every character is printed.
    option.setWrapMode(QTextOption::WrapAnywhere);
    const QFont base = document.defaultFont();
    double y = 0;
    summary.pages = 1;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString text = block.text();
        // A continued line keeps its columns: its blanks wrap like any other
        // character instead of hanging at the end of a printed line.
        if (summary.fit.wraps)
            text.replace(QLatin1Char(' '), QChar::Nbsp);
        // Each block is laid out on its own with the printer as paint device, so widths match
        // those WidestLine measured.
        QTextLayout layout(text, base, &printer);
        layout.setTextOption(option);
        layout.setFormats(block.textFormats());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(lineWidth);
            // Lines are laid out at 0 and placed only when drawn, at the current y minus their
            // offset inside the layout.
            line.setPosition(QPointF(0, 0));
        }
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // The y > 0 test keeps a line taller than the page on the current page instead of
            // asking for new pages without end.
            if (y > 0 && y + line.height() > pageHeight) {
                if (!printer.newPage())
                    throw EMirvaneError(Ansi("Impossible d'imprimer la page suivante"));
                ++summary.pages;
                y = 0;
            }
            line.draw(&painter, QPointF(0, y - line.y()));
            y += line.height();
        }
    }
    painter.end();
    return summary;
}
