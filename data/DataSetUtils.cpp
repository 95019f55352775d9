// Result set to CSV lines and files; see DataSetUtils.h.
#include "data/DataSetUtils.h"

#include "tools/FileNames.h"
#include "tools/FilePaths.h"
#include "tools/FileWrite.h"

#include <QString>

namespace {

bool NeedsQuotes(std::string_view piece)
{
    return piece.find_first_of(";\"\r\n") != std::string_view::npos;
}

// Appends `piece` between quotes with its own quotes doubled.
void AppendQuoted(AnsiString& out, std::string_view piece)
{
    out.push_back('"');
    for (const char c : piece) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

// Quotes the piece that starts at `begin` in `line` when it needs quotes.
void QuotePieceFrom(AnsiString& line, size_t begin, AnsiString& scratch)
{
    const std::string_view piece(line.data() + begin, line.size() - begin);
    if (!NeedsQuotes(piece))
        return;
    scratch.clear();
    AppendQuoted(scratch, piece);
    line.replace(begin, AnsiString::npos, scratch);
}

} // namespace

void ForEachDataSetLine(TTarnClientDataSet& dataSet, const std::function<void(const AnsiString&)>& line,
                        const CsvOptions& options)
{
    if (!dataSet.Active())
        dataSet.Open();
    const int count = dataSet.FieldCount();
    AnsiString text;
    AnsiString scratch;
    const auto deliver = [&] {
        if (options.utf8) {
            scratch = AnsiToUtf8(text);
            line(scratch);
        } else {
            line(text);
        }
    };
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text.push_back(';');
        const size_t begin = text.size();
        text += dataSet.Fields(i).FieldName();
        if (options.quote)
            QuotePieceFrom(text, begin, scratch);
    }
    deliver();
    std::vector<const TField*> fields;
    for (int i = 0; i < count; ++i)
        fields.push_back(&dataSet.Fields(i));
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        text.clear();
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                text.push_back(';');
            const size_t begin = text.size();
            fields[static_cast<size_t>(i)]->AppendText(text);
            if (options.quote)
                QuotePieceFrom(text, begin, scratch);
        }
        deliver();
    }
}

std::unique_ptr<std::vector<AnsiString>> DataSetToStrings(TTarnClientDataSet& dataSet,
                                                          const CsvOptions& options)
{
    auto lines = std::make_unique<std::vector<AnsiString>>();
    try {
        ForEachDataSetLine(
            dataSet, [&](const AnsiString& text) { lines->push_back(text); }, options);
    } catch (...) {
        return nullptr;
    }
    return lines;
}

namespace {

// Raised out of the line loop when the output refuses bytes.
struct WriteFailed
{
};

EMirvaneError ReadError(const std::exception& e)
{
    return EMirvaneError(Ansi("Erreur à la lecture des données : ") + ExceptionMessage(e));
}

EMirvaneError WriteError()
{
    return EMirvaneError(Ansi("Erreur d'écriture dans le flux"));
}

} // namespace

void WriteDataSetCsv(TTarnClientDataSet& dataSet, const std::function<bool(std::string_view bytes)>& write,
                     const CsvOptions& options)
{
    constexpr size_t kFlushAt = 1 << 20;
    std::string buffer;
    buffer.reserve(kFlushAt + 4096);
    if (options.utf8 && options.bom)
        buffer += "\xEF\xBB\xBF";
    size_t records = 0;
    bool header = true;
    const auto flush = [&] {
        if (!write(buffer))
            throw WriteFailed{};
        buffer.clear();
        if (options.written)
            options.written(records);
    };
    try {
        ForEachDataSetLine(
            dataSet,
            [&](const AnsiString& line) {
                buffer += line;
                buffer += "\r\n";
                if (header)
                    header = false;
                else
                    ++records;
                if (buffer.size() >= kFlushAt)
                    flush();
            },
            options);
        flush();
    } catch (const WriteFailed&) {
        throw WriteError();
    } catch (const std::exception& e) {
        throw ReadError(e);
    }
}

void SaveDataSetToFile(TTarnClientDataSet& dataSet, const AnsiString& fileName, const CsvOptions& options)
{
    const AnsiString fullPath = FullPath(AnsiToQString(fileName));
    // The result set is opened before anything is created, so that a query
    // that fails leaves no file behind.
    try {
        if (!dataSet.Active())
            dataSet.Open();
    } catch (const std::exception& e) {
        throw ReadError(e);
    }

    FileWriter file(SystemFileName(fullPath));
    if (const auto failure = file.Open())
        throw EMirvaneError(CannotCreateFileMessage(fullPath, failure->errorNumber));
    WriteDataSetCsv(
        dataSet, [&](std::string_view bytes) { return file.Write(bytes); }, options);
    if (const auto failure = file.Commit())
        throw failure->creating ? EMirvaneError(CannotCreateFileMessage(fullPath, failure->errorNumber))
                                : WriteError();
}
