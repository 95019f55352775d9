// Tests of the profile-file engine against files on disk: reads, key lists,
// writes that change one line and keep every other byte, and failed writes.
#include "support/TestFiles.h"
#include "tools/Errors.h"
#include "tools/ProfileFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Makes a file or folder immutable for its lifetime (chattr +i), which stops
// writes even for root, as a read-only file or folder stops other users.
class Immutable
{
public:
    // Runs chattr +i through the shell with the path in single quotes and its error output
    // discarded; m_ok is set only when the command exits with status 0, so a missing tool or a
    // refused attribute leaves Ok() false and the test can skip.
    explicit Immutable(const AnsiString& path) : m_path(path)
    {
        m_ok = std::system(("chattr +i '" + m_path + "' 2>/dev/null").c_str()) == 0;
    }
    // Clears the attribute only when it was set, so the temporary folder can be removed at the end
    // of the test.
    ~Immutable()
    {
        if (m_ok)
            std::system(("chattr -i '" + m_path + "'").c_str());
    }
    // Copies are deleted so that one object alone holds the attribute and clears it once.
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool Ok() const { return m_ok; }

private:
    AnsiString m_path;
    bool m_ok = false;
};

// Each test gets its own temporary folder, removed with the fixture; Path turns a name inside it
// into the AnsiString that the profile functions take.
class ProfileFileTest : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    AnsiString Path(const char* name) const { return QStringToAnsi(m_dir.filePath(name)); }

    // Expects ProfileWriteString to fail with the write message, leaving the file as it was.
    void ExpectWriteFails(const AnsiString& file, const AnsiString& section, const AnsiString& key,
                          const AnsiString& value)
    {
        // The bytes before the call are compared with those after it, so a failing write that
        // truncated or rewrote the file is caught as well.
        const std::string before = ReadTestFile(file);
        try {
            ProfileWriteString(file, section, key, value);
            ADD_FAILURE() << "no error for " << file;
        } catch (const EMirvaneError& e) {
            // The message is the fixed text followed by the path as it was passed in.
            EXPECT_EQ(e.Message(), Ansi("Impossible d'écrire dans ") + file);
        }
        EXPECT_EQ(ReadTestFile(file), before);
    }
};

} // namespace

