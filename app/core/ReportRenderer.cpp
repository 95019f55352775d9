// Rendering of a result set into report lines; see ReportRenderer.h.
#include "app/core/ReportRenderer.h"

#include "data/TarnClientDataSet.h"

#include <algorithm>
#include <cstdint>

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

namespace {

// The first `columns` fields of the result set, in order.
std::vector<const TField*> ReportFields(TTarnClientDataSet& dataSet, size_t columns)
{
    std::vector<const TField*> fields;
    for (size_t f = 0; f < columns; ++f)
        fields.push_back(&dataSet.Fields(static_cast<int>(f)));
    return fields;
}

} // namespace

ReportLayout MeasureDataSet(TTarnClientDataSet& dataSet, const std::function<void()>& checkpoint)
{
    ReportLayout layout;
    const int fieldCount = dataSet.FieldCount();
    const auto columns = static_cast<size_t>(std::max(fieldCount, 0));
    layout.widths.resize(columns);
    for (size_t f = 0; f < columns; ++f)
        layout.widths[f] = dataSet.Fields(static_cast<int>(f)).FieldName().size();

    // The widths need every value before the first line can be written: the
    // value texts are made again when the lines are written rather than
    // kept, so a large answer is never held twice as text.
    const std::vector<const TField*> fields = ReportFields(dataSet, columns);
    AnsiString cell;
    dataSet.First();
    while (!dataSet.Eof()) {
        for (size_t f = 0; f < columns; ++f) {
            cell.clear();
            fields[f]->AppendText(cell);
            layout.widths[f] = std::max(layout.widths[f], cell.size());
        }
        ++layout.records;
        if (checkpoint && (layout.records & 4095) == 0)
            checkpoint();
        dataSet.Next();
    }
    for (size_t& width : layout.widths) {
        width += 2;
        layout.lineWidth += width;
    }
    return layout;
}

void WriteReportLines(TTarnClientDataSet& dataSet, const ReportLayout& layout, AnsiString& out,
                      const std::function<void(AnsiString& buffer)>& flush, size_t flushAt)
{
    const size_t columns = layout.widths.size();
    const std::vector<const TField*> fields = ReportFields(dataSet, columns);
    for (size_t f = 0; f < columns; ++f)
        AppendPadLeft(out, fields[f]->FieldName(), layout.widths[f]);
    out.push_back('\n');
    for (size_t width : layout.widths)
        AppendSeparator(out, width);
    out.push_back('\n');
    AnsiString cell;
    dataSet.First();
    while (!dataSet.Eof()) {
        for (size_t f = 0; f < columns; ++f) {
            cell.clear();
            fields[f]->AppendText(cell);
            AppendPadLeft(out, cell, layout.widths[f]);
        }
        out.push_back('\n');
        if (out.size() >= flushAt)
            flush(out);
        dataSet.Next();
    }

    out.push_back('\n'); // the empty line
    try {
        out += RecordCountLine(dataSet.RecordCount());
    } catch (const std::exception&) {
        out.pop_back(); // no count line: the empty line ends the report
    }
    flush(out);
}

ReportText RenderDataSet(TTarnClientDataSet& dataSet, const std::function<void()>& checkpoint)
{
    ReportLayout layout = MeasureDataSet(dataSet, checkpoint);
    ReportText report;
    report.text.reserve((layout.lineWidth + 1) * (layout.records + 3) + 48);
    // The whole text is kept: past its first piece, every line reaches the
    // checkpoint.
    WriteReportLines(
        dataSet, layout, report.text,
        [&checkpoint](AnsiString&) {
            if (checkpoint)
                checkpoint();
        },
        checkpoint ? size_t(1) << 16 : SIZE_MAX);
    report.widths = std::move(layout.widths);
    report.lineWidth = layout.lineWidth;
    return report;
}
