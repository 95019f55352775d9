// TMirvaneIni: loading the settings file key by key in the suite's order, the
// registry side (install folder, "VieScolaire", the database server's folder),
// saving the fixed subset of settings, and the derived connection strings.
#include "settings/MirvaneIniU.h"

#include "tools/Constantes.h"
#include "tools/Errors.h"
#include "tools/FilePaths.h"
#include "tools/FonctionsUtiles.h"
#include "tools/ProfileFile.h"
#include "tools/RegistryStore.h"

#include <QFileInfo>

#include <array>

#if defined(__SANITIZE_ADDRESS__)
// Defined when the build uses AddressSanitizer, detected through the GCC macro here or through
// Clang's __has_feature below; it pulls in the leak-sanitizer interface that KeepProgramSettings
// calls.
#define SELECTSQL_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SELECTSQL_LEAK_CHECKER 1
#endif
#endif
#if SELECTSQL_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Key under the machine-wide registry root whose "ServerDirectory" value LoadSettings reads as the
// default for ServerExePath.
const char* const kInterBaseKey = "SOFTWARE\\Borland\\InterBase\\CurrentVersion";
// Line break inside the texts handed to DisplayMessage.
const char* const kCR = "\r";

// True when `path` names an existing file (not a folder); the path is taken
// the way the profile-file engine takes it.
bool FileExists(const AnsiString& path)
{
    // An empty path is refused before any filesystem lookup; isFile() is false both for a missing
    // path and for a folder.
    return !path.empty() && QFileInfo(AnsiToQString(path)).isFile();
}

// Removes blanks and control characters at both ends.
AnsiString TrimSpaceAndControls(const AnsiString& text)
{
    // Compared as unsigned char so that bytes from 0x80 up (accented letters in the ANSI text) are
    // kept, while space and every control byte below it are removed.
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    size_t first = 0;
    size_t last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    // An all-blank text leaves first equal to last and gives an empty string; for example " 3\r\n"
    // gives "3".
    return text.substr(first, last - first);
}

// "1" is the only text ReadFlag reads back as true, so saved flags round-trip.
AnsiString FlagText(bool value)
{
    return value ? "1" : "0";
}

// Runs `read`, ignoring any error it raises: the field it sets keeps its value.
template <typename Read> void ReadIgnoringErrors(Read read)
{
    // Only errors derived from std::exception are swallowed; anything else still leaves
    // LoadSettings and the constructor.
    try {
        read();
    } catch (const std::exception&) {
    }
}

} // namespace

// Set once by KeepProgramSettings.
TMirvaneIni* Settings = nullptr;

void KeepProgramSettings(std::unique_ptr<TMirvaneIni> settings)
{
    // Ownership is dropped without a delete, so the destructor, and the SaveSettings it runs,
    // never happen for this component.
    Settings = settings.release();
#if SELECTSQL_LEAK_CHECKER
    // Marks the heap block as intentionally kept, so the leak checker does not report it at exit.
    __lsan_ignore_object(Settings);
#endif
}

AnsiString SettingsFileName()
{
    return "Mirvane.ini";
}

AnsiString DefaultInstallPath()
{
    return "/opt/Mirvane";
}

AnsiString RegistryKeyPath()
{
    return "\\software\\Mirvane";
}

AnsiString DefaultDatabaseFolder()
{
    // Gives "/opt/Mirvane/database".
    return DefaultInstallPath() + "/" + "database";
}

AnsiString DefaultBaseName()
{
    // Gives "/opt/Mirvane/database/data.gdb", the BaseName used when the file has none.
    return DefaultDatabaseFolder() + "/" + "data.gdb";
}

AnsiString DefaultServerFolder()
{
    return "C:\\Program Files\\Borland\\InterBase\\bin";
}