// Names match without case and without surrounding blanks, and the first matching section and key
// win: a key before any section, or in a later section of the same name, is not found, and a long
// value is cut to kProfileValueMax bytes.
TEST_F(ProfileFileTest, Reads)
{
    const std::string longValue(3000, 'v');
    // CR LF breaks throughout except after the last line, and a second [General] section at the
    // end whose keys the reads must not see; accented names go through Ansi so the file and the
    // queries use the same encoding.
    const std::string content = Ansi("; commentaire\r\n"
                                     "avant=0\r\n"
                                     "[General]\r\n"
                                     "  BaseName   =   /data/base.gdb  \r\n"
                                     "Vide=\r\n"
                                     "SansEgal\r\n"
                                     ";Cache=1\r\n"
                                     "Guillemets=\"a b\"\r\n"
                                     "Apostrophes='c'\r\n"
                                     "Dépareillés=\"d'\r\n"
                                     "Seul=\"\r\n"
                                     "Double=premier\r\n"
                                     "double=second\r\n"
                                     "Egal=a=b\r\n"
                                     "[ Accentué ]\r\n"
                                     "Clé=valeur é\r\n"
                                     "Long=") +
                                longValue + "\r\n[General]\r\nAutre=2\r\nBaseName=seconde";
    const AnsiString ini = Path("lecture.ini");
    WriteTestFile(ini, content);
    struct Case
    {
        const char* section;
        const char* key;
        AnsiString expected;
    };
    // Quotes are removed only when the same quote opens and closes the value, so 'Dépareillés'
    // keeps its mismatched pair and 'Seul' its lone quote. 'Double' and 'double' are one key and
    // the first line wins; 'Egal' splits at the first '='.
    const Case cases[] = {
        {"General", "BaseName", "/data/base.gdb"},
        {"GENERAL", "basename", "/data/base.gdb"},
        {" general ", " BASENAME ", "/data/base.gdb"},
        {"General", "Vide", ""},
        {"General", "SansEgal", "defaut"},
        {"General", "Cache", "defaut"},
        {"General", ";Cache", "defaut"},
        {"General", "Guillemets", "a b"},
        {"General", "Apostrophes", "c"},
        {"General", "Dépareillés", "\"d'"},
        {"General", "Seul", "\""},
        {"General", "Double", "premier"},
        {"General", "Egal", "a=b"},
        {"General", "Autre", "defaut"},
        {"General", "avant", "defaut"},
        {"Accentué", "CLÉ", Ansi("valeur é")},
        {"ACCENTUÉ", "clé", Ansi("valeur é")},
        {"Accentué", "Long", longValue.substr(0, kProfileValueMax)},
        {"Absente", "BaseName", "defaut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ProfileReadString(ini, Ansi(c.section), Ansi(c.key), "defaut"), c.expected);
    }
    // A missing file and a folder in its place both give the default without an error.
    EXPECT_EQ(ProfileReadString(Path("absent.ini"), "General", "BaseName", "defaut"), "defaut");
    EXPECT_EQ(ProfileReadString(QStringToAnsi(m_dir.path()), "General", "BaseName", "defaut"), "defaut");
    // Reads leave the file byte for byte as written.
    EXPECT_EQ(ReadTestFile(ini), content);
}

// Only the first section named 'a' in any case counts; blank lines, comments and a line with an
// empty name are skipped, a name without '=' is still a key, and duplicates are listed in their
// own spelling.
TEST_F(ProfileFileTest, KeyNamesOfASection)
{
    const AnsiString ini = Path("cles.ini");
    WriteTestFile(ini, "[A]\nUn=1\n\n; note\nDeux\n=sans nom\nun=doublon\n[B]\nTrois=3\n[a]\nQuatre=4\n");
    EXPECT_EQ(ProfileKeyNames(ini, "a"), (std::vector<AnsiString>{"Un", "Deux", "un"}));
    EXPECT_TRUE(ProfileKeyExists(ini, "A", "DEUX"));
    // The queried name is trimmed too, so ' un ' finds 'Un'.
    EXPECT_TRUE(ProfileKeyExists(ini, "A", " un "));
    EXPECT_FALSE(ProfileKeyExists(ini, "A", "Trois"));
    EXPECT_FALSE(ProfileKeyExists(ini, "A", "Quatre"));
    EXPECT_FALSE(ProfileKeyExists(ini, "C", "Un"));
    EXPECT_FALSE(ProfileKeyExists(Path("absent.ini"), "A", "Un"));
    // A NUL ends the line's text: the name before it is listed and found.
    WriteTestFile(ini, std::string("[a]\n\xFFk\t\0b=1\nm=2\0x\n", 18));
    EXPECT_EQ(ProfileKeyNames(ini, "A"), (std::vector<AnsiString>{"\xFFk", "m"}));
    EXPECT_TRUE(ProfileKeyExists(ini, "A", "\xFFk\t"));
    EXPECT_EQ(ProfileReadString(ini, "A", "m", "d"), "2");
}

// 1638 names fill 16380 bytes and the closing NUL makes 16381; one name more would need 16391.
// ProfileKeyExists follows the same cut list, while ProfileReadString still reaches keys past the
// cut.
TEST_F(ProfileFileTest, KeyListStopsAtItsBuffer)
{
    // 2000 names of 9 characters: 10 bytes each with its NUL; the list and its
    // closing NUL hold 1638 of them.
    std::string content = "[S]\r\n";
    for (int i = 0; i < 2000; ++i)
        content += "K" + std::to_string(10000000 + i) + "=x\r\n";
    const AnsiString ini = Path("grand.ini");
    WriteTestFile(ini, content);
    const std::vector<AnsiString> names = ProfileKeyNames(ini, "S");
    ASSERT_EQ(names.size(), 1638u);
    EXPECT_EQ(names.back(), "K10001637");
    EXPECT_TRUE(ProfileKeyExists(ini, "S", "K10001637"));
    EXPECT_FALSE(ProfileKeyExists(ini, "S", "K10001638"));
    // The value itself is still read.
    EXPECT_EQ(ProfileReadString(ini, "S", "K10001999", "d"), "x");
}

// A found key's line becomes its own trimmed spelling, '=' and the new value; a missing key goes
// after the last non-blank line of its section, so blank lines stay before the next header; a
// missing section goes at the end. New lines take the file's line break, or CR LF when the file
// has none.
TEST_F(ProfileFileTest, WritesChangeOnlyWhatTheyMust)
{
    struct Case
    {
        const char* what;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    };
    const Case cases[] = {
        {"value replaced, CR LF kept", "[A]\r\nk=1\r\n[B]\r\nk=2\r\n", "A", "k", "9",
         "[A]\r\nk=9\r\n[B]\r\nk=2\r\n"},
        {"names matched without case or blanks, key spelling kept",
         Ansi("[ Général ]\n  Clé = vieux \nz=1\n"), "GÉNÉRAL", " clé", "neuf",
         Ansi("[ Général ]\nClé=neuf\nz=1\n")},
        {"missing key at the end of its section", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "A", "z", "3",
         "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
        {"missing key after a comment that ends the section", "[A]\nx=1\n; fin\n\n[B]\n", "A", "z", "3",
         "[A]\nx=1\n; fin\nz=3\n\n[B]\n"},
        {"missing section at the end, LF kept", "[A]\nx=1\n", "B", "y", "2", "[A]\nx=1\n[B]\ny=2\n"},
        {"missing final line break, key", "[A]\r\nx=1", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
        {"missing final line break, section", "[A]\nx=1", "B", "y", "2", "[A]\nx=1\n[B]\ny=2\n"},
        {"section header alone", "[A]", "A", "k", "1", "[A]\r\nk=1\r\n"},
        {"first of duplicate keys and sections", "[A]\nk=1\nK=2\n[a]\nk=3\n", "A", "k", "9",
         "[A]\nk=9\nK=2\n[a]\nk=3\n"},
        {"comment is not the key", "[A]\n;k=1\n", "A", "k", "2", "[A]\n;k=1\nk=2\n"},
        {"key without equals sign", "[A]\nk\nm=1\n", "A", "K", "5", "[A]\nk=5\nm=1\n"},
        {"empty file", "", "A", "k", "v", "[A]\r\nk=v\r\n"},
        {"empty value", "[A]\r\nk=1\r\n", "A", "k", "", "[A]\r\nk=\r\n"},
        {"8-bit value", "[A]\r\n", "A", "k", "\x80\xE9\xFF", "[A]\r\nk=\x80\xE9\xFF\r\n"},
    };
    // Every case reuses one file name and WriteTestFile replaces its content, so no case sees
    // another's result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AnsiString ini = Path("ecriture.ini");
        WriteTestFile(ini, c.before);
        ProfileWriteString(ini, Ansi(c.section), Ansi(c.key), c.value);
        EXPECT_EQ(ReadTestFile(ini), c.after);
    }
}

TEST_F(ProfileFileTest, FirstWriteCreatesTheFileWithCrLf)
{
    const AnsiString ini = Path("nouveau.ini");
    ProfileWriteString(ini, "General", "BaseName", "/data/x.gdb");
    ProfileWriteString(ini, "General", "User", "SYSDBA");
    ProfileWriteString(ini, "Autre", "A", "1");
    EXPECT_EQ(ReadTestFile(ini), "[General]\r\nBaseName=/data/x.gdb\r\nUser=SYSDBA\r\n[Autre]\r\nA=1\r\n");
    EXPECT_EQ(ProfileReadString(ini, "general", "user", ""), "SYSDBA");
}

// The permissions are read and write for the owner and read for the group; the write must keep
// them, and the listing, hidden files included, must hold only the ini, so no temporary or backup
// file is left.
TEST_F(ProfileFileTest, WriteKeepsPermissionsAndLeavesNoTemporaryFile)
{
    const AnsiString ini = Path("droits.ini");
    WriteTestFile(ini, "[A]\nk=1\n");
    namespace fs = std::filesystem;
    const fs::perms permissions = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(ini, permissions);
    ProfileWriteString(ini, "A", "k", "2");
    EXPECT_EQ(fs::status(ini).permissions(), permissions);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"droits.ini"});
    // A link to the shared file stays a link; the file it names gets the change.
    const AnsiString link = Path("lien.ini");
    fs::create_symlink(ini, link);
    // Writing through the link must change its target and leave the link itself a symbolic link.
    ProfileWriteString(link, "A", "k", "3");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadTestFile(ini), "[A]\nk=3\n");
}

