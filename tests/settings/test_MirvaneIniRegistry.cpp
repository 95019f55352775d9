// Tests of TMirvaneIni's registry side: the install folder and "VieScolaire"
// in the per-user store, their messages, their save, SetVieScolaire, and the
// database server's folder from the machine store. Real store files in the
// test home, real settings files in a temporary folder.
#include "SettingsTestSupport.h"

#include "tools/Errors.h"
#include "tools/ProfileFile.h"

#include <QDir>

#include <memory>

namespace {

// Key of the machine store that holds the database server's folder; it is used only at the end of
// the server-folder test, to check that the value is still there after a save.
const char* const kInterBaseKey = "SOFTWARE\\Borland\\InterBase\\CurrentVersion";

// Fixture for the registry side. Each test starts from SettingsTest's setup plus an empty settings
// file at IniPath(), so construction finds a file and fills it with defaults. This fixture sets no
// install folder, so the component falls back to the default one unless a test writes InstallPath
// into the store.
class MirvaneIniRegistryTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The content is empty, so the settings-file side only adds defaults; these tests look at
        // the store and the messages.
        WriteTestFile(IniPath(), "");
    }

    // A component whose settings file is found in the test folder.
    std::unique_ptr<TMirvaneIni> Load() { return std::make_unique<TMirvaneIni>(nullptr, Folder()); }

    // Opens the suite's key in the per-user store and creates it if it is missing (second argument
    // true). Each call builds a new TRegistry, so every SuiteKey()->Read... reads the current
    // state of the store file. A failed open is recorded by EXPECT_TRUE, but the object is still
    // returned.
    static std::unique_ptr<TRegistry> SuiteKey()
    {
        auto registry = std::make_unique<TRegistry>(RegistryRoot::CurrentUser);
        EXPECT_TRUE(registry->OpenKey(RegistryKeyPath(), true));
        return registry;
    }

    // Writes a whole store file in the text export format: the header, a blank line, then the
    // given lines. The parent folder is created first so that the write has a place to go. This
    // replaces whatever the store held before, which lets each table case start clean.
    static void WriteRegFile(RegistryRoot root, const std::string& lines)
    {
        const AnsiString path = RegistryFilePath(root);
        QDir().mkpath(QFileInfo(QString::fromLocal8Bit(path)).absolutePath());
        WriteTestFile(path, "REGEDIT4\r\n\r\n" + lines);
    }
};

// With no key in the store, construction uses the default install folder and creates the key with
// only VieScolaire=0. InstallPath is not written until the component is destroyed and saves.
TEST_F(MirvaneIniRegistryTest, FirstRunCreatesTheKeyWithVieScolaireOnly)
{
    auto settings = Load();
    EXPECT_EQ(settings->InstallPath(), "/opt/Mirvane");
    EXPECT_FALSE(settings->VieScolaire());
    EXPECT_TRUE(m_messages.empty());
    {
        TRegistry registry(RegistryRoot::CurrentUser);
        ASSERT_TRUE(registry.OpenKeyReadOnly(RegistryKeyPath()));
        EXPECT_EQ(registry.ReadInteger("VieScolaire"), 0);
        EXPECT_FALSE(registry.ValueExists("InstallPath"));
    }
    settings.reset(); // the first save writes the install folder
    TRegistry registry(RegistryRoot::CurrentUser);
    ASSERT_TRUE(registry.OpenKeyReadOnly(RegistryKeyPath()));
    EXPECT_EQ(registry.ReadString("InstallPath"), "/opt/Mirvane");
    EXPECT_EQ(registry.ReadInteger("VieScolaire"), 0);
}

// A trailing separator in the stored folder is kept as it is. The file name gets no second
// separator: Folder()+"/" gives Folder()+"/Mirvane.ini".
TEST_F(MirvaneIniRegistryTest, InstallPathWithTrailingSlashIsUsedUnchanged)
{
    SetInstallPath(Folder() + "/");
    TMirvaneIni settings;
    EXPECT_EQ(settings.InstallPath(), Folder() + "/");
    EXPECT_EQ(settings.IniFileName(), Folder() + "/Mirvane.ini");
}

