// The per-user registry store: REGEDIT4 text files read and rewritten whole on
// every call, keeping the lines it does not change; see RegistryStore.h.
#include "tools/RegistryStore.h"

#include "tools/Errors.h"
#include "tools/FileNames.h"
#include "tools/FilePaths.h"
#include "tools/FileWrite.h"
#include "tools/LetterCase.h"
#include "tools/TextLines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

enum class ValueType { String, ExpandString, Dword, Other };

struct RegValue
{
    AnsiString name;
    ValueType type = ValueType::Other;
    AnsiString text;     // String and ExpandString: the stored bytes
    uint32_t number = 0; // Dword
};

// A line (or a value with its continuation lines) inside a key. `raw` holds
// the lines as read; a value that is set afresh has no raw lines and is
// written from `value`.
struct RegItem
{
    std::optional<RegValue> value;
    std::vector<TextLine> raw;
};

struct RegKey
{
    AnsiString path; // as between the brackets, e.g. HKEY_CURRENT_USER\software\Mirvane
    TextLine header;
    std::vector<RegItem> items;
};

struct RegFile
{
    AnsiString lineEnd = "\r\n";
    std::vector<TextLine> preamble;
    std::vector<RegKey> keys;
};

const char* RootName(RegistryRoot root)
{
    return root == RegistryRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

// A key path relative to its root, without leading or trailing "\".
AnsiString NormalizeKeyPath(const AnsiString& path)
{
    const size_t first = path.find_first_not_of('\\');
    if (first == AnsiString::npos)
        return AnsiString();
    const size_t last = path.find_last_not_of('\\');
    return path.substr(first, last - first + 1);
}

// A key path that a key line can hold: no line break, no NUL, no empty name
// between two "\".
bool CanNameKey(const AnsiString& relative)
{
    return !HasLineBreakOrNul(relative) && relative.find("\\\\") == AnsiString::npos;
}

AnsiString FullKeyPath(RegistryRoot root, const AnsiString& relative)
{
    return relative.empty() ? AnsiString(RootName(root)) : AnsiString(RootName(root)) + "\\" + relative;
}

// ---- Parsing ----

// A quoted text with \\ and \" escapes starting at text[pos] == '"'. On
// success `pos` is one past the closing quote.
bool ParseQuoted(const AnsiString& text, size_t& pos, AnsiString& out)
{
    if (pos >= text.size() || text[pos] != '"')
        return false;
    out.clear();
    for (size_t i = pos + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            pos = i + 1;
            return true;
        }
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
            out += text[++i];
            continue;
        }
        out += c;
    }
    return false;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Comma-separated hex bytes ("41,00,42"), blanks and continuation marks
