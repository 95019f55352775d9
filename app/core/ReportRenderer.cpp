// Rendering of a result set into report lines; see ReportRenderer.h.
#include "app/core/ReportRenderer.h"

#include "data/TarnClientDataSet.h"

#include <algorithm>

namespace {
// The largest size of a window (Qt's QWIDGETSIZE_MAX).
constexpr long long kMaxWindowSize = (1 << 24) - 1;
} // namespace

void AppendPadLeft(AnsiString& out, std::string_view text, size_t width)
{
    if (text.size() >= width) {
        out.append(text.substr(text.size() - width));
        return;
    }
    out.append(width - text.size(), ' ');
    out.append(text);
}

void AppendSeparator(AnsiString& out, size_t width)
{
    if (width == 0)
        return;
    out.push_back(' ');
    out.append(width - 1, '=');
}

int ReportWindowWidth(int fontPoints, size_t lineWidth)
{
    const long long characters = static_cast<long long>(std::min<size_t>(lineWidth, kMaxWindowSize));
    return static_cast<int>(std::min(static_cast<long long>(fontPoints) * characters + 5, kMaxWindowSize));
}

AnsiString RecordCountLine(long long count)
{
    return "Nombre d'enregistrements : " + std::to_string(count);
}

ReportText RenderDataSet(TTarnClientDataSet& dataSet)
{
    ReportText report;
    const int fieldCount = dataSet.FieldCount();
    const auto columns = static_cast<size_t>(std::max(fieldCount, 0));
    report.widths.resize(columns);
    for (size_t f = 0; f < columns; ++f)
        report.widths[f] = dataSet.Fields(static_cast<int>(f)).FieldName().size();

    // Two passes over the records, as the widths need every value before the
    // first line can be written: the value texts are made again in the second
    // pass rather than kept, so a large answer is never held twice as text.
    AnsiString cell;
    size_t rows = 0;
    dataSet.First();
    while (!dataSet.Eof()) {
        for (size_t f = 0; f < columns; ++f) {
            cell.clear();
            dataSet.Fields(static_cast<int>(f)).AppendText(cell);
            report.widths[f] = std::max(report.widths[f], cell.size());
        }
        ++rows;
        dataSet.Next();
    }
    for (size_t& width : report.widths) {
        width += 2;
        report.lineWidth += width;
    }

    AnsiString& out = report.text;
    out.reserve((report.lineWidth + 1) * (rows + 3) + 48);
    for (size_t f = 0; f < columns; ++f)
        AppendPadLeft(out, dataSet.Fields(static_cast<int>(f)).FieldName(), report.widths[f]);
    out.push_back('\n');
    for (size_t width : report.widths)
        AppendSeparator(out, width);
    out.push_back('\n');
    dataSet.First();
    while (!dataSet.Eof()) {
        for (size_t f = 0; f < columns; ++f) {
            cell.clear();
            dataSet.Fields(static_cast<int>(f)).AppendText(cell);
            AppendPadLeft(out, cell, report.widths[f]);
        }
        out.push_back('\n');
        dataSet.Next();
    }

    out.push_back('\n'); // the empty line
    try {
        out += RecordCountLine(dataSet.RecordCount());
    } catch (const std::exception&) {
        out.pop_back(); // no count line: the empty line ends the report
    }
    return report;
}