// Every failure raises the same message and leaves ok.ini unchanged, whether the path cannot be
// written or the texts would break the line structure.
TEST_F(ProfileFileTest, FailedWritesRaiseAndChangeNothing)
{
    const AnsiString ini = Path("ok.ini");
    WriteTestFile(ini, "[A]\r\nk=1\r\n");
    // No folder, a regular file in the place of the folder, a folder in the place of the file.
    ExpectWriteFails(Path("absent/x.ini"), "A", "k", "v");
    ExpectWriteFails(ini + "/x.ini", "A", "k", "v");
    ExpectWriteFails(QStringToAnsi(m_dir.path()), "A", "k", "v");
    // Texts that the line structure cannot hold would read back as other keys or sections.
    ExpectWriteFails(ini, "A", "k", "1\r\n[B]");
    // An '=' in the key would be read back as the end of the name.
    ExpectWriteFails(ini, "A", "k=x", "v");
    // A ']' in the section name would close the header early.
    ExpectWriteFails(ini, "A]x", "k", "v");
    // A blank key trims to an empty name, which reads skip.
    ExpectWriteFails(ini, "A", " ", "v");
    // A key starting with ';' would be read back as a comment.
    ExpectWriteFails(ini, "A", ";k", "v");
    // The length of 3 keeps the NUL, which would end the line's text on reading.
    ExpectWriteFails(ini, "A", "k", AnsiString("a\0b", 3));
}