// already removed. An empty list is valid.
bool ParseHexBytes(const AnsiString& list, AnsiString& out)
{
    out.clear();
    if (list.empty())
        return true;
    size_t pos = 0;
    while (true) {
        if (pos + 2 > list.size())
            return false;
        const int high = HexDigit(list[pos]);
        const int low = HexDigit(list[pos + 1]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        pos += 2;
        if (pos == list.size())
            return true;
        if (list[pos] != ',')
            return false;
        ++pos;
    }
}

// The typed value of the data text after "=" (continuations joined).
void ParseData(const AnsiString& data, RegValue& value)
{
    value.type = ValueType::Other;
    if (!data.empty() && data[0] == '"') {
        size_t pos = 0;
        AnsiString text;
        if (ParseQuoted(data, pos, text) && TrimBlanks(data.substr(pos)).empty()) {
            value.type = ValueType::String;
            value.text = std::move(text);
        }
        return;
    }
    const auto startsWith = [&data](const AnsiString& prefix) {
        return data.size() >= prefix.size() && AsciiLowerCase(data.substr(0, prefix.size())) == prefix;
    };
    if (startsWith("dword:")) {
        const AnsiString digits = TrimBlanks(data.substr(6));
        if (digits.empty() || digits.size() > 8)
            return;
        uint32_t number = 0;
        for (char c : digits) {
            const int d = HexDigit(c);
            if (d < 0)
                return;
            number = number * 16 + static_cast<uint32_t>(d);
        }
        value.type = ValueType::Dword;
        value.number = number;
        return;
    }
    struct HexKind
    {
        const char* prefix;
        ValueType type;
    };
    for (const HexKind& kind :
         {HexKind{"hex(1):", ValueType::String}, HexKind{"hex(2):", ValueType::ExpandString},
          HexKind{"hex(4):", ValueType::Dword}}) {
        const AnsiString prefix = kind.prefix;
        if (!startsWith(prefix))
            continue;
        AnsiString list;
        for (char c : data.substr(prefix.size()))
            if (c != '\\' && c != ' ' && c != '\t' && c != '\r')
                list += c;
        AnsiString bytes;
        if (!ParseHexBytes(list, bytes))
            return;
        if (kind.type == ValueType::Dword) {
            if (bytes.size() != 4)
                return;
            value.number = 0;
            for (int i = 3; i >= 0; --i)
                value.number = value.number * 256 + static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
        } else {
            value.text = std::move(bytes);
        }
        value.type = kind.type;
        return;
    }
}

// The value named on `line` ("name"=... or @=...), or none for other lines.
std::optional<RegValue> ParseValueStart(const AnsiString& line, AnsiString& data)
{
    RegValue value;
    size_t pos = 0;
    if (line.empty())
        return std::nullopt;
    if (line[0] == '@') {
        pos = 1;
    } else if (!ParseQuoted(line, pos, value.name)) {
        return std::nullopt;
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    if (pos >= line.size() || line[pos] != '=')
        return std::nullopt;
    data = TrimBlanks(line.substr(pos + 1));
    return value;
}

bool IsKeyHeader(const AnsiString& trimmed)
{
    return trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']';
}

RegFile ParseRegFile(const std::string& bytes)
{
    RegFile file;
    TextLines text = SplitTextLines(bytes);
    file.lineEnd = text.lineEnd;
    std::vector<TextLine>& lines = text.lines;
    for (size_t i = 0; i < lines.size(); ++i) {
        const AnsiString trimmed = TrimBlanks(lines[i].text);
        if (IsKeyHeader(trimmed)) {
            file.keys.push_back({trimmed.substr(1, trimmed.size() - 2), lines[i], {}});
            continue;
        }
        if (file.keys.empty()) {
            file.preamble.push_back(lines[i]);
            continue;
        }
        RegItem item;
        item.raw.push_back(lines[i]);
        AnsiString data;
        std::optional<RegValue> value = ParseValueStart(trimmed, data);
        if (value) {
            // Hex data goes on over the following lines while a line ends with "\".
            if (data.empty() || data[0] != '"') {
                while (!data.empty() && data.back() == '\\' && i + 1 < lines.size()) {
                    ++i;
                    item.raw.push_back(lines[i]);
                    data.pop_back();
                    data += TrimBlanks(lines[i].text);
                }
                // Data that the file's end cut off would swallow any line
                // written after it: a blank line closes it.
                if (!data.empty() && data.back() == '\\')
                    item.raw.push_back({"", file.lineEnd});
            }
            ParseData(data, *value);
            item.value = std::move(value);
        }
        file.keys.back().items.push_back(std::move(item));
    }
    return file;
}

// ---- Writing ----

AnsiString Escaped(const AnsiString& text)
{
    AnsiString out;
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

// The lines of a value as regedit writes them. A text holding a line break or
// a NUL goes out in the hex form of a text value, which keeps it whole.
std::vector<AnsiString> ValueLines(const RegValue& value)
{
    const AnsiString name = "\"" + Escaped(value.name) + "\"=";
    if (value.type == ValueType::Dword) {
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08x", value.number);
        return {name + "dword:" + digits};
    }
    const bool plain = value.type == ValueType::String && !HasLineBreakOrNul(value.text);
    if (plain)
        return {name + "\"" + Escaped(value.text) + "\""};
    std::vector<AnsiString> lines{name + (value.type == ValueType::ExpandString ? "hex(2):" : "hex(1):")};
    const AnsiString bytes = value.text + AnsiString(1, '\0');
    static constexpr const char* kDigits = "0123456789abcdef";
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        AnsiString cell{kDigits[b >> 4], kDigits[b & 15]};
        if (i + 1 < bytes.size())
            cell += ',';
        if (lines.back().size() + cell.size() > 77) {
            lines.back() += '\\';
            lines.push_back("  ");
        }
        lines.back() += cell;
    }
    return lines;
}

std::string SerializeRegFile(const RegFile& file)
{
    TextLines text;
    text.lineEnd = file.lineEnd;
    text.lines = file.preamble;
    for (const RegKey& key : file.keys) {
        text.lines.push_back(key.header);
        for (const RegItem& item : key.items) {
            if (!item.raw.empty()) {
                text.lines.insert(text.lines.end(), item.raw.begin(), item.raw.end());
                continue;
            }
            for (const AnsiString& line : ValueLines(*item.value))
                text.lines.push_back({line, file.lineEnd});
        }
    }
    // Lines that were last in the file and are no longer last get their break.
    for (size_t i = 0; i + 1 < text.lines.size(); ++i)
        if (text.lines[i].end.empty())
            text.lines[i].end = file.lineEnd;
    return JoinTextLines(text);
}

// ---- Keys and values ----

RegKey* FindKey(RegFile& file, const AnsiString& fullPath)
{
    for (RegKey& key : file.keys)
        if (AnsiSameText(key.path, fullPath))
            return &key;
    return nullptr;
}

bool KeyExists(const RegFile& file, RegistryRoot root, const AnsiString& relative)
{
    if (relative.empty())
        return true;
    const AnsiString fullPath = FullKeyPath(root, relative);
    for (const RegKey& key : file.keys) {
        if (AnsiSameText(key.path, fullPath))
            return true;
        if (key.path.size() > fullPath.size() && key.path[fullPath.size()] == '\\' &&
            AnsiSameText(key.path.substr(0, fullPath.size()), fullPath))
            return true;
    }
    return false;
}

// Adds the section of the key, and of its parents that do not exist yet, at
// the end of the file, each followed by a blank line, as regedit lists a tree.
RegKey& CreateKey(RegFile& file, RegistryRoot root, const AnsiString& relative)
{
    if (file.preamble.empty() && file.keys.empty())
        file.preamble = {{"REGEDIT4", file.lineEnd}, {"", file.lineEnd}};
    size_t from = 0;
    while (true) {
        const size_t slash = relative.find('\\', from);
        const AnsiString part = relative.substr(0, slash);
        const AnsiString fullPath = FullKeyPath(root, part);
        // A parent that its other children already make exist needs no section.
        const bool present =
            slash == AnsiString::npos ? FindKey(file, fullPath) != nullptr : KeyExists(file, root, part);
        if (!present) {
            // A key that ends the file without a blank line gets one first.
            if (!file.keys.empty()) {
                auto& items = file.keys.back().items;
                if (items.empty() || items.back().value || !TrimBlanks(items.back().raw.back().text).empty())
                    items.push_back({std::nullopt, {{"", file.lineEnd}}});
            }
            file.keys.push_back(
                {fullPath, {"[" + fullPath + "]", file.lineEnd}, {{std::nullopt, {{"", file.lineEnd}}}}});
        }
        if (slash == AnsiString::npos)
            break;
        from = slash + 1;
    }
    return *FindKey(file, FullKeyPath(root, relative));
}

RegItem* FindValue(RegKey& key, const AnsiString& name)
{
    for (RegItem& item : key.items)
        if (item.value && AnsiSameText(item.value->name, name))
            return &item;
    return nullptr;
}

void SetValue(RegKey& key, RegValue value)
{
    if (RegItem* item = FindValue(key, value.name)) {
        item->raw.clear();
        item->value = std::move(value);
        return;
    }
    // After the key's last value, before the blank lines that close it.
    size_t at = 0;
    for (size_t i = 0; i < key.items.size(); ++i)
        if (key.items[i].value)
            at = i + 1;
    key.items.insert(key.items.begin() + static_cast<std::ptrdiff_t>(at), RegItem{std::move(value), {}});
}

// Full access: a writable file in a writable folder, or, for a file still to
// be made, a writable folder on the way to it (missing folders are created).
bool StoreIsWritable(const AnsiString& path)
{
    const QFileInfo info(AnsiToQString(path));
    QString folder = info.absolutePath();
    if (info.exists()) {
        if (!info.isFile() || ::access(SystemFileName(path).c_str(), W_OK) != 0)
            return false;
    }
    while (!QFileInfo::exists(folder)) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            return false;
        folder = parent;
    }
    return QFileInfo(folder).isDir() && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

bool LoadStore(const AnsiString& path, RegFile& file)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) {
        if (QFileInfo::exists(AnsiToQString(path)))
            return false;
        bytes.clear();
    }
    file = ParseRegFile(bytes);
    return true;
}

