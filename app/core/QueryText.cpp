// The query text: a query file read, and the one-line SQL text of a selection
// built from the text area's lines.
#include "app/core/QueryText.h"

#include "tools/Errors.h"
#include "tools/FilePaths.h"
#include "tools/FileWrite.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

// An empty line counts as blank, and so does any line of tabs or control bytes; bytes from 0x80 up
// are compared unsigned, so they are never blank.
bool IsBlankLine(const AnsiString& line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

AnsiString BuildQueryText(const std::vector<AnsiString>& lines)
{
    AnsiString query;
    for (const AnsiString& line : lines) {
        if (IsBlankLine(line))
            continue;
        // For example, lines {"select *", "  ", "from t"} give " select * from t".
        query += ' ';
        query += line;
    }
    return query;
}

AnsiString NonAnsiQueryMessage(char32_t codePoint, int line, int column)
{
    const QString code =
        QStringLiteral("%1").arg(static_cast<uint>(codePoint), 4, 16, QLatin1Char('0')).toUpper();
    return Ansi("La requête contient le caractère U+") + QStringToAnsi(code) + Ansi(" (ligne ") +
           std::to_string(line) + ", colonne " + std::to_string(column) +
           Ansi("), absent de la page de code Windows-1252");
}

std::vector<AnsiString> TextAreaLines(const QString& text)
{
    std::vector<AnsiString> lines;
    qsizetype start = 0;
    // The loop runs up to i == size, so a last line with no break is still taken; "a\n" gives "a"
    // and an empty line.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == QChar::LineFeed || text[i] == QChar::LineSeparator ||
            text[i] == QChar::ParagraphSeparator) {
            const QString line = text.mid(start, i - start);
            if (const std::optional<NonAnsiCharacter> refused = FirstNonAnsiCharacter(line)) {
                const QStringView before = QStringView(line).left(refused->index);
                // Low surrogates are not counted, so a surrogate pair before the refused character
                // counts as one column.
                const auto column = before.size() - std::count_if(before.begin(), before.end(),
                                                                  [](QChar c) { return c.isLowSurrogate(); });
                // The current line is not pushed yet, so lines.size() + 1 is its number from 1.
                throw EMirvaneError(NonAnsiQueryMessage(
                    refused->codePoint, static_cast<int>(lines.size() + 1), static_cast<int>(column + 1)));
            }
            lines.push_back(QStringToAnsi(line));
            start = i + 1;
        }
    }
    return lines;
}

AnsiString ReadQueryFile(const QString& path, qint64 capacity)
{
    auto fail = [&](int errorNumber) {
        throw EMirvaneError(CannotOpenFileMessage(FullPath(path), errorNumber));
    };
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(QFile::encodeName(path).constData(), "rbe"));
    if (!file)
        fail(errno);
    struct stat info
    {
    };
    if (::fstat(::fileno(file.get()), &info) != 0)
        fail(errno);
    // A directory can be opened for reading, so it is refused here with EISDIR before any read.
    if (S_ISDIR(info.st_mode))
        fail(EISDIR);
    // The measured size refuses a too-large file before anything is read.
    if (info.st_size > capacity)
        throw EMirvaneError(Ansi("Le texte dépasse la capacité du mémo"));

    AnsiString text;
    char buffer[65536];
    // fread returns 0 both at the end of the file and on a read error, so ferror below tells the
    // two apart.
    while (const size_t n = std::fread(buffer, 1, sizeof buffer, file.get())) {
        text.append(buffer, n);
        // A file that grew after it was measured, or whose size the system
        // does not tell (a pipe), is held to the same bound.
        if (static_cast<qint64>(text.size()) > capacity)
            throw EMirvaneError(Ansi("Le texte dépasse la capacité du mémo"));
    }
    if (std::ferror(file.get()))
        fail(errno);
    return text;
}