// Only plain spaces are skipped before the number, and trailing blanks make the conversion fail;
// for example "12 " and "12a" both give nullopt.
std::optional<int32_t> TextToInt32(const AnsiString& text)
{
    const size_t n = text.size();
    size_t i = 0;
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    // The sign comes before any hexadecimal prefix, so "-$10" is accepted and "$-10" is not.
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A text with no digits, such as "", "-" or "0x", does not convert.
    if (i == n)
        return std::nullopt;

    const uint64_t base = hex ? 16 : 10;
    // The negative decimal limit is one larger so that "-2147483648" fits: 0x80000000 passes, and
    // 0 - 0x80000000 is 0x80000000, the smallest int32_t.
    const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    uint64_t value = 0;
    for (; i < n; ++i) {
        const char c = text[i];
        uint64_t digit;
        if (c >= '0' && c <= '9')
            digit = uint64_t(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = uint64_t(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = uint64_t(c - 'A' + 10);
        else
            return std::nullopt;
        value = value * base + digit;
        // Checking after every digit keeps value at most limit * 16 + 15, far below the 64-bit
        // maximum, so the multiplication never overflows; for example "2147483648" fails at its
        // last digit.
        if (value > limit)
            return std::nullopt;
    }
    // Two's complement in 32 bits: hexadecimal values above 7FFFFFFF wrap to
    // negative ones, and a sign negates what the digits give.
    uint32_t bits = static_cast<uint32_t>(value);
    if (negative)
        bits = 0u - bits;
    // For example "$FFFFFFFF" gives 0xFFFFFFFF, read back as -1.
    return static_cast<int32_t>(bits);
}

TMirvaneIni::TMirvaneIni(QObject* owner, const AnsiString& iniFolder) : QObject(owner)
{
    // Set before LoadSettings so that its read of SQLDialect defaults to "3".
    m_SQLDialect = "3";
    // Must run first: ResolveIniFileName falls back on m_InstallPath when neither the given folder
    // nor the program's folder holds the file.
    ReadInstallPath();
    bool fileFound = false;
    try {
        ResolveIniFileName(iniFolder);
        fileFound = FileExists(m_IniFileName);
        // When no candidate exists, m_IniFileName still names the install-folder path, which
        // SaveSettings in the handler below writes to.
        if (!fileFound)
            throw EMirvaneError("le fichier " + m_IniFileName + " n'existe pas");
        LoadSettings();
    } catch (...) {
        // A component that fails to load is given up at once, and giving it up
        // saves, like any destruction. Without a settings file it saves what
        // it holds (the registry values, and the saved keys as they started).
        // A component that stopped part way through a file saves only the
        // registry values: the keys it has not read yet hold nothing of the
        // file, and writing them would wipe the values stored there.
        try {
            if (fileFound)
                SaveRegistry();
            else
                SaveSettings();
        } catch (...) {
        }
        // Rethrows the original error; any error raised while saving is dropped so it cannot
        // replace it.
        throw;
    }
}

TMirvaneIni::~TMirvaneIni()
{
    try {
        // Errors are swallowed because a destructor must not throw; a failed save is silent.
        SaveSettings();
    } catch (...) {
    }
}

AnsiString TMirvaneIni::ResolveIniFileName(const AnsiString& folder)
{
    // The first resolved name is kept for the object's life, so later calls ignore `folder`;
    // SaveSettings relies on this by passing an empty one.
    if (!m_IniFileName.empty())
        return m_IniFileName;
    const AnsiString inFolder = JoinPathName(folder, SettingsFileName());
    const AnsiString besideProgram = ExeRelativePath(SettingsFileName());
    // An empty folder skips the first candidate, which would otherwise be looked up relative to
    // the current folder.
    if (!folder.empty() && FileExists(inFolder))
        m_IniFileName = inFolder;
    else if (FileExists(besideProgram))
        m_IniFileName = besideProgram;
    else
        m_IniFileName = JoinPathName(m_InstallPath, SettingsFileName());
    return m_IniFileName;
}

// Failures never leave this method: at worst InstallPath falls back to the default and a message
// is shown.
void TMirvaneIni::ReadInstallPath()
{
    try {
        TRegistry registry(RegistryRoot::CurrentUser);
        // When the key cannot be opened the reads below find nothing.
        registry.OpenKey(RegistryKeyPath(), true);
        try {
            // On failure the field stays empty, and the check after CloseKey gives it the default.
            m_InstallPath = registry.ReadString("InstallPath");
        } catch (const std::exception& e) {
            DisplayMessage(
                Ansi("Impossible de lire la valeur du chemin d'installation dans la base de registre") + kCR +
                Ansi("La valeur par défaut est fixée à ") + DefaultInstallPath() + kCR + kCR +
                "(Erreur : " + ExceptionMessage(e) + ")");
        }
        try {
            // Any non-zero stored integer counts as true.
            m_VieScolaire = registry.ReadInteger("VieScolaire") != 0;
        } catch (const std::exception&) {
            try {
                // A missing or unreadable value is written as 0 so it exists next time; the field
                // keeps its initial false.
                registry.WriteInteger("VieScolaire", 0);
            } catch (const std::exception&) {
            }
        }
        registry.CloseKey();
        if (m_InstallPath.empty())
            m_InstallPath = DefaultInstallPath();
    } catch (const std::exception&) {
        // Reached when the registry object itself fails, for example at construction or when
        // CloseKey throws.
        m_InstallPath = DefaultInstallPath();
        try {
            DisplayMessage(
                Ansi("Impossible d'acceder au chemin d'installation défini dans la base de registre.  "
                     "Le chemin sera le chemin par défaut ") +
                DefaultInstallPath());
        } catch (const std::exception&) {
        }
    }
}

// Errors from constructing or closing the registry propagate to the caller; only the two writes
// are guarded, and only the install-path failure is reported.
void TMirvaneIni::SaveRegistry()
{
    TRegistry registry(RegistryRoot::CurrentUser);
    registry.OpenKey(RegistryKeyPath(), true);
    try {
        registry.WriteString("InstallPath", m_InstallPath);
    } catch (const std::exception& e) {
        DisplayMessage(
            Ansi("Impossible d'écrire la valeur du chemin d'installation dans la base de registre") + kCR +
            "(Erreur : " + ExceptionMessage(e) + ")");
    }
    try {
        registry.WriteInteger("VieScolaire", m_VieScolaire ? 1 : 0);
    } catch (const std::exception&) {
    }
    registry.CloseKey();
}

void TMirvaneIni::SetVieScolaire(bool value)
{
    // Set before the write, so the in-memory value holds even when the write fails silently.
    m_VieScolaire = value;
    TRegistry registry(RegistryRoot::CurrentUser);
    registry.OpenKey(RegistryKeyPath(), true);
    try {
        registry.WriteInteger("VieScolaire", value ? 1 : 0);
    } catch (const std::exception&) {
    }
    registry.CloseKey();
}

AnsiString TMirvaneIni::ReadText(const AnsiString& section, const AnsiString& key,
                                 const AnsiString& defaultValue)
{
    return ReadIniValue(m_IniFileName, section, key, defaultValue);
}

bool TMirvaneIni::ReadFlag(const AnsiString& section, const AnsiString& key, const AnsiString& defaultValue)
{
    // Exact comparison: "true", "yes" or " 1" all read as false.
    return ReadText(section, key, defaultValue) == "1";
}

int32_t TMirvaneIni::ReadNumber(const AnsiString& section, const AnsiString& key,
                                const AnsiString& defaultValue)
{
    const AnsiString text = ReadText(section, key, defaultValue);
    if (const auto value = TextToInt32(text))
        return *value;
    // For example "60s" raises this error; LoadSettings wraps every ReadNumber call so such a
    // value keeps the field's earlier content.
    throw EMirvaneError("'" + text + Ansi("' n'est pas une valeur entière correcte"));
}

int32_t TMirvaneIni::ReadInteger(const AnsiString& section, const AnsiString& key, int32_t defaultValue) const
{
    // Reads with an empty default so a missing key can be told apart; an empty or unconvertible
    // value gives defaultValue and never raises a conversion error.
    const AnsiString text = ProfileReadString(m_IniFileName, section, key, AnsiString());
    if (text.empty())
        return defaultValue;
    return TextToInt32(text).value_or(defaultValue);
}

// Order matters: BaseServer is read before SetDBConnect so an explicit value wins; Sourcepath and
// BaseName come before the reads whose defaults derive from them. Reads outside ReadIgnoringErrors
// can abort the load part way through.
void TMirvaneIni::LoadSettings()
{
    m_debug = ReadFlag("General", "debug", "0");
    m_BaseName = ReadText("General", "BaseName", DefaultBaseName());
    m_SQLDialect = TrimSpaceAndControls(ReadText("General", "SQLDialect", m_SQLDialect));
    // For example "3\r" is trimmed to "3" and kept, while "2" leaves the dialect empty.
    if (m_SQLDialect != "1" && m_SQLDialect != "3")
        m_SQLDialect.clear();
    m_BaseServer = ReadText("General", "BaseServer", "");
    m_UserName = ReadText("General", "UserName", "client");
    m_Password = ReadText("General", "Password", "pomelo");
    m_DBAUserName = ReadText("General", "DBAUserName", "SYSDBA");
    m_DBAPassword = ReadText("General", "DBAPassword", "tessaline");
    m_MultiMirvane = ReadFlag("General", "MultiMirvane", "0");
    ReadIgnoringErrors(
        [&] { m_Prox_Badge5_chiffres = ReadInteger("Options", "Prox_Badge5_chiffres", 0) == 1; });
    SetDBConnect(ReadText("General", "DBConnect", ""));
    m_DBCopy = ReadText("General", "DBCopy", "");
    m_CafeteriaMode = ReadFlag("General", "CafeteriaMode", "0");
    m_LecteurChequeComConnected = ReadInteger("Options", "LecteurChequeComConnected", 0) == 1;
    m_LecteurChequeComNum = ReadInteger("Options", "LecteurChequeComNum", 1);
    ReadIgnoringErrors([&] { m_MVNPrintVersion = ReadFlag("General", "MVNPrintVersion", "0"); });
    m_Sourcepath = ReadText("Debug", "Sourcepath", "D:\\SOURCES\\MVNv2");
    m_DebugScriptPath = ReadText("Debug", "DebugScriptPath", DefaultDebugScriptPath());
    m_DebugEtatPath = ReadText("Debug", "DebugEtatPath", DefaultDebugEtatPath());
    m_BackupPath = ReadText("Backup", "Disque dur", JoinPathName(DatabaseFolder(), "BackUp"));
    m_SauvegardeSimple = ReadFlag("General", "SauvegardeSimple", "0");
    ReadIgnoringErrors([&] {
        m_WaitSecondesBadgeForceRefus = ReadNumber("ControleAcces", "WaitSecondesBadgeForceRefus", "60");
    });
    // Zero covers an explicit "0" as well as a failed read, since the field starts at 0; either
    // becomes 60 seconds.
    if (m_WaitSecondesBadgeForceRefus == 0)
        m_WaitSecondesBadgeForceRefus = 60;
    m_ArrondiVraiRemisePrincipe = ReadFlag("General", "ArrondiVraiRemisePrincipe", "0");
    m_ArrondiVrai = ReadFlag("General", "ArrondiVrai", "0");
    m_ActiverVisu_EtatCourrier = ReadFlag("Options", "ActiverVisu_EtatCourrier", "0");
    m_affichePresencePrevue = ReadFlag("Options", "affichePresencePrevue", "0");
    m_CheckMaxId = ReadFlag("Options", "CheckMaxId", "0");
    m_debugLog = ReadFlag("Options", "debugLog", "0");
    m_LogPassages = ReadFlag("Options", "LogPassages", "0");
    m_logPath = ReadText("Options", "logPath", "");
    // The cast keeps the low 8 bits, so 300 becomes 44 and -1 becomes 255.
    ReadIgnoringErrors([&] { m_logLevel = static_cast<uint8_t>(ReadNumber("Options", "logLevel", "0")); });
    m_LogInDatabase = ReadFlag("Options", "LogInDatabase", "0");
    m_NoShowImageAcces = ReadFlag("Options", "NoShowImageAcces", "0");
    m_ConsultationSeule = ReadFlag("Options", "ConsultationSeule", "0");
    m_BadgeCartePuce = ReadFlag("CartePuce", "BadgeCartePuce", "0");
    m_BadgeCartePucePrioritaire = ReadFlag("CartePuce", "BadgeCartePucePrioritaire", "0");
    // Set before the read so a failing conversion leaves 3000 rather than 0.
    m_BadgeCartePuceDelaiMemeBadge_ms = 3000;
    ReadIgnoringErrors([&] {
        m_BadgeCartePuceDelaiMemeBadge_ms =
            ReadNumber("CartePuce", "BadgeCartePuceDelaiMemeBadge_ms", "3000");
    });
    m_Scanning_EssaiBadge = ReadFlag("Scanning", "Scanning_EssaiBadge", "0");
    m_MultiScanning = ReadFlag("Scanning", "MultiScanning", "0");
    m_BadgeMalLuAfficher = ReadFlag("Scanning", "BadgeMalLuAfficher", "0");
    m_PDAOutFileName =
        ReadText("ExportPDA", "PDAOutFileName", "\\Program Files\\MirvanePocket\\MirvanePocket.out");
    m_ExportationFiches = ReadFlag("Options", "ExportationFiches", "0");
    m_ImportationFiches = ReadFlag("Options", "ImportationFiches", "0");
    m_FilenameExportFiches = ReadText("Options", "FilenameExportFiches", "a:\\ExportFiches.txt");
    m_ExportBellagro = ReadFlag("Options", "ExportBellagro", "0");
    m_ImportBellagro = ReadFlag("Options", "ImportBellagro", "0");
    ReadIgnoringErrors([&] { m_EtabExporterBellagro = ReadNumber("Options", "EtabExporterBellagro", "0"); });
    // The machine-wide registry value, or DefaultServerFolder when it is missing, only serves as
    // the default when the file has no ServerExePath.
    const AnsiString serverFolder = ReadRegistryString(RegistryRoot::LocalMachine, kInterBaseKey,
                                                       "ServerDirectory", DefaultServerFolder());
    m_ServerExePath = ReadText("General", "ServerExePath", serverFolder);
    ReadIgnoringErrors([&] {
        m_IDImprimantePassageRegularise = ReadNumber("Options", "IDImprimantePassageRegularise", "0");
    });
    ReadIgnoringErrors(
        [&] { m_PassageReguleForfaitAdmission = ReadFlag("Options", "PassageReguleForfaitAdmission", "0"); });
    ReadIgnoringErrors([&] { m_BoutonsAccesRapide = ReadFlag("Affichage", "BoutonsAccesRapide", "0"); });
    ReadIgnoringErrors([&] { m_NoSkinOnMainForm = ReadFlag("Affichage", "NoSkinOnMainForm", "0"); });
    ReadIgnoringErrors([&] { m_SaveEtatsValue = ReadFlag("Etats", "SaveEtatsValue", "0"); });
    ReadIgnoringErrors([&] { m_SaveCourrier = ReadFlag("Etats", "SaveCourrier", "0"); });
    ReadIgnoringErrors(
        [&] { m_CheckDoublonImportPassage = ReadFlag("Options", "CheckDoublonImportPassage", "0"); });
    ReadIgnoringErrors([&] { m_logResa = ReadFlag("log", "logResa", "0"); });
    ReadIgnoringErrors(
        [&] { m_AutoValideResaClavier = ReadFlag("Reservation", "AutoValideResaClavier", "0"); });
    ReadIgnoringErrors(
        [&] { m_SearchIndivOnPassBadge = ReadFlag("Options", "SearchIndivOnPassBadge", "1"); });
    ReadIgnoringErrors(
        [&] { m_RemboursementAutoDisplayMode = ReadFlag("Affichage", "RemboursementAutoDisplayMode", "0"); });
    ReadIgnoringErrors([&] {
        m_TraiterBoursesDeductibleSeparemment =
            ReadFlag("Affichage", "TraiterBoursesDeductibleSeparemment", "0");
    });
    m_ForeignBaseConnection = ReadText("foreignBase", "connection", "");
}

// Writes the fields as they are now, not the file's content; keys outside this list, such as
// BaseName or ConsultationSeule, are never rewritten here. An error stops the loop, leaving later
// keys unwritten.
void TMirvaneIni::SaveSettings()
{
    SaveRegistry();

    struct SavedKey
    {
        const char* section;
        const char* key;
        AnsiString value;
    };
    // The count in the type must equal the entries listed; a larger count would add trailing
    // entries with null section and key names.
    const std::array<SavedKey, 26> savedKeys{{
        {"General", "debug", FlagText(m_debug)},
        {"Debug", "DebugScriptPath", m_DebugScriptPath},
        {"Debug", "DebugEtatPath", m_DebugEtatPath},
        {"Backup", "Disque dur", m_BackupPath},
        {"General", "SauvegardeSimple", FlagText(m_SauvegardeSimple)},
        {"General", "ArrondiVraiRemisePrincipe", FlagText(m_ArrondiVraiRemisePrincipe)},
        {"General", "ArrondiVrai", FlagText(m_ArrondiVrai)},
        {"Options", "ActiverVisu_EtatCourrier", FlagText(m_ActiverVisu_EtatCourrier)},
        {"Options", "affichePresencePrevue", FlagText(m_affichePresencePrevue)},
        {"Options", "CheckMaxId", FlagText(m_CheckMaxId)},
        {"Options", "debugLog", FlagText(m_debugLog)},
        {"Options", "NoShowImageAcces", FlagText(m_NoShowImageAcces)},
        {"CartePuce", "BadgeCartePuce", FlagText(m_BadgeCartePuce)},
        {"CartePuce", "BadgeCartePucePrioritaire", FlagText(m_BadgeCartePucePrioritaire)},
        {"CartePuce", "BadgeCartePuceDelaiMemeBadge_ms", std::to_string(m_BadgeCartePuceDelaiMemeBadge_ms)},
        {"Scanning", "Scanning_EssaiBadge", FlagText(m_Scanning_EssaiBadge)},
        {"ExportPDA", "PDAOutFileName", m_PDAOutFileName},
        {"Options", "ExportationFiches", FlagText(m_ExportationFiches)},
        {"Options", "ImportationFiches", FlagText(m_ImportationFiches)},
        {"Options", "FilenameExportFiches", m_FilenameExportFiches},
        {"General", "ServerExePath", m_ServerExePath},
        {"Options", "EtabExporterBellagro", std::to_string(m_EtabExporterBellagro)},
        {"Etats", "SaveEtatsValue", FlagText(m_SaveEtatsValue)},
        {"Etats", "SaveCourrier", FlagText(m_SaveCourrier)},
        // Lower case on purpose: section names match without regard to case,
        // so this lands in the "Affichage" section read at load time.
        {"affichage", "NoSkinOnMainForm", FlagText(m_NoSkinOnMainForm)},
        {"Options", "SearchIndivOnPassBadge", FlagText(m_SearchIndivOnPassBadge)},
    }};
    // Empty folder: returns the name fixed at construction, or resolves it now if the constructor
    // stopped before resolving.
    const AnsiString file = ResolveIniFileName(AnsiString());
    for (const SavedKey& saved : savedKeys)
        ProfileWriteString(file, saved.section, saved.key, saved.value);
}

void TMirvaneIni::SetConsultationSeule(bool value)
{
    // Field first, so it holds the new value even when the write throws.
    m_ConsultationSeule = value;
    WriteIniValue("Options", "ConsultationSeule", FlagText(value));
}

void TMirvaneIni::WriteIniValue(const AnsiString& section, const AnsiString& key, const AnsiString& value)
{
    // Uses the stored name as is, without resolving it first.
    ProfileWriteString(m_IniFileName, section, key, value);
}

void TMirvaneIni::SetDBConnect(const AnsiString& value)
{
    // DBConnect itself is always kept; only the derived BaseServer is conditional.
    m_DBConnect = value;
    if (!m_BaseServer.empty())
        return;
    // A colon at the second place follows a drive letter and names no server.
    const size_t colon = value.find(':');
    // For example "srv:/db/a.gdb" gives BaseServer "srv", while "C:\\db\\a.gdb" (colon at index 1)
    // and ":x" (index 0) leave it empty.
    if (colon != AnsiString::npos && colon >= 2)
        m_BaseServer = value.substr(0, colon);
}

AnsiString TMirvaneIni::ConnectString() const
{
    if (!m_DBConnect.empty())
        return m_DBConnect;
    if (m_BaseServer.empty())
        return m_BaseName;
    // For example server "srv" and name "/db/a.gdb" give "srv:/db/a.gdb".
    return m_BaseServer + ":" + m_BaseName;
}

AnsiString TMirvaneIni::DatabaseForFile(const AnsiString& fileName) const
{
    const AnsiString connect = ConnectString();
    // A drive-letter string such as "C:\\db\\a.gdb" means a local database, so the file name is
    // returned bare.
    if (connect.size() >= 2 && connect[1] == ':')
        return fileName;
    const size_t colon = connect.find(':');
    if (colon == AnsiString::npos)
        return fileName;
    // Keeps the server part with its colon: "srv:/db/a.gdb" and "b.gdb" give "srv:b.gdb".
    return connect.substr(0, colon + 1) + fileName;
}

AnsiString TMirvaneIni::DatabaseFolder() const
{
    const size_t last = m_BaseName.find_last_of("\\/:");
    if (last == AnsiString::npos)
        return AnsiString();
    // For example "/opt/Mirvane/database/data.gdb" gives "/opt/Mirvane/database/", and a bare
    // "data.gdb" gives an empty string.
    return m_BaseName.substr(0, last + 1);
}

AnsiString TMirvaneIni::DefaultDebugScriptPath() const
{
    // Depends on m_Sourcepath, so during LoadSettings it is only meaningful after Sourcepath has
    // been read.
    return JoinPathName(m_Sourcepath, "Scripts");
}

AnsiString TMirvaneIni::DefaultDebugEtatPath() const
{
    return JoinPathName(m_Sourcepath, "Etats");
}
