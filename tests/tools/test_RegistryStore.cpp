// Tests of the registry store: typed values written and read back, the file
// as regedit writes it, files written by hand, key creation and stores that
// cannot be written.
#include "support/TestFiles.h"
#include "tools/Errors.h"
#include "tools/FileWrite.h"
#include "tools/FonctionsUtiles.h"
#include "tools/LetterCase.h"
#include "tools/RegistryStore.h"
#include "tools/TextLines.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

namespace {

// Points an environment variable elsewhere for its lifetime.
class ScopedEnv
{
public:
    // Keeps the earlier value, if any, so the destructor can tell an unset variable from one set
    // to an empty text; the new value overwrites, and an empty value is set, not removed.
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    // Restores the earlier value, or removes the variable when it had none.
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // literal.
    const char* m_name;
    std::optional<std::string> m_old;
};

// Passes only when the action throws EMirvaneError with exactly this message; returning normally
// is a failure, and any other exception leaves the test.
void ExpectError(const std::function<void()>& action, const AnsiString& message)
{
    try {
        action();
        ADD_FAILURE() << "no error, expected " << AnsiToUtf8(message);
    } catch (const EMirvaneError& e) {
        EXPECT_EQ(e.Message(), message);
    }
}

AnsiString WrongType(const char* name)
{
    return Ansi("Type de données incorrect pour '") + name + "'";
}

AnsiString SetFailure(const char* name)
{
    return Ansi("Echec à la définition des données pour '") + name + "'";
}

class RegistryStoreTest : public ::testing::Test
{
protected:
    // Both root files are removed before and after each test, so no test sees a store left by
    // another; their paths come from RegistryFilePath, which reads the environment.
    void SetUp() override
    {
        for (RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine})
            QFile::remove(AnsiToQString(RegistryFilePath(root)));
    }
    void TearDown() override { SetUp(); }
    AnsiString UserFile() const { return RegistryFilePath(RegistryRoot::CurrentUser); }
};

} // namespace

// The user file lies under XDG_CONFIG_HOME, or under HOME/.config when that variable is empty; the
// machine file is MIRVANE_MACHINE_REGISTRY, or a fixed path under /etc when it is empty.
TEST_F(RegistryStoreTest, FilesOfTheRoots)
{
    EXPECT_EQ(RegistryFilePath(RegistryRoot::CurrentUser),
              std::string(std::getenv("XDG_CONFIG_HOME")) + "/Mirvane/HKEY_CURRENT_USER.reg");
    EXPECT_EQ(RegistryFilePath(RegistryRoot::LocalMachine), std::getenv("MIRVANE_MACHINE_REGISTRY"));
    {
        ScopedEnv noConfig("XDG_CONFIG_HOME", "");
        ScopedEnv home("HOME", "/home/eleve");
        EXPECT_EQ(RegistryFilePath(RegistryRoot::CurrentUser),
                  "/home/eleve/.config/Mirvane/HKEY_CURRENT_USER.reg");
    }
    ScopedEnv noMachine("MIRVANE_MACHINE_REGISTRY", "");
    EXPECT_EQ(RegistryFilePath(RegistryRoot::LocalMachine), "/etc/Mirvane/HKEY_LOCAL_MACHINE.reg");
}

// Writing creates each parent key with its own header, escapes backslashes and quotes in strings,
// and writes integers as eight hex digits, -1 as ffffffff. A second write to a name differing only
// in case replaces the line in place and takes the new spelling.
TEST_F(RegistryStoreTest, TypedValuesRoundTripInTheFormatOfRegedit)
{
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\software\\Mirvane", true));
        registry.WriteString("InstallPath", "D:\\Apps\\Mirvane\\");
        registry.WriteInteger("VieScolaire", 2);
        registry.WriteString("Cite", Ansi("dit \"élève\""));
        registry.WriteInteger("Negatif", -1);
        registry.WriteInteger("vieScolaire", 1); // same value, other case: replaced in place
    }
    // REGEDIT4 first, CR LF breaks, and a blank line closing each key.
    EXPECT_EQ(ReadTestFile(UserFile()), Ansi("REGEDIT4\r\n"
                                             "\r\n"
                                             "[HKEY_CURRENT_USER\\software]\r\n"
                                             "\r\n"
                                             "[HKEY_CURRENT_USER\\software\\Mirvane]\r\n"
                                             "\"InstallPath\"=\"D:\\\\Apps\\\\Mirvane\\\\\"\r\n"
                                             "\"vieScolaire\"=dword:00000001\r\n"
                                             "\"Cite\"=\"dit \\\"élève\\\"\"\r\n"
                                             "\"Negatif\"=dword:ffffffff\r\n"
                                             "\r\n"));
    TRegistry registry;
    // Paths and value names match without case and with or without a leading backslash.
    ASSERT_TRUE(registry.OpenKeyReadOnly("SOFTWARE\\MIRVANE"));
    EXPECT_EQ(registry.ReadString("installpath"), "D:\\Apps\\Mirvane\\");
    EXPECT_EQ(registry.ReadInteger("VIESCOLAIRE"), 1);
    EXPECT_EQ(registry.ReadString("Cite"), Ansi("dit \"élève\""));
    EXPECT_EQ(registry.ReadInteger("Negatif"), -1);
    EXPECT_TRUE(registry.ValueExists("CITE"));
    EXPECT_FALSE(registry.ValueExists("Absente"));
    // A missing value reads as an empty text without an error.
    EXPECT_EQ(registry.ReadString("Absente"), "");
}

