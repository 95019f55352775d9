// The profile-file engine: reads and writes one value of an 8-bit INI file at
// a time, keeping every other byte of the file; see ProfileFile.h.
#include "tools/ProfileFile.h"

#include "tools/Errors.h"
#include "tools/FileWrite.h"
#include "tools/LetterCase.h"
#include "tools/TextLines.h"

#include <QFileInfo>

#include <optional>

namespace {

// What one line of a profile file is.
struct ProfileLine
{
    enum Kind { Blank, Comment, Section, Key, Other } kind = Other;
    AnsiString name;                 // section or key name, blanks trimmed
    std::optional<AnsiString> value; // a key line's value; none without "="
};

ProfileLine ParseLine(const AnsiString& text)
{
    ProfileLine line;
    // A NUL ends a line's text, as it ends the texts that the profile functions hand out.
    const AnsiString trimmed = TrimBlanks(text.substr(0, text.find('\0')));
    if (trimmed.empty()) {
        line.kind = ProfileLine::Blank;
    } else if (trimmed[0] == ';') {
        line.kind = ProfileLine::Comment;
    } else if (trimmed[0] == '[' && trimmed.rfind(']') != AnsiString::npos) {
        line.kind = ProfileLine::Section;
        line.name = TrimBlanks(trimmed.substr(1, trimmed.rfind(']') - 1));
    } else {
        const size_t equals = trimmed.find('=');
        line.name = TrimBlanks(trimmed.substr(0, equals));
        if (equals != AnsiString::npos)
            line.value = TrimBlanks(trimmed.substr(equals + 1));
        // "=value" names no key.
        line.kind = line.name.empty() ? ProfileLine::Other : ProfileLine::Key;
    }
    return line;
}

// A file that starts with the UTF-8 byte-order mark holds UTF-8 text: its
// lines are read in the program's 8-bit text, and what is written into it is
// UTF-8 again. Other files are 8-bit text as they stand.
bool IsUtf8(const TextLines& text)
{
    return !text.byteOrderMark.empty();
}

AnsiString LineText(const TextLines& text, size_t index)
{
    const AnsiString& stored = text.lines[index].text;
    if (!IsUtf8(text))
        return stored;
    return QStringToAnsi(QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size())));
}

AnsiString StoredText(const TextLines& text, const AnsiString& ansi)
{
    return IsUtf8(text) ? AnsiToUtf8(ansi) : ansi;
}

// Where a section and one of its keys lie in a file's lines.
struct ProfileLocation
{
    std::optional<size_t> section;  // the first header of the section
    size_t sectionEnd = 0;          // one past the section's last line
    std::optional<size_t> key;      // the first line of the key in that section
    std::optional<size_t> lastUsed; // the section's last non-blank line
};

ProfileLocation Locate(const TextLines& text, const AnsiString& section, const AnsiString& key)
{
    ProfileLocation where;
    const AnsiString sectionName = TrimBlanks(section);
    const AnsiString keyName = TrimBlanks(key);
    for (size_t i = 0; i < text.lines.size(); ++i) {
        const ProfileLine line = ParseLine(LineText(text, i));
        if (!where.section) {
            if (line.kind == ProfileLine::Section && AnsiSameText(line.name, sectionName)) {
                where.section = i;
                where.lastUsed = i;
                where.sectionEnd = i + 1;
            }
            continue;
        }
        if (line.kind == ProfileLine::Section)
            break;
        where.sectionEnd = i + 1;
        if (line.kind != ProfileLine::Blank)
            where.lastUsed = i;
        if (!where.key && line.kind == ProfileLine::Key && AnsiSameText(line.name, keyName))
            where.key = i;
    }
    return where;
}

// The file's lines; none when it cannot be read. `unreadable` tells a file
// that exists but cannot be read (a folder, no read permission) from a
// missing one, so that a write never replaces what it could not read.
TextLines ReadProfile(const AnsiString& file, bool* unreadable = nullptr)
{
    std::string bytes;
    if (!ReadFileBytes(file, bytes)) {
        if (unreadable)
            *unreadable = QFileInfo::exists(AnsiToQString(file));
        return TextLines();
    }
    return SplitTextLines(bytes);
}

