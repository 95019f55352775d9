// Result set to CSV lines and files; see DataSetUtils.h.
#include "data/DataSetUtils.h"

#include "tools/FileNames.h"
#include "tools/FilePaths.h"
#include "tools/FileWrite.h"

#include <QString>

#include <optional>

namespace {

// Any of the field separator, a quote, CR or LF makes a piece need quoting; other bytes, non-ASCII
// ones included, never do.
bool NeedsQuotes(std::string_view piece)
{
    return piece.find_first_of(";\"\r\n") != std::string_view::npos;
}

// Appends `piece` between quotes with its own quotes doubled.
void AppendQuoted(AnsiString& out, std::string_view piece)
{
    // Each quote is written twice, so a"b becomes "a""b" and a reader that splits on ";" outside
    // quotes gets the piece back.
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
    // The piece runs from begin to the end of the line because callers quote each piece right
    // after appending it, before the next separator goes in.
    const std::string_view piece(line.data() + begin, line.size() - begin);
    if (!NeedsQuotes(piece))
        return;
    scratch.clear();
    AppendQuoted(scratch, piece);
    // The quoted copy is built in scratch and then replaces the tail, so "1;" followed by the
    // piece a;b becomes 1;"a;b".
    line.replace(begin, AnsiString::npos, scratch);
}

// Raised out of the line loop when the output refuses bytes.
struct WriteFailed
{
};

// The CSV lines of a result set: the header of field names, then the line of
// the current record, built in one reused buffer.
class CsvLineBuilder
{
public:
    // The field pointers are taken once; each Record call reads their values at whatever record
    // the result set is on, so the builder must not outlive the result set.
    CsvLineBuilder(const TTarnClientDataSet& dataSet, const CsvOptions& options) : m_options(options)
    {
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            m_fields.push_back(&dataSet.Fields(i));
    }

    // The returned text lives in a member buffer that the next Header or Record call overwrites,
    // so callers that keep lines must copy them.
    const AnsiString& Header()
    {
        m_text.clear();
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (i > 0)
                m_text.push_back(';');
            const size_t begin = m_text.size();
            m_text += m_fields[i]->FieldName();
            if (m_options.quote)
                QuotePieceFrom(m_text, begin, m_scratch);
        }
        return Delivered();
    }

    const AnsiString& Record()
    {
        m_text.clear();
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (i > 0)
                m_text.push_back(';');
            const size_t begin = m_text.size();
            m_fields[i]->AppendText(m_text);
            if (m_options.quote)
                QuotePieceFrom(m_text, begin, m_scratch);
        }
        return Delivered();
    }

private:
    // With utf8 the converted line goes into m_scratch, which quoting also uses, so quoting has to
    // be finished before this call.
    const AnsiString& Delivered()
    {
        if (!m_options.utf8)
            return m_text;
        m_scratch = AnsiToUtf8(m_text);
        return m_scratch;
    }

    const CsvOptions& m_options;
    std::vector<const TField*> m_fields;
    AnsiString m_text;
    AnsiString m_scratch;
};

// The CSV bytes gathered and handed to `write` in parts of about a megabyte.
class CsvBytes
{
public:
    // Only references to write and options are kept, so both must outlive this object; the callers
    // below hold them on their own stack.
    CsvBytes(const std::function<bool(std::string_view bytes)>& write, const CsvOptions& options)
        : m_write(write), m_options(options)
    {
        m_buffer.reserve(kFlushAt + 4096);
        // The mark goes in before any line, so it leads the first part handed to write.
        if (options.utf8 && options.bom)
            m_buffer += "\xEF\xBB\xBF";
    }

    void Line(const AnsiString& line)
    {
        m_buffer += line;
        m_buffer += "\r\n";
        // The first line given counts as the header; every later line adds one record to the count
        // reported through options.written.
        if (m_header)
            m_header = false;
        else
            ++m_records;
        // A part is handed over once the buffer reaches 1<<20 = 1048576 bytes, so a part can pass
        // that by up to one line; the reserve covers that for lines under 4096 bytes without
        // reallocating.
        if (m_buffer.size() >= kFlushAt)
            Flush();
    }

    void Flush()
    {
        // A write answering false becomes WriteFailed, which carries no message and is turned into
        // the stream error by the callers.
        if (!m_write(m_buffer))
            throw WriteFailed{};
        m_buffer.clear();
        if (m_options.written)
            m_options.written(m_records);
    }

private:
    static constexpr size_t kFlushAt = 1 << 20;
    const std::function<bool(std::string_view bytes)>& m_write;
    const CsvOptions& m_options;
    std::string m_buffer;
    size_t m_records = 0;
    bool m_header = true;
};

} // namespace

void ForEachDataSetLine(TTarnClientDataSet& dataSet, const std::function<void(const AnsiString&)>& line,
                        const CsvOptions& options)
{
    if (!dataSet.Active())
        dataSet.Open();
    CsvLineBuilder builder(dataSet, options);
    // The header is made before First, so it comes out even when the result set has no records.
    line(builder.Header());
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        line(builder.Record());
}

std::unique_ptr<std::vector<AnsiString>> DataSetToStrings(TTarnClientDataSet& dataSet,
                                                          const CsvOptions& options)
{
    auto lines = std::make_unique<std::vector<AnsiString>>();
    try {
        ForEachDataSetLine(
            dataSet, [&](const AnsiString& text) { lines->push_back(text); }, options);
    } catch (...) {
        // Any failure, a failed Open included, drops the lines gathered so far.
        return nullptr;
    }
    return lines;
}

namespace {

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
    CsvBytes bytes(write, options);
    try {
        ForEachDataSetLine(
            dataSet, [&](const AnsiString& line) { bytes.Line(line); }, options);
        // The last Flush hands over whatever is left below the threshold, possibly nothing.
        bytes.Flush();
    } catch (const WriteFailed&) {
        throw WriteError();
    } catch (const std::exception& e) {
        // WriteFailed does not derive from std::exception, so only errors of opening, reading and
        // building lines reach this handler.
        throw ReadError(e);
    }
}

void StreamQueryCsv(TTarnClientDataSet& dataSet, const AnsiString& sql,
                    const std::function<bool(std::string_view bytes)>& write, const CsvOptions& options)
{
    CsvBytes bytes(write, options);
    std::optional<CsvLineBuilder> builder;
    try {
        // The lines are made and written on a thread of their own while the
        // next records are read.
        dataSet.ForEachPart(
            sql, 4095,
            [&](TTarnClientDataSet& part) {
                // Each call of the header callback builds a fresh builder on the part it is given
                // and writes a header line; the record callback reads through that builder.
                builder.emplace(part, options);
                bytes.Line(builder->Header());
            },
            [&](TTarnClientDataSet& part) {
                // The loop starts at the part's current record and stops at its end, without
                // calling First.
                for (; !part.Eof(); part.Next())
                    bytes.Line(builder->Record());
            },
            true);
        bytes.Flush();
    } catch (const WriteFailed&) {
        throw WriteError();
    }
}

void SaveDataSetToFile(TTarnClientDataSet& dataSet, const AnsiString& fileName, const CsvOptions& options)
{
    // The path is made full once, so the file created and the error messages name the same file.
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
    // The failure of Commit tells whether the file could not be created or the bytes could not be
    // written, which picks the message.
    if (const auto failure = file.Commit())
        throw failure->creating ? EMirvaneError(CannotCreateFileMessage(fullPath, failure->errorNumber))
                                : WriteError();
}