// Texts holding every byte from 1 to 255 and line breaks that look like key and value lines must
// come back as written; a NUL ends the text.
TEST_F(RegistryStoreTest, TextsWithLineBreaksAndAllBytesSurvive)
{
    AnsiString every;
    // Starts at 1 because a NUL ends a text, as the 'Nul' value shows.
    for (int c = 1; c < 256; ++c)
        every += static_cast<char>(c);
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("software\\Mirvane", true));
    registry.WriteString("Tout", every);
    registry.WriteString("Lignes", "a\r\n[HKEY_CURRENT_USER\\x]\r\n\"b\"=\"c\"");
    registry.WriteString("Nul", AnsiString("avant\0apres", 11));
    TRegistry reader;
    ASSERT_TRUE(reader.OpenKeyReadOnly("software\\Mirvane"));
    EXPECT_EQ(reader.ReadString("Tout"), every);
    EXPECT_EQ(reader.ReadString("Lignes"), "a\r\n[HKEY_CURRENT_USER\\x]\r\n\"b\"=\"c\"");
    EXPECT_EQ(reader.ReadString("Nul"), "avant");
    // Neither the value 'b' nor, below, the key 'x' came out of the text's lines.
    EXPECT_FALSE(reader.ValueExists("b"));
    // Such texts go out as hex lines of at most 80 characters, each but the
    // last ending with ",\" and the next one starting with two blanks.
    const TextLines lines = SplitTextLines(ReadTestFile(UserFile()));
    int continued = 0;
    for (size_t i = 0; i < lines.lines.size(); ++i) {
        const AnsiString& line = lines.lines[i].text;
        EXPECT_LE(line.size(), 80u) << line;
        if (!line.empty() && line.back() == '\\') {
            ++continued;
            EXPECT_EQ(line.substr(line.size() - 2), ",\\");
            // at() rather than [] makes a continuation on the last line throw instead of reading
            // past the end.
            EXPECT_EQ(lines.lines.at(i + 1).text.substr(0, 2), "  ");
        }
    }
    EXPECT_GT(continued, 0);
    EXPECT_FALSE(reader.OpenKeyReadOnly("x"));
}

// Besides plain strings and dwords, the reader takes '@' as the value with the empty name, hex(2)
// and hex(1) texts with their trailing NUL dropped and continued lines joined, and hex(4) as a
// little-endian integer: 2a,00,00,00 is 42.
TEST_F(RegistryStoreTest, ReadsAFileWrittenByRegedit)
{
    WriteTestFile(UserFile(), "REGEDIT4\r\n"
                              "\r\n"
                              "[HKEY_CURRENT_USER\\Software\\Mirvane]\r\n"
                              "@=\"defaut\"\r\n"
                              "\"Chemin\"=hex(2):25,53,79,73,74,65,6d,52,6f,6f,74,25,5c,\\\r\n"
                              "  62,69,6e,00\r\n"
                              "\"Nombre\"=dword:0000000a\r\n"
                              "\"Petit\"=hex(4):2a,00,00,00\r\n"
                              "\"Binaire\"=hex:01,02,03\r\n"
                              "\"Multi\"=hex(7):61,00,00\r\n"
                              "\"Texte\"=\"a \\\"b\\\" c:\\\\d\"\r\n"
                              "\"TexteHex\"=hex(1):78,79,00\r\n"
                              "\"Abime\"=dword:xyz\r\n"
                              "\r\n");
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\mirvane", false));
    EXPECT_EQ(registry.ReadString(""), "defaut");
    EXPECT_EQ(registry.ReadString("chemin"), "%SystemRoot%\\bin");
    EXPECT_EQ(registry.ReadInteger("Nombre"), 10);
    EXPECT_EQ(registry.ReadInteger("Petit"), 42);
    EXPECT_EQ(registry.ReadString("Texte"), "a \"b\" c:\\d");
    EXPECT_EQ(registry.ReadString("TexteHex"), "xy");
    struct Case
    {
        const char* name;
        bool asText;
    };
    // A dword, binary, multi-string or malformed dword read as text, and a string, expandable
    // string, binary or missing value read as an integer, all raise the wrong-type message.
    for (const Case& c :
         {Case{"Nombre", true}, Case{"Binaire", true}, Case{"Multi", true}, Case{"Abime", true},
          Case{"Texte", false}, Case{"Chemin", false}, Case{"Binaire", false}, Case{"Absente", false}}) {
        SCOPED_TRACE(c.name);
        if (c.asText)
            ExpectError([&] { registry.ReadString(c.name); }, WrongType(c.name));
        else
            ExpectError([&] { registry.ReadInteger(c.name); }, WrongType(c.name));
    }
}