// A value as the profile functions hand it out: up to its first NUL, without
// one pair of matching surrounding quotes, cut to the read buffer.
AnsiString ValueAsRead(AnsiString value)
{
    const size_t nul = value.find('\0');
    if (nul != AnsiString::npos)
        value.resize(nul);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (value.size() > static_cast<size_t>(kProfileValueMax))
        value.resize(kProfileValueMax);
    return value;
}

// Names and values that the file's line structure cannot hold: they would
// read back as other sections or keys, so the write is refused.
bool CanBeWritten(const AnsiString& section, const AnsiString& key, const AnsiString& value)
{
    const AnsiString keyName = TrimBlanks(key);
    if (HasLineBreakOrNul(section) || HasLineBreakOrNul(key) || HasLineBreakOrNul(value))
        return false;
    if (section.find(']') != AnsiString::npos)
        return false;
    if (keyName.empty() || keyName.find('=') != AnsiString::npos || keyName[0] == '[' || keyName[0] == ';')
        return false;
    return true;
}

[[noreturn]] void RaiseWriteError(const AnsiString& file)
{
    throw EMirvaneError(Ansi("Impossible d'écrire dans ") + file);
}

} // namespace

std::optional<AnsiString> ProfileFindValue(const AnsiString& file, const AnsiString& section,
                                           const AnsiString& key)
{
    const TextLines text = ReadProfile(file);
    const ProfileLocation where = Locate(text, section, key);
    if (!where.key)
        return std::nullopt;
    const ProfileLine line = ParseLine(LineText(text, *where.key));
    if (!line.value)
        return std::nullopt;
    return ValueAsRead(*line.value);
}

AnsiString ProfileReadString(const AnsiString& file, const AnsiString& section, const AnsiString& key,
                             const AnsiString& defaultValue)
{
    return ProfileFindValue(file, section, key).value_or(ValueAsRead(defaultValue));
}

std::vector<AnsiString> ProfileKeyNames(const AnsiString& file, const AnsiString& section)
{
    std::vector<AnsiString> names;
    const TextLines text = ReadProfile(file);
    const ProfileLocation where = Locate(text, section, AnsiString());
    if (!where.section)
        return names;
    // Room for each name and its NUL, and for the list's closing NUL.
    size_t used = 1;
    for (size_t i = *where.section + 1; i < where.sectionEnd; ++i) {
        const ProfileLine line = ParseLine(LineText(text, i));
        if (line.kind != ProfileLine::Key)
            continue;
        const AnsiString& name = line.name;
        if (used + name.size() + 1 > static_cast<size_t>(kProfileKeyListBuffer))
            break;
        used += name.size() + 1;
        names.push_back(name);
    }
    return names;
}

bool ProfileKeyExists(const AnsiString& file, const AnsiString& section, const AnsiString& key)
{
    const AnsiString keyName = TrimBlanks(key);
    for (const AnsiString& name : ProfileKeyNames(file, section))
        if (AnsiSameText(name, keyName))
            return true;
    return false;
}

void ProfileWriteString(const AnsiString& file, const AnsiString& section, const AnsiString& key,
                        const AnsiString& value)
{
    if (!CanBeWritten(section, key, value))
        RaiseWriteError(file);
    bool unreadable = false;
    TextLines text = ReadProfile(file, &unreadable);
    if (unreadable)
        RaiseWriteError(file);
    const ProfileLocation where = Locate(text, section, key);
    if (where.key) {
        // The key keeps its own spelling, in the file's own text.
        TextLine& line = text.lines[*where.key];
        line.text = ParseLine(line.text).name + "=" + StoredText(text, value);
    } else if (where.section) {
        const size_t after = *where.lastUsed;
        TextLine& previous = text.lines[after];
        if (previous.end.empty())
            previous.end = text.lineEnd;
        text.lines.insert(text.lines.begin() + static_cast<std::ptrdiff_t>(after + 1),
                          TextLine{StoredText(text, TrimBlanks(key) + "=" + value), text.lineEnd});
    } else {
        AppendTextLine(text, StoredText(text, "[" + TrimBlanks(section) + "]"));
        AppendTextLine(text, StoredText(text, TrimBlanks(key) + "=" + value));
    }
    if (!ReplaceFileBytes(file, JoinTextLines(text)))
        RaiseWriteError(file);
}
