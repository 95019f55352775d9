// Tests of the small shared functions: cutting and padding, path joining, the
// executable's folder, date-time stamps, the registry read with a default and
// the INI read that writes missing defaults back.
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"
#include "tools/Constantes.h"
#include "tools/Errors.h"
#include "tools/FilePaths.h"
#include "tools/FileWrite.h"
#include "tools/FonctionsUtiles.h"
#include "tools/LetterCase.h"
#include "tools/RegistryStore.h"
#include "tools/TextLines.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FonctionsUtiles, PaddingToAWidth)
{
    struct Case
    {
        const char* text;
        uint16_t width;
        const char* right;
        const char* left;
    };
    // Padding fills on the named side and cutting drops from the other end. For example, "abcdef"
    // to width 4 keeps "abcd" when padding right and "cdef" when padding left. Width 0 always
    // gives an empty text.
    for (const Case& c : {Case{"abc", 5, "abc00", "00abc"}, Case{"abcdef", 4, "abcd", "cdef"},
                          Case{"abc", 0, "", ""}, Case{"", 3, "000", "000"}, Case{"abc", 3, "abc", "abc"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PadRightTo(c.text, c.width, '0'), c.right);
        EXPECT_EQ(PadLeftTo(c.text, c.width, '0'), c.left);
    }
    // 65535, the largest uint16_t width, is filled in full.
    EXPECT_EQ(PadRightTo("x", 65535, ' ').size(), 65535u);
}

TEST(FonctionsUtiles, LeftAndRightCharsKeepTheWholeTextWhenShorter)
{
    EXPECT_EQ(LeftChars("abc", 2), "ab");
    EXPECT_EQ(LeftChars("abc", 9), "abc");
    EXPECT_EQ(LeftChars("abc", 0), "");
    // A negative count gives an empty text, like zero.
    EXPECT_EQ(LeftChars("abc", -1), "");
    EXPECT_EQ(RightChars("abc", 2), "bc");
    EXPECT_EQ(RightChars("abc", 3), "abc");
    EXPECT_EQ(RightChars("abc", 9), "abc");
    EXPECT_EQ(RightChars("abc", 0), "");
    EXPECT_EQ(RightChars("abc", -2), "");
    EXPECT_EQ(RepeatChar(0, '='), "");
    EXPECT_EQ(RepeatChar(3, '='), "===");
}

TEST(FonctionsUtiles, JoinPathNameAddsOneSeparator)
{
    struct Case
    {
        const char* directory;
        const char* name;
        const char* path;
    };
    // There is exactly one separator. Nothing is added after a trailing slash or backslash;
    // otherwise a slash is added, even after a backslash path. An empty side leaves the other side
    // unchanged.
    for (const Case& c :
         {Case{"/opt/data", "x.ini", "/opt/data/x.ini"}, Case{"/opt/data/", "x.ini", "/opt/data/x.ini"},
          Case{"D:\\Apps\\Mirvane\\", "Mirvane.ini", "D:\\Apps\\Mirvane\\Mirvane.ini"},
          Case{"C:\\Mirvane", "Mirvane.ini", "C:\\Mirvane/Mirvane.ini"}, Case{"", "x.ini", "x.ini"},
          Case{"/opt/data", "", "/opt/data"}, Case{"", "", ""}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(JoinPathName(c.directory, c.name), c.path);
    }
}

TEST(FonctionsUtiles, ExeDirectoryIsTheFolderOfTheRunningProgram)
{
    // The executable's folder ends in a slash, so a name can be appended directly.
    const AnsiString expected = QStringToAnsi(QCoreApplication::applicationDirPath()) + "/";
    EXPECT_EQ(ExeDirectory(), expected);
    EXPECT_EQ(ExeRelativePath("Mirvane.ini"), expected + "Mirvane.ini");
}

TEST(FonctionsUtiles, DateTimeStampForFileNames)
{
    // Zero-padded year.month.day_hourHminute, with seconds dropped: 23:59:59 gives 23H59.
    EXPECT_EQ(DateTimeStamp(QDateTime(QDate(2026, 12, 7), QTime(9, 5))), "2026.12.07_09H05");
    EXPECT_EQ(DateTimeStamp(QDateTime(QDate(2026, 1, 31), QTime(23, 59, 59))), "2026.01.31_23H59");
    // The null date-time stands for "now": the stamp is taken between two
    // readings of the clock, and both give a stamp of the same shape.
    const AnsiString before = DateTimeStamp(QDateTime::currentDateTime());
    // With no argument the stamp is for now. If the minute changes between readings, it still
    // equals one of the two surrounding stamps.
    const AnsiString now = DateTimeStamp();
    const AnsiString after = DateTimeStamp(QDateTime::currentDateTime());
    EXPECT_TRUE(now == before || now == after) << now;
}

TEST(FonctionsUtiles, AnsiSameTextIgnoresTheCaseOfAccentedLetters)
{
    EXPECT_TRUE(AnsiSameText("General", "GENERAL"));
    // Case folding covers accented letters of the 8-bit text, but é and e still differ.
    EXPECT_TRUE(AnsiSameText(Ansi("Général"), Ansi("GÉNÉRAL")));
    EXPECT_FALSE(AnsiSameText("General", Ansi("Général")));
    EXPECT_FALSE(AnsiSameText("abc", "abcd"));
    // Spaces, tabs and CR are trimmed at both ends only, never inside.
    EXPECT_EQ(TrimBlanks(" \t a b \r"), "a b");
    EXPECT_EQ(TrimBlanks(" \t "), "");
}

TEST(FonctionsUtiles, TextLinesKeepEachLineBreak)
{
    // Round trips cover empty text, a missing final break, mixed CRLF, LF and CR breaks, a CR
    // before CRLF, and a UTF-8 byte-order mark alone or before lines.
    for (const std::string bytes : {"", "a", "a\r\nb\r\n", "a\nb", "a\r\nb\nc\r\n", "\n\n", "a\r\r\nb",
                                    "a\rb\r", "\xEF\xBB\xBF[A]\r\nk=1\r\n", "\xEF\xBB\xBF"}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(JoinTextLines(SplitTextLines(bytes)), bytes);
    }
    // lineEnd is taken from the first line's break: LF here and CRLF in the next case.
    EXPECT_EQ(SplitTextLines("a\nb\r\n").lineEnd, "\n");
    EXPECT_EQ(SplitTextLines("a\r\nb\n").lineEnd, "\r\n");
    // A CR alone ends a line; a byte-order mark is not part of the first line.
    const TextLines crOnly = SplitTextLines("[A]\rk=1\r");
    ASSERT_EQ(crOnly.lines.size(), 2u);
    EXPECT_EQ(crOnly.lines[0].text, "[A]");
    EXPECT_EQ(crOnly.lineEnd, "\r");
    const TextLines marked = SplitTextLines("\xEF\xBB\xBF[A]\nk=1");
    EXPECT_EQ(marked.byteOrderMark, "\xEF\xBB\xBF");
    EXPECT_EQ(marked.lines[0].text, "[A]");
    TextLines text = SplitTextLines("a\nb");
    AppendTextLine(text, "c");
    // Appending first ends the unterminated last line with the text's line end, then ends the new
    // line with it too.
    EXPECT_EQ(JoinTextLines(text), "a\nb\nc\n");
    TextLines fresh = SplitTextLines("");
    AppendTextLine(fresh, "x");
    // Empty text has no line end to copy, so CRLF is used.
    EXPECT_EQ(JoinTextLines(fresh), "x\r\n");
}

class ReadIniValueTest : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    // Returned as 8-bit text, the form the INI and test-file functions take.
    AnsiString Path(const char* name) const { return QStringToAnsi(m_dir.filePath(name)); }
};

TEST_F(ReadIniValueTest, PresentKeyIsReadAndFileLeftAlone)
{
    const AnsiString ini = Path("Mirvane.ini");
    const std::string before = "[General]\r\nBaseName = /data/x.gdb\r\nVide=\r\n";
    WriteTestFile(ini, before);
    // Section and key names match without regard to case, and spaces around '=' are trimmed from
    // the value.
    EXPECT_EQ(ReadIniValue(ini, "general", "basename", "d"), "/data/x.gdb");
    // Present but empty: the default, and no write.
    EXPECT_EQ(ReadIniValue(ini, "General", "Vide", "defaut"), "defaut");
    EXPECT_EQ(ReadTestFile(ini), before);
}

TEST_F(ReadIniValueTest, MissingKeyIsWrittenWithItsDefault)
{
    const AnsiString ini = Path("Mirvane.ini");
    WriteTestFile(ini, "[General]\r\nA=1\r\n\r\n[Autre]\r\nB=2\r\n");
    EXPECT_EQ(ReadIniValue(ini, "General", "ServerExePath", Ansi("C:\\Program Files\\é")),
              Ansi("C:\\Program Files\\é"));
    // The missing key goes at the end of its section, before the blank line that separates it from
    // the next section, with no spaces around '='.
    EXPECT_EQ(ReadTestFile(ini),
              Ansi("[General]\r\nA=1\r\nServerExePath=C:\\Program Files\\é\r\n\r\n[Autre]\r\nB=2\r\n"));
    // A missing file is created by the first read of a missing key.
    const AnsiString fresh = Path("neuf.ini");
    EXPECT_EQ(ReadIniValue(fresh, "General", "K", "v"), "v");
    EXPECT_EQ(ReadTestFile(fresh), "[General]\r\nK=v\r\n");
}

TEST_F(ReadIniValueTest, KeyBeyondTheKeyListKeepsItsValue)
{
    // 2000 names of 9 characters overflow the 16384-byte key list; the last
    // key is not listed but must not be overwritten with the default.
    std::string content = "[S]\r\n";
    // The keys run from K10000000 to K10001999: 2000 names of 9 characters, which is 18000 bytes
    // of names alone.
    for (int i = 0; i < 2000; ++i)
        content += "K" + std::to_string(10000000 + i) + "=" + std::to_string(i) + "\r\n";
    const AnsiString ini = Path("grand.ini");
    WriteTestFile(ini, content);
    // The last key lies past the end of the list, yet it must be found with its value.
    EXPECT_EQ(ReadIniValue(ini, "S", "K10001999", "defaut"), "1999");
    EXPECT_EQ(ReadIniValue(ini, "S", "K10000000", "defaut"), "0");
    // Neither read wrote anything, since both keys exist.
    EXPECT_EQ(ReadTestFile(ini), content);
}

TEST_F(ReadIniValueTest, AFailedWriteIsRaised)
{
    const AnsiString ini = Path("absent/Mirvane.ini");
    try {
        // The folder is missing, so the default cannot be written back and an error must be
        // raised.
        ReadIniValue(ini, "General", "K", "v");
        FAIL() << "no error raised";
    } catch (const EMirvaneError& e) {
        EXPECT_EQ(e.Message(), Ansi("Impossible d'écrire dans ") + ini);
    }
    // The failed write must not create the missing folder.
    EXPECT_FALSE(QDir(m_dir.filePath("absent")).exists());
}

class ReadRegistryStringTest : public ::testing::Test
{
protected:
    // The store file is removed before and after each test, so no value carries over between
    // tests.
    void SetUp() override { QFile::remove(AnsiToQString(RegistryFilePath(RegistryRoot::LocalMachine))); }
    void TearDown() override { SetUp(); }
};

TEST_F(ReadRegistryStringTest, ValueOrDefault)
{
    const AnsiString key = "SOFTWARE\\Borland\\InterBase\\CurrentVersion";
    const AnsiString fallback = "C:\\Program Files\\Borland\\InterBase\\bin";
    // No store, no key: the default, and nothing is created.
    EXPECT_EQ(ReadRegistryString(RegistryRoot::LocalMachine, key, "ServerDirectory", fallback), fallback);
    // A read never creates the store.
    EXPECT_FALSE(QFile::exists(AnsiToQString(RegistryFilePath(RegistryRoot::LocalMachine))));

    TRegistry registry(RegistryRoot::LocalMachine);
    // true lets OpenKey create the key when it is absent.
    ASSERT_TRUE(registry.OpenKey(key, true));
    registry.WriteString("ServerDirectory", "/opt/firebird");
    registry.WriteString("Vide", "");
    registry.WriteInteger("Nombre", 3);
    registry.CloseKey();

    EXPECT_EQ(ReadRegistryString(RegistryRoot::LocalMachine, key, "serverdirectory", fallback),
              "/opt/firebird");
    // Empty, absent and non-string values all give the default, while value names match without
    // regard to case.
    EXPECT_EQ(ReadRegistryString(RegistryRoot::LocalMachine, key, "Vide", fallback), fallback);
    EXPECT_EQ(ReadRegistryString(RegistryRoot::LocalMachine, key, "Absente", fallback), fallback);
    EXPECT_EQ(ReadRegistryString(RegistryRoot::LocalMachine, key, "Nombre", fallback), fallback);
    EXPECT_EQ(ReadRegistryString(RegistryRoot::LocalMachine, "SOFTWARE\\Autre", "ServerDirectory", fallback),
              fallback);
}

TEST(FonctionsUtiles, ReplacingAFileIsAllOrNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.rtf"));
    const AnsiString ansiPath = QStringToAnsi(path);
    WriteTestFile(ansiPath, "old content");

    // An empty result means the file was replaced.
    EXPECT_FALSE(TryReplaceFile(path, "new content"));
    EXPECT_EQ(ReadTestFile(ansiPath), "new content");

    // A disk that takes 10 bytes of 100: the old file stays as it was, with no
    // temporary file left beside it (a buffered write must not be renamed
    // over the target half written).
    std::optional<FileReplaceFailure> failure;
    {
        const FileSizeLimit full(10);
        failure = TryReplaceFile(path, std::string(100, 'x'));
    }
    ASSERT_TRUE(failure);
    // The failure is past the creation step, unlike the two folder cases below.
    EXPECT_FALSE(failure->creating);
    EXPECT_EQ(ReadTestFile(ansiPath), "new content");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("report.rtf")});

    // A folder in the way, or a missing folder, fails before anything is made.
    const auto onFolder = TryReplaceFile(dir.path(), "x");
    ASSERT_TRUE(onFolder);
    EXPECT_TRUE(onFolder->creating);
    const auto inMissingFolder = TryReplaceFile(dir.filePath(QStringLiteral("none/x.rtf")), "x");
    ASSERT_TRUE(inMissingFolder);
    EXPECT_TRUE(inMissingFolder->creating);
}

TEST(FonctionsUtiles, SecondWeekdayTableHoldsTheSameNames)
{
    // Both tables must hold the same names in the same order.
    EXPECT_EQ(WeekdayNames, WeekdayLabels);
    EXPECT_EQ(WeekdayNames[0], "lundi");
    EXPECT_EQ(WeekdayNames[6], "dimanche");
}