bool SaveStore(const AnsiString& path, const RegFile& file)
{
    if (!QDir().mkpath(QFileInfo(AnsiToQString(path)).absolutePath()))
        return false;
    return ReplaceFileBytes(path, SerializeRegFile(file));
}

AnsiString FromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return AnsiString();
    return AnsiFileName(value);
}

[[noreturn]] void RaiseWrongType(const AnsiString& name)
{
    throw EMirvaneError(Ansi("Type de données incorrect pour '") + name + "'");
}

[[noreturn]] void RaiseSetFailure(const AnsiString& name)
{
    throw EMirvaneError(Ansi("Echec à la définition des données pour '") + name + "'");
}

} // namespace

AnsiString RegistryFilePath(RegistryRoot root)
{
    if (root == RegistryRoot::LocalMachine) {
        const AnsiString overridden = FromEnvironment("MIRVANE_MACHINE_REGISTRY");
        return overridden.empty() ? AnsiString("/etc/Mirvane/HKEY_LOCAL_MACHINE.reg") : overridden;
    }
    AnsiString config = FromEnvironment("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/')
        config = QStringToAnsi(QDir::homePath()) + "/.config";
    return JoinPathName(config, "Mirvane/HKEY_CURRENT_USER.reg");
}

struct TRegistry::Impl
{
    RegistryRoot root;
    AnsiString filePath;
    std::optional<AnsiString> openKey; // relative path of the open key
    bool writable = false;

    // The open key's section in `file`, or nullptr when it is gone.
    RegKey* OpenSection(RegFile& file) const { return FindKey(file, FullKeyPath(root, *openKey)); }

    // The open key's value `name`, read afresh from the file.
    std::optional<RegValue> Read(const AnsiString& name) const
    {
        RegFile file;
        if (!openKey || !LoadStore(filePath, file))
            return std::nullopt;
        RegKey* key = OpenSection(file);
        RegItem* item = key ? FindValue(*key, name) : nullptr;
        if (!item)
            return std::nullopt;
        return item->value;
    }

    void Write(RegValue value)
    {
        const AnsiString name = value.name;
        RegFile file;
        // A name with a line break would break the value line apart.
        if (!openKey || !writable || HasLineBreakOrNul(name) || !LoadStore(filePath, file))
            RaiseSetFailure(name);
        RegKey* key = OpenSection(file);
        SetValue(key ? *key : CreateKey(file, root, *openKey), std::move(value));
        if (!SaveStore(filePath, file))
            RaiseSetFailure(name);
    }
};

TRegistry::TRegistry(RegistryRoot root) : m_impl(std::make_unique<Impl>())
{
    m_impl->root = root;
    m_impl->filePath = RegistryFilePath(root);
}

TRegistry::~TRegistry() = default;

bool TRegistry::OpenKey(const AnsiString& path, bool canCreate)
{
    CloseKey();
    const AnsiString relative = NormalizeKeyPath(path);
    RegFile file;
    if (!StoreIsWritable(m_impl->filePath) || !LoadStore(m_impl->filePath, file))
        return false;
    if (!KeyExists(file, m_impl->root, relative)) {
        if (!canCreate || !CanNameKey(relative))
            return false;
        CreateKey(file, m_impl->root, relative);
        if (!SaveStore(m_impl->filePath, file))
            return false;
    }
    m_impl->openKey = relative;
    m_impl->writable = true;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const AnsiString& path)
{
    CloseKey();
    const AnsiString relative = NormalizeKeyPath(path);
    RegFile file;
    if (!LoadStore(m_impl->filePath, file) || !KeyExists(file, m_impl->root, relative))
        return false;
    m_impl->openKey = relative;
    m_impl->writable = false;
    return true;
}

void TRegistry::CloseKey()
{
    m_impl->openKey.reset();
    m_impl->writable = false;
}

bool TRegistry::ValueExists(const AnsiString& name) const
{
    return m_impl->Read(name).has_value();
}

AnsiString TRegistry::ReadString(const AnsiString& name) const
{
    const std::optional<RegValue> value = m_impl->Read(name);
    if (!value)
        return AnsiString();
    if (value->type != ValueType::String && value->type != ValueType::ExpandString)
        RaiseWrongType(name);
    return value->text.substr(0, value->text.find('\0'));
}

int32_t TRegistry::ReadInteger(const AnsiString& name) const
{
    const std::optional<RegValue> value = m_impl->Read(name);
    if (!value || value->type != ValueType::Dword)
        RaiseWrongType(name);
    return static_cast<int32_t>(value->number);
}

void TRegistry::WriteString(const AnsiString& name, const AnsiString& value)
{
    RegValue stored;
    stored.name = name;
    stored.type = ValueType::String;
    stored.text = value;
    m_impl->Write(std::move(stored));
}

void TRegistry::WriteInteger(const AnsiString& name, int32_t value)
{
    RegValue stored;
    stored.name = name;
    stored.type = ValueType::Dword;
    stored.number = static_cast<uint32_t>(value);
    m_impl->Write(std::move(stored));
}
