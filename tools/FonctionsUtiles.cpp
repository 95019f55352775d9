// Small shared functions and the 8-bit text-file helpers; see FonctionsUtiles.h.
#include "tools/FonctionsUtiles.h"

#include "tools/ProfileFile.h"
#include "tools/RegistryStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <filesystem>

AnsiString RightChars(const AnsiString& text, int n)
{
    if (n <= 0)
        return AnsiString();
    if (static_cast<size_t>(n) < text.size())
        return text.substr(text.size() - static_cast<size_t>(n));
    return text;
}

AnsiString LeftChars(const AnsiString& text, int n)
{
    if (n <= 0)
        return AnsiString();
    return text.substr(0, static_cast<size_t>(n));
}

AnsiString RepeatChar(uint16_t count, char c)
{
    return AnsiString(count, c);
}

AnsiString PadRightTo(const AnsiString& text, uint16_t width, char fill)
{
    return LeftChars(text + RepeatChar(width, fill), width);
}

AnsiString PadLeftTo(const AnsiString& text, uint16_t width, char fill)
{
    return RightChars(RepeatChar(width, fill) + text, width);
}

AnsiString JoinPathName(const AnsiString& directory, const AnsiString& name)
{
    if (directory.empty())
        return name;
    if (name.empty())
        return directory;
    const char last = directory.back();
    if (last == '/' || last == '\\')
        return directory + name;
    return directory + "/" + name;
}

AnsiString ExeDirectory()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "./";
    const QString folder = QFile::decodeName(QByteArray::fromStdString(exe.parent_path().string()));
    AnsiString result = QStringToAnsi(folder);
    if (result.empty() || result.back() != '/')
        result += '/';
    return result;
}

AnsiString ExeRelativePath(const AnsiString& name)
{
    return JoinPathName(ExeDirectory(), name);
}

AnsiString DateTimeStamp(const QDateTime& t)
{
    const QDateTime when = t.isNull() ? QDateTime::currentDateTime() : t;
    return QStringToAnsi(when.toString(QStringLiteral("yyyy.MM.dd_HH'H'mm")));
}

AnsiString ReadRegistryString(RegistryRoot root, const AnsiString& key, const AnsiString& name,
                              const AnsiString& defaultValue)
{
    AnsiString result;
    try {
        TRegistry registry(root);
        if (registry.OpenKey(key, false))
            result = registry.ReadString(name);
        registry.CloseKey();
    } catch (...) {
        return defaultValue;
    }
    return result.empty() ? defaultValue : result;
}

AnsiString ReadIniValue(const AnsiString& file, const AnsiString& section, const AnsiString& key,
                        const AnsiString& defaultValue)
{
    AnsiString result;
    if (ProfileKeyExists(file, section, key)) {
        result = ProfileReadString(file, section, key, AnsiString());
    } else if (std::optional<AnsiString> beyondList = ProfileFindValue(file, section, key)) {
        // A key that the section's key list is too long to name is there all
        // the same: its value is read, never overwritten with the default.
        result = *beyondList;
    } else {
        ProfileWriteString(file, section, key, defaultValue);
        result = defaultValue;
    }
    return result.empty() ? defaultValue : result;
}

bool AnsiSameText(const AnsiString& a, const AnsiString& b)
{
    if (a.size() != b.size())
        return false;
    if (a == b)
        return true;
    return AnsiToQString(a).compare(AnsiToQString(b), Qt::CaseInsensitive) == 0;
}

AnsiString TrimBlanks(const AnsiString& text)
{
    static constexpr const char* kBlanks = " \t\r\v\f";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == AnsiString::npos)
        return AnsiString();
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

bool HasLineBreakOrNul(const AnsiString& text)
{
    return text.find_first_of(AnsiString("\r\n\0", 3)) != AnsiString::npos;
}

TextLines SplitTextLines(const std::string& bytes)
{
    TextLines result;
    bool endKnown = false;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t lf = bytes.find('\n', start);
        if (lf == std::string::npos) {
            result.lines.push_back({bytes.substr(start), AnsiString()});
            break;
        }
        size_t textEnd = lf;
        if (textEnd > start && bytes[textEnd - 1] == '\r')
            --textEnd;
        TextLine line{bytes.substr(start, textEnd - start), bytes.substr(textEnd, lf + 1 - textEnd)};
        if (!endKnown) {
            result.lineEnd = line.end;
            endKnown = true;
        }
        result.lines.push_back(std::move(line));
        start = lf + 1;
    }
    return result;
}

std::string JoinTextLines(const TextLines& text)
{
    std::string bytes;
    for (const TextLine& line : text.lines) {
        bytes += line.text;
        bytes += line.end;
    }
    return bytes;
}

void AppendTextLine(TextLines& text, const AnsiString& line)
{
    if (!text.lines.empty() && text.lines.back().end.empty())
        text.lines.back().end = text.lineEnd;
    text.lines.push_back({line, text.lineEnd});
}

bool ReadFileBytes(const AnsiString& path, std::string& bytes)
{
    QFile file(AnsiToQString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    bytes.assign(content.constData(), static_cast<size_t>(content.size()));
    return true;
}

std::optional<FileReplaceFailure> TryReplaceFile(const QString& path, std::string_view bytes)
{
    // QSaveFile writes a temporary file beside the target, gives it the old
    // file's permissions and renames it over the target on commit; it refuses
    // an existing file that is not writable.
    if (QFileInfo(path).isDir())
        return FileReplaceFailure{true, EISDIR};
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return FileReplaceFailure{true, errno ? errno : EACCES};
    // QSaveFile buffers the bytes and its commit renames the temporary file
    // even when writing it out fails (disk full, size limit): flush first.
    errno = 0;
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !file.flush()) {
        const int error = errno ? errno : EIO;
        file.cancelWriting();
        return FileReplaceFailure{false, error};
    }
    errno = 0;
    if (!file.commit())
        return FileReplaceFailure{false, errno ? errno : EIO};
    return std::nullopt;
}

bool ReplaceFileBytes(const AnsiString& path, const std::string& bytes)
{
    return !TryReplaceFile(AnsiToQString(path), bytes);
}