// The value has the expandable-text type. The component returns it as stored, with no variable
// substituted and no message.
TEST_F(MirvaneIniRegistryTest, ExpandableInstallPathIsNotExpanded)
{
    // "%TMP%\x" as an expandable text.
    WriteRegFile(RegistryRoot::CurrentUser, "[HKEY_CURRENT_USER\\software\\Mirvane]\r\n"
                                            "\"InstallPath\"=hex(2):25,54,4d,50,25,5c,78,00\r\n");
    auto settings = Load();
    EXPECT_EQ(settings->InstallPath(), "%TMP%\\x");
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(MirvaneIniRegistryTest, VieScolaireIsReadAsAnIntegerAndSavedAsOneOrZero)
{
    // Each row gives the stored value line, the flag read, the integer in the store after
    // construction and the integer after the save. Any nonzero integer reads true and is saved as
    // 1, so 2 becomes 1. A text-typed value reads false and is rewritten as 0 during construction.
    // A missing value is created as 0.
    const struct
    {
        const char* stored; // value line, nullptr: missing
        bool expected;
        int32_t afterLoad; // what the store holds after construction
        int32_t afterSave;
    } cases[] = {
        {"\"VieScolaire\"=dword:00000002", true, 2, 1},
        {"\"VieScolaire\"=dword:00000001", true, 1, 1},
        {"\"VieScolaire\"=dword:00000000", false, 0, 0},
        {"\"VieScolaire\"=\"1\"", false, 0, 0}, // another type: rewritten as 0
        {nullptr, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        // The whole store file is rewritten on each pass, so one case's value cannot leak into the
        // next.
        WriteRegFile(RegistryRoot::CurrentUser, std::string("[HKEY_CURRENT_USER\\software\\Mirvane]\r\n") +
                                                    (c.stored ? c.stored : "") + "\r\n");
        auto settings = Load();
        EXPECT_EQ(settings->VieScolaire(), c.expected);
        EXPECT_EQ(SuiteKey()->ReadInteger("VieScolaire"), c.afterLoad);
        // Destroying the component runs the save, which is what afterSave checks.
        settings.reset();
        EXPECT_EQ(SuiteKey()->ReadInteger("VieScolaire"), c.afterSave);
        EXPECT_TRUE(m_messages.empty());
    }
}

// An integer where text is expected gives the default folder and exactly one message, which
// carries the store's own error text. VieScolaire is still read after that, and the save puts the
// folder back as text.
TEST_F(MirvaneIniRegistryTest, WrongTypedInstallPathIsReportedAndDefaulted)
{
    SuiteKey()->WriteInteger("InstallPath", 5);
    SuiteKey()->WriteInteger("VieScolaire", 1);
    auto settings = Load();
    EXPECT_EQ(settings->InstallPath(), "/opt/Mirvane");
    EXPECT_TRUE(settings->VieScolaire());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0],
              Ansi("Impossible de lire la valeur du chemin d'installation dans la base de registre\r"
                   "La valeur par défaut est fixée à /opt/Mirvane\r\r"
                   "(Erreur : Type de données incorrect pour 'InstallPath')"));
    settings.reset(); // the save puts a text back
    EXPECT_EQ(SuiteKey()->ReadString("InstallPath"), "/opt/Mirvane");
}

// If showing the read message throws, the component shows a second, shorter message and skips the
// rest of the store step, so VieScolaire stays false even though the store holds 1.
TEST_F(MirvaneIniRegistryTest, FailureToShowTheReadMessageEndsTheStepWithItsOwnMessage)
{
    SuiteKey()->WriteInteger("InstallPath", 5);
    SuiteKey()->WriteInteger("VieScolaire", 1);
    bool first = true;
    SetMessageHandler([&](const AnsiString& text) {
        m_messages.push_back(text);
        // std::exchange returns true only on the first call, so only the first message throws and
        // the second one is recorded normally.
        if (std::exchange(first, false))
            throw EMirvaneError("pas d'affichage");
    });
    auto settings = Load();
    EXPECT_EQ(settings->InstallPath(), "/opt/Mirvane");
    EXPECT_FALSE(settings->VieScolaire()); // the step ended before reading it
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[1],
              Ansi("Impossible d'acceder au chemin d'installation défini dans la base de registre.  "
                   "Le chemin sera le chemin par défaut /opt/Mirvane"));
}

// When a folder sits at the store file's path, construction falls back silently: defaults are used
// and no message is shown. The save reports the failed write as one message and still writes the
// settings file, which turns debug "yes" back into "0".
TEST_F(MirvaneIniRegistryTest, UnwritableStoreIsReportedBySaveWhichGoesOnWithTheFile)
{
    // A folder where the store's file should be: the key cannot be opened.
    const AnsiString store = RegistryFilePath(RegistryRoot::CurrentUser);
    QDir().mkpath(QString::fromLocal8Bit(store));
    auto settings = Load();
    EXPECT_EQ(settings->InstallPath(), "/opt/Mirvane");
    EXPECT_FALSE(settings->VieScolaire());
    EXPECT_TRUE(m_messages.empty());

    ProfileWriteString(IniPath(), "General", "debug", "yes");
    settings.reset();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0],
              Ansi("Impossible d'écrire la valeur du chemin d'installation dans la base de registre\r"
                   "(Erreur : Echec à la définition des données pour 'InstallPath')"));
    EXPECT_EQ(ProfileReadString(IniPath(), "General", "debug", ""), "0");
    // The folder is removed so it does not stay in the test home for later tests.
    RemovePath(store);
}