// Changing a value rewrites only its line, here from hex to dword, and a new value goes after the
// last value of its key; continued lines, unknown types, comments, LF breaks, other roots and the
// missing final break are kept.
TEST_F(RegistryStoreTest, RewriteKeepsEverythingItDoesNotChange)
{
    const std::string before = "REGEDIT4\n"
                               "\n"
                               "[HKEY_CURRENT_USER\\Software\\Autre]\n"
                               "\"Binaire\"=hex:01,02,\\\n"
                               "  03\n"
                               "\"Inconnu\"=hex(b):00,00,00,00,00,00,00,00\n"
                               "; une note\n"
                               "\n"
                               "[HKEY_CURRENT_USER\\Software\\Mirvane]\n"
                               "\"InstallPath\"=\"C:\\\\Mirvane\"\n"
                               "\"VieScolaire\"=hex:05\n"
                               "\n"
                               "[HKEY_LOCAL_MACHINE\\Ailleurs]\n"
                               "\"x\"=\"y\"";
    WriteTestFile(UserFile(), before);
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\Mirvane", false));
    ExpectError([&] { registry.ReadInteger("VieScolaire"); }, WrongType("VieScolaire"));
    registry.WriteInteger("VieScolaire", 0);
    registry.WriteString("Nouvelle", "v");
    std::string after = before;
    // 21 is the length of the replaced line with its LF: 13 for the quoted name, 1 for '=', 6 for
    // 'hex:05', 1 for the break.
    after.replace(after.find("\"VieScolaire\"=hex:05\n"), 21,
                  "\"VieScolaire\"=dword:00000000\n\"Nouvelle\"=\"v\"\n");
    EXPECT_EQ(ReadTestFile(UserFile()), after);
    // A key that ends the file without a line break and a blank line.
    ASSERT_TRUE(registry.OpenKey("Software\\Neuve", true));
    // The new key is appended after a break that ends the last line, a blank line, then its header
    // and a blank line.
    EXPECT_EQ(ReadTestFile(UserFile()), after + "\n\n[HKEY_CURRENT_USER\\Software\\Neuve]\n\n");
    // A key under HKEY_LOCAL_MACHINE in the user file is not a key of the user root.
    EXPECT_FALSE(registry.OpenKey("Ailleurs", false));
}

// The last value ends with ',\' but no following line; the writes first add a blank line so the
// new values are not taken as its continuation.
TEST_F(RegistryStoreTest, ValueCutOffByTheEndOfTheFileDoesNotSwallowNewLines)
{
    WriteTestFile(UserFile(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Mirvane]\n\"Coupe\"=hex:01,\\\n");
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Mirvane", false));
    registry.WriteString("Apres", "x");
    registry.WriteInteger("Encore", 1);
    EXPECT_EQ(registry.ReadString("Apres"), "x");
    EXPECT_EQ(registry.ReadInteger("Encore"), 1);
    EXPECT_EQ(ReadTestFile(UserFile()), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Mirvane]\n\"Coupe\"=hex:01,\\\n\n"
                                        "\"Apres\"=\"x\"\n\"Encore\"=dword:00000001\n");
}

