// Small shared functions and the 8-bit text-file helpers; see FonctionsUtiles.h.
#include "tools/FonctionsUtiles.h"

#include "tools/FileNames.h"
#include "tools/ProfileFile.h"
#include "tools/RegistryStore.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>

const std::array<AnsiString, 7> WeekdayNames = {"lundi",    "mardi",  "mercredi", "jeudi",
                                                "vendredi", "samedi", "dimanche"};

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
    AnsiString result = AnsiFileName(exe.parent_path().string());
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
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    size_t start = 0;
    if (std::string_view(bytes).substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        result.byteOrderMark = kByteOrderMark;
        start = kByteOrderMark.size();
    }
    bool endKnown = false;
    while (start < bytes.size()) {
        const size_t brk = bytes.find_first_of("\r\n", start);
        if (brk == std::string::npos) {
            result.lines.push_back({bytes.substr(start), AnsiString()});
            break;
        }
        const size_t breakSize =
            bytes[brk] == '\r' && brk + 1 < bytes.size() && bytes[brk + 1] == '\n' ? 2 : 1;
        TextLine line{bytes.substr(start, brk - start), bytes.substr(brk, breakSize)};
        if (!endKnown) {
            result.lineEnd = line.end;
            endKnown = true;
        }
        result.lines.push_back(std::move(line));
        start = brk + breakSize;
    }
    return result;
}

std::string JoinTextLines(const TextLines& text)
{
    std::string bytes = text.byteOrderMark;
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
