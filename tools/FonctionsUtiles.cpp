// Small shared functions; see FonctionsUtiles.h.
#include "tools/FonctionsUtiles.h"

#include "tools/FileNames.h"
#include "tools/FilePaths.h"
#include "tools/ProfileFile.h"
#include "tools/RegistryStore.h"

#include <QFile>

#include <filesystem>

const std::array<AnsiString, 7> WeekdayNames = {"lundi",    "mardi",  "mercredi", "jeudi",
                                                "vendredi", "samedi", "dimanche"};

AnsiString RightChars(const AnsiString& text, int n)
{
    if (n <= 0)
        return AnsiString();
    // RightChars("abcdef", 2) gives "ef"; an n not smaller than the size gives the whole text.
    if (static_cast<size_t>(n) < text.size())
        return text.substr(text.size() - static_cast<size_t>(n));
    return text;
}

AnsiString LeftChars(const AnsiString& text, int n)
{
    if (n <= 0)
        return AnsiString();
    // substr stops at the end, so an n beyond the size gives the whole text.
    return text.substr(0, static_cast<size_t>(n));
}

AnsiString RepeatChar(uint16_t count, char c)
{
    return AnsiString(count, c);
}

AnsiString PadRightTo(const AnsiString& text, uint16_t width, char fill)
{
    // The fill is appended and the result cut: PadRightTo("ab", 5, '.') gives "ab..."; a longer
    // text keeps its first width bytes.
    return LeftChars(text + RepeatChar(width, fill), width);
}

AnsiString PadLeftTo(const AnsiString& text, uint16_t width, char fill)
{
    // PadLeftTo("ab", 5, '0') gives "000ab"; a longer text keeps its last width bytes.
    return RightChars(RepeatChar(width, fill) + text, width);
}

AnsiString ExeDirectory()
{
    std::error_code error;
    // On Linux, /proc/self/exe links to the running executable; when it cannot be read, "./" is
    // used instead.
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
    // The quoted H is literal text between the hour and the minutes.
    return QStringToAnsi(when.toString(QStringLiteral("yyyy.MM.dd_HH'H'mm")));
}

AnsiString ReadRegistryString(RegistryRoot root, const AnsiString& key, const AnsiString& name,
                              const AnsiString& defaultValue)
{
    AnsiString result;
    try {
        TRegistry registry(root);
        // With false, a missing key is not created; result stays empty and the default is
        // returned.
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
    // ProfileKeyExists sees only names that fit the key-list buffer, so ProfileFindValue is tried
    // next before a default is written.
    if (ProfileKeyExists(file, section, key)) {
        result = ProfileReadString(file, section, key, AnsiString());
    } else if (std::optional<AnsiString> beyondList = ProfileFindValue(file, section, key)) {
        // A key that the section's key list is too long to name is there all
        // the same: its value is read, never overwritten with the default.
        result = *beyondList;
    } else {
        // Only a key found by neither lookup is written; a failed write throws from
        // ProfileWriteString.
        ProfileWriteString(file, section, key, defaultValue);
        result = defaultValue;
    }
    // An existing but empty value also gives the default, without being written back.
    return result.empty() ? defaultValue : result;
}