// Without an open key, writes fail, ReadString gives an empty text and ReadInteger raises the
// wrong-type message; opening without leave to create neither opens the key nor creates the file.
TEST_F(RegistryStoreTest, OpeningAndCreatingKeys)
{
    TRegistry registry;
    // A missing key is neither opened nor created without leave.
    EXPECT_FALSE(registry.OpenKey("software\\Mirvane", false));
    EXPECT_FALSE(registry.OpenKeyReadOnly("software\\Mirvane"));
    EXPECT_FALSE(QFile::exists(AnsiToQString(UserFile())));
    ExpectError([&] { registry.WriteString("InstallPath", "x"); }, SetFailure("InstallPath"));
    EXPECT_EQ(registry.ReadString("InstallPath"), "");
    ExpectError([&] { registry.ReadInteger("VieScolaire"); }, WrongType("VieScolaire"));

    // A trailing backslash is accepted; CloseKey leaves no key open, so the next write fails.
    ASSERT_TRUE(registry.OpenKey("\\software\\Mirvane\\", true));
    registry.CloseKey();
    ExpectError([&] { registry.WriteInteger("VieScolaire", 0); }, SetFailure("VieScolaire"));
    // The parent exists with its child; paths match without case.
    EXPECT_TRUE(registry.OpenKey("SOFTWARE", false));
    EXPECT_TRUE(registry.OpenKey("Software\\MIRVANE", false));
    // A prefix of a key name does not open that key.
    EXPECT_FALSE(registry.OpenKey("Software\\Mirv", false));
    // Names that a key line or a value line cannot hold are refused.
    const std::string before = ReadTestFile(UserFile());
    // A line break, an empty path part and a NUL are refused even with leave to create.
    for (const AnsiString& path :
         {AnsiString("software\\a\r\n[x]"), AnsiString("software\\\\vide"), AnsiString("a\0b", 3)}) {
        EXPECT_FALSE(registry.OpenKey(path, true));
    }
    ASSERT_TRUE(registry.OpenKey("software\\Mirvane", false));
    ExpectError([&] { registry.WriteString("a\r\n\"b\"", "x"); }, SetFailure("a\r\n\"b\""));
    // The refused key paths and value name left the file unchanged.
    EXPECT_EQ(ReadTestFile(UserFile()), before);
    // A key opened for reading only is not written.
    ASSERT_TRUE(registry.OpenKeyReadOnly("software\\mirvane"));
    ExpectError([&] { registry.WriteString("InstallPath", "x"); }, SetFailure("InstallPath"));
}

// XDG_CONFIG_HOME names a regular file, so the store's folder cannot exist: opening fails with or
// without leave to create, ReadRegistryString gives its default, and the file is not touched.
TEST_F(RegistryStoreTest, AStoreThatCannotBeWritten)
{
    QTemporaryDir dir;
    const AnsiString notAFolder = QStringToAnsi(dir.filePath("fichier"));
    WriteTestFile(notAFolder, "ceci n'est pas un dossier");
    ScopedEnv config("XDG_CONFIG_HOME", notAFolder);
    TRegistry registry;
    EXPECT_FALSE(registry.OpenKey("\\software\\Mirvane", true));
    EXPECT_FALSE(registry.OpenKey("\\software\\Mirvane", false));
    ExpectError([&] { registry.WriteString("InstallPath", "x"); }, SetFailure("InstallPath"));
    EXPECT_EQ(
        ReadRegistryString(RegistryRoot::CurrentUser, "software\\Mirvane", "InstallPath", "C:\\Mirvane"),
        "C:\\Mirvane");
    EXPECT_EQ(ReadTestFile(notAFolder), "ceci n'est pas un dossier");
}

TEST_F(RegistryStoreTest, AnImmutableStoreIsNotOpenedWithFullAccess)
{
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("software\\Mirvane", true));
        registry.WriteString("InstallPath", "/opt/Mirvane");
    }
    const std::string before = ReadTestFile(UserFile());
    // chattr +i stops writes even for root, as permission bits stop other users.
    if (std::system(("chattr +i '" + UserFile() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "chattr +i is not available here";
    // With the store immutable, a full-access open fails, the read-only open still reads the
    // value, and ReadRegistryString gives its default.
    TRegistry registry;
    EXPECT_FALSE(registry.OpenKey("software\\Mirvane", false));
    EXPECT_TRUE(registry.OpenKeyReadOnly("software\\Mirvane"));
    EXPECT_EQ(registry.ReadString("InstallPath"), "/opt/Mirvane");
    ExpectError([&] { registry.WriteString("InstallPath", "x"); }, SetFailure("InstallPath"));
    EXPECT_EQ(ReadRegistryString(RegistryRoot::CurrentUser, "software\\Mirvane", "InstallPath", "defaut"),
              "defaut");
    // The attribute is cleared before the last check and before TearDown removes the file.
    std::system(("chattr -i '" + UserFile() + "'").c_str());
    EXPECT_EQ(ReadTestFile(UserFile()), before);
}

// The machine root writes to its own file with HKEY_LOCAL_MACHINE headers, and a default
// TRegistry, on the user root, does not see the key.
TEST_F(RegistryStoreTest, TheMachineRootIsItsOwnFile)
{
    TRegistry machine(RegistryRoot::LocalMachine);
    ASSERT_TRUE(machine.OpenKey("SOFTWARE\\Borland\\InterBase\\CurrentVersion", true));
    machine.WriteString("ServerDirectory", "/opt/firebird");
    EXPECT_FALSE(TRegistry().OpenKey("SOFTWARE\\Borland", false));
    EXPECT_NE(ReadTestFile(RegistryFilePath(RegistryRoot::LocalMachine))
                  .find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Borland\\InterBase\\CurrentVersion]"),
              std::string::npos);
}