// The write to a file in an immutable folder fails although the file itself is writable, so a
// write needs the folder to be writable as well, and no new file appears there.
TEST_F(ProfileFileTest, ReadOnlyFileOrFolderRefusesTheWrite)
{
    // Tests may run as root, whom permission bits do not stop; an immutable
    // file or folder stops everyone.
    QDir(m_dir.path()).mkdir("ro");
    const AnsiString folder = Path("ro");
    const AnsiString ini = Path("ro/Mirvane.ini");
    WriteTestFile(ini, "[A]\r\nk=1\r\n");
    {
        Immutable frozen(ini);
        // GTEST_SKIP returns from the test; since chattr failed, the destructor has nothing to
        // undo.
        if (!frozen.Ok())
            GTEST_SKIP() << "chattr +i is not available here";
        ExpectWriteFails(ini, "A", "k", "2");
    }
    {
        Immutable frozen(folder);
        // The file's attribute worked, so here a failure is an error rather than a skip.
        ASSERT_TRUE(frozen.Ok());
        ExpectWriteFails(ini, "A", "k", "2");
        ExpectWriteFails(Path("ro/nouveau.ini"), "A", "k", "2");
        EXPECT_FALSE(QFile::exists(m_dir.filePath("ro/nouveau.ini")));
    }
    // Both attributes are cleared by now, so the same write succeeds, showing the failures came
    // from them.
    ProfileWriteString(ini, "A", "k", "2");
    EXPECT_EQ(ReadTestFile(ini), "[A]\r\nk=2\r\n");
}

// The byte-order mark stays at the start and does not hide the first section; text written to the
// UTF-8 file goes out as UTF-8 and to the CR file as 8-bit, and new lines take the file's own
// break.
TEST_F(ProfileFileTest, ByteOrderMarkAndCrOnlyLineBreaksAreReadAndKept)
{
    // As common editors save it: a UTF-8 byte-order mark, UTF-8 text; and the
    // same file with CR-only line breaks, in 8-bit text.
    const struct
    {
        const char* name;
        std::string content;
        std::string afterWrites;
    } cases[] = {
        {"bom.ini",
         "\xEF\xBB\xBF[General]\r\nBaseName=/srv/\xC3\xA9t\xC3\xA9/base.gdb\r\nUserName=CLIENT\r\n",
         "\xEF\xBB\xBF[General]\r\nBaseName=/srv/\xC3\xA9t\xC3\xA9/"
         "base.gdb\r\nUserName=\xC3\xA9l\xC3\xA8ve\r\n"
         "Nouvelle=\xE2\x82\xAC\r\n[Ajout\xC3\xA9]\r\nk=v\r\n"},
        {"cr.ini", "[General]\rBaseName=/srv/\xE9t\xE9/base.gdb\rUserName=CLIENT\r",
         "[General]\rBaseName=/srv/\xE9t\xE9/"
         "base.gdb\rUserName=\xE9l\xE8ve\rNouvelle=\x80\r[Ajout\xE9]\rk=v\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AnsiString ini = Path(c.name);
        WriteTestFile(ini, c.content);
        EXPECT_EQ(ProfileReadString(ini, "General", "BaseName", "defaut"), Ansi("/srv/été/base.gdb"));
        EXPECT_EQ(ProfileReadString(ini, "General", "UserName", "defaut"), "CLIENT");
        EXPECT_EQ(ProfileKeyNames(ini, "General"), (std::vector<AnsiString>{"BaseName", "UserName"}));
        ProfileWriteString(ini, "General", "UserName", Ansi("élève"));
        ProfileWriteString(ini, "General", "Nouvelle", Ansi("€"));
        ProfileWriteString(ini, Ansi("Ajouté"), "k", "v");
        EXPECT_EQ(ReadTestFile(ini), c.afterWrites);
        // The accented section name matches without case in both encodings.
        EXPECT_EQ(ProfileReadString(ini, Ansi("AJOUTÉ"), "K", "defaut"), "v");
        EXPECT_EQ(ProfileReadString(ini, "General", "Nouvelle", "defaut"), Ansi("€"));
    }
}