// Each SetVieScolaire call writes the store at once, with no save needed; the value is read back
// through a fresh key each time.
TEST_F(MirvaneIniRegistryTest, SetVieScolaireWritesTheStoreAtOnce)
{
    auto settings = Load();
    settings->SetVieScolaire(true);
    EXPECT_TRUE(settings->VieScolaire());
    EXPECT_EQ(SuiteKey()->ReadInteger("VieScolaire"), 1);
    settings->SetVieScolaire(false);
    EXPECT_EQ(SuiteKey()->ReadInteger("VieScolaire"), 0);

    // A store that cannot be written: the flag is still set, nothing is raised.
    const AnsiString store = RegistryFilePath(RegistryRoot::CurrentUser);
    // The store file written above is deleted so that a folder can take its path.
    RemovePath(store);
    QDir().mkpath(QString::fromLocal8Bit(store));
    EXPECT_NO_THROW(settings->SetVieScolaire(true));
    EXPECT_TRUE(settings->VieScolaire());
    RemovePath(store);
}

TEST_F(MirvaneIniRegistryTest, ServerFolderComesFromTheMachineStoreWhenTheFileHasNone)
{
    // Only a non-empty text value under exactly this key gives the folder. An empty text, an
    // integer, another key or no store at all give the built-in default. In every case the chosen
    // folder is also written into General/ServerExePath of the settings file.
    const struct
    {
        const char* machine; // lines of the machine store, nullptr: no store
        const char* expected;
    } cases[] = {
        {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Borland\\InterBase\\CurrentVersion]\r\n"
         "\"ServerDirectory\"=\"/usr/lib/firebird\"\r\n",
         "/usr/lib/firebird"},
        {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Borland\\InterBase\\CurrentVersion]\r\n"
         "\"ServerDirectory\"=\"\"\r\n",
         "C:\\Program Files\\Borland\\InterBase\\bin"},
        {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Borland\\InterBase\\CurrentVersion]\r\n"
         "\"ServerDirectory\"=dword:00000001\r\n",
         "C:\\Program Files\\Borland\\InterBase\\bin"},
        {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n\"ServerDirectory\"=\"/x\"\r\n",
         "C:\\Program Files\\Borland\\InterBase\\bin"},
        {nullptr, "C:\\Program Files\\Borland\\InterBase\\bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The previous case's machine store is removed, so the nullptr row really has no store.
        RemovePath(RegistryFilePath(RegistryRoot::LocalMachine));
        if (c.machine)
            WriteRegFile(RegistryRoot::LocalMachine, c.machine);
        // The settings file is emptied so that ServerExePath is missing and the machine store is
        // consulted.
        WriteTestFile(IniPath(), "");
        auto settings = Load();
        EXPECT_EQ(settings->ServerExePath(), c.expected);
        EXPECT_EQ(ProfileReadString(IniPath(), "General", "ServerExePath", ""), c.expected);
    }
    // A folder in the settings file wins, and the machine store is only read.
    WriteRegFile(RegistryRoot::LocalMachine,
                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Borland\\InterBase\\CurrentVersion]\r\n"
                 "\"ServerDirectory\"=\"/usr/lib/firebird\"\r\n");
    // A byte-for-byte copy of the machine store, compared after the save to show that the machine
    // store was never written.
    const std::string machine = ReadTestFile(RegistryFilePath(RegistryRoot::LocalMachine));
    WriteTestFile(IniPath(), "[General]\r\nServerExePath=/opt/fb\r\n");
    auto settings = Load();
    EXPECT_EQ(settings->ServerExePath(), "/opt/fb");
    settings.reset();
    EXPECT_EQ(ReadTestFile(RegistryFilePath(RegistryRoot::LocalMachine)), machine);
    EXPECT_EQ(ReadRegistryString(RegistryRoot::LocalMachine, kInterBaseKey, "ServerDirectory", ""),
              "/usr/lib/firebird");
}

TEST_F(MirvaneIniRegistryTest, FailedConstructionStillSavesTheInstallFolder)
{
    // This test uses the default install folder, so it is skipped where that folder exists, to
    // avoid writing into a real installation.
    if (QFileInfo::exists("/opt/Mirvane"))
        GTEST_SKIP() << "/opt/Mirvane exists on this machine; the test would write into it";
    RemovePath(IniPath());
    try {
        TMirvaneIni settings;
        FAIL() << "construction should fail";
    } catch (const EMirvaneError& e) {
        // The message names the file the component looked for in the default install folder.
        EXPECT_EQ(e.Message(), "le fichier /opt/Mirvane/Mirvane.ini n'existe pas");
    }
    // Even though construction threw, InstallPath reached the per-user store; the default folder
    // itself was not created.
    EXPECT_EQ(SuiteKey()->ReadString("InstallPath"), "/opt/Mirvane");
    EXPECT_FALSE(QFileInfo::exists("/opt/Mirvane"));
}

} // namespace
