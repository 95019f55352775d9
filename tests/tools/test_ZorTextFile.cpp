// Tests of the journal component ZorTextFile and its path and file helpers, on
// real files in temporary folders.
#include "support/RaisedMessage.h"
#include "support/TestFiles.h"
#include "tools/Errors.h"
#include "tools/RegionalSettings.h"
#include "tools/TarnTools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The "Save_" backups in a folder.
std::vector<std::string> Backups(const std::string& folder)
{
    // A name counts as a backup when it starts with Save_; rfind from position 0 can match only at
    // the start.
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("Save_", 0) == 0)
            found.push_back(entry.path().string());
    return found;
}

// Waits, when needed, until the minute has at least 10 seconds left, so that
// two backups of one test fall in the same minute.
void StayInOneMinute()
{
    // Polls every 200 ms; backup names keep hours and minutes only, as the JournalBackupPath test
    // shows.
    while (QTime::currentTime().second() >= 50)
        QThread::msleep(200);
}

class ZorTextFileTest : public ::testing::Test
{
protected:
    // Paths inside the test's own temporary folder, removed with the fixture.
    std::string Path(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }
    std::string Folder() const { return m_dir.path().toStdString(); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ZorTextFileTest, ANewPathCreatesTheFileBeforeTheFirstWrite)
{
    // Assigning a path creates the file empty at once; KeepOpen only decides whether it stays open
    // after that.
    for (bool keepOpen : {true, false}) {
        const std::string path = Path(keepOpen ? "open.log" : "closed.log");
        ZorTextFile journal;
        journal.SetKeepOpen(keepOpen);
        journal.SetPathFileName(path);
        EXPECT_TRUE(fs::exists(path));
        EXPECT_EQ(fs::file_size(path), 0u);
        EXPECT_EQ(journal.IsOpen(), keepOpen);
    }
}

TEST_F(ZorTextFileTest, AnExistingFileIsLeftClosedAndTheFirstWriteAppends)
{
    const std::string path = Path("app.log");
    WriteTestFile(path, "before\r\n");
    ZorTextFile journal;
    // An existing file is neither truncated nor opened by assigning the path.
    journal.SetPathFileName(path);
    EXPECT_FALSE(journal.IsOpen());
    EXPECT_EQ(ReadTestFile(path), "before\r\n");

    // The first write opens the file and appends after the existing content, ending each line with
    // CRLF; the file then stays open, KeepOpen being on by default.
    journal.WriteLine("after");
    EXPECT_TRUE(journal.IsOpen());
    journal.WriteLine("again");
    EXPECT_EQ(ReadTestFile(path), "before\r\nafter\r\nagain\r\n");
}

TEST_F(ZorTextFileTest, EntryFormatsOfPlainAndHtmlJournals)
{
    struct Case
    {
        const char* name;
        bool keepOpen;
        const char* expected;
    };
    // The journal is HTML when the extension is .html or .htm in any case. Plain lines end in
    // CRLF; HTML lines start with <br> and get no line end. The false argument drops that
    // separator: the CRLF after two in the plain file, the <br> before two in HTML.
    const Case cases[] = {
        {"plain.log", true, "one\r\ntwo-three\r\n\xE9t\xE9\r\n"},
        {"plain2.txt", false, "one\r\ntwo-three\r\n\xE9t\xE9\r\n"},
        {"page.html", true, "<br>onetwo<br>-three<br>\xE9t\xE9"},
        {"PAGE.HTM", false, "<br>onetwo<br>-three<br>\xE9t\xE9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZorTextFile journal;
        journal.SetKeepOpen(c.keepOpen);
        journal.SetPathFileName(Path(c.name));
        journal.WriteLine("one");
        journal.WriteLine("two", false);
        journal.WriteLine("-three");
        // Ansi text is written byte for byte, so the accented letters are single bytes in the
        // file.
        journal.WriteLine(Ansi("été"));
        journal.CloseQuietly();
        EXPECT_EQ(ReadTestFile(Path(c.name)), c.expected);
    }
}

TEST_F(ZorTextFileTest, DatedEntriesAndBlocks)
{
    // French regional settings give the dd/mm/yyyy stamp matched below; the default settings are
    // put back at the end so later tests do not inherit them.
    SetRegional(RegionalSettingsForLocale("fr_FR"));
    const std::string stamp = R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)";
    struct Case
    {
        const char* name;
        bool asLines;
        std::string pattern;
    };
    // With dates on, a line gets the stamp and a space before its text, and a WriteStrings block
    // gets its own stamp line before its lines; asLines false writes the block's lines with no
    // separator, giving ab. In HTML the block stamp follows the entry with no <br> and ends in
    // CRLF.
    const Case cases[] = {
        {"dated.log", true, "^" + stamp + " entry\r\n" + stamp + "\r\na\r\nb\r\n$"},
        {"dated2.log", false, "^" + stamp + " entry\r\n" + stamp + "\r\nab$"},
        {"dated.html", true, "^<br>" + stamp + " entry" + stamp + "\r\n<br>a<br>b$"},
        {"dated2.html", false, "^<br>" + stamp + " entry" + stamp + "\r\nab$"},
    };
    const std::vector<AnsiString> lines{"a", "b"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZorTextFile journal;
        journal.SetAddDateTime(true);
        journal.SetPathFileName(Path(c.name));
        journal.WriteLine("entry");
        journal.WriteStrings(&lines, c.asLines);
        // A null list writes nothing at all, not even a stamp, since every pattern ends with the
        // first block.
        journal.WriteStrings(nullptr, c.asLines);
        journal.CloseQuietly();
        EXPECT_TRUE(std::regex_match(ReadTestFile(Path(c.name)), std::regex(c.pattern)))
            << ReadTestFile(Path(c.name));
    }
    SetRegional(RegionalSettings());
}

TEST_F(ZorTextFileTest, OpenOnFirstLineRefusesToReopenAClosedFile)
{
    const std::string path = Path("first.log");
    WriteTestFile(path, "kept\r\n");
    ZorTextFile journal;
    // With OpenOnFirstLine, a file that already existed when the path was set is not opened, and
    // both writers fail with the system's bad-descriptor text.
    journal.SetOpenOnFirstLine(true);
    journal.SetPathFileName(path);
    const AnsiString refusal = RaisedMessage<EMirvaneError>([&] { journal.WriteLine("lost"); });
    EXPECT_EQ(refusal, Ansi("Impossible d'écrire dans le fichier \"") + path + "\". Bad file descriptor");
    const std::vector<AnsiString> lines{"lost"};
    EXPECT_EQ(RaisedMessage<EMirvaneError>([&] { journal.WriteStrings(&lines); }), refusal);
    // The refused entries never reach the file.
    EXPECT_EQ(ReadTestFile(path), "kept\r\n");

    // A file the component created itself is open for writing.
    ZorTextFile fresh;
    fresh.SetOpenOnFirstLine(true);
    fresh.SetPathFileName(Path("fresh.log"));
    fresh.WriteLine("written");
    EXPECT_EQ(ReadTestFile(Path("fresh.log")), "written\r\n");
}

TEST_F(ZorTextFileTest, AppendingToADeletedFileFailsAndDoesNotRecreateIt)
{
    const std::string path = Path("gone.log");
    ZorTextFile journal;
    // KeepOpen false closes the file after each write, so the next write must open it again.
    journal.SetKeepOpen(false);
    journal.SetPathFileName(path);
    journal.WriteLine("one");
    fs::remove(path);
    try {
        // Reopening for append does not create the file; the error carries ENOENT and the file
        // stays absent.
        journal.WriteLine("two");
        FAIL() << "no error";
    } catch (const EMirvaneError& e) {
        EXPECT_EQ(e.Message(), CannotOpenFileMessage(path, ENOENT));
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(ZorTextFile, WriteErrorsOfAFullDevice)
{
    // /dev/full takes every write into the buffer and refuses it on flush.
    const AnsiString fullDisk = "Impossible d'\xE9"
                                "crire dans le fichier \"/dev/full\". " +
                                SystemErrorText(ENOSPC);
    const std::vector<AnsiString> lines{"a", "b"};
    struct Case
    {
        bool keepOpen;
        bool lines;
        bool fails;
    };
    // WriteLine ignores a flush error but not a close error; WriteStrings
    // passes the flush error.
    const Case cases[] = {
        {true, false, false}, {false, false, true}, {true, true, true}, {false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keepOpen << c.lines);
        ZorTextFile journal;
        journal.SetKeepOpen(c.keepOpen);
        journal.SetPathFileName("/dev/full");
        try {
            if (c.lines)
                journal.WriteStrings(&lines);
            else
                journal.WriteLine("entry");
            EXPECT_FALSE(c.fails);
        } catch (const EMirvaneError& e) {
            EXPECT_TRUE(c.fails);
            EXPECT_EQ(e.Message(), fullDisk);
        }
        // Whether the write failed or not, the journal's open state still follows KeepOpen
        // afterwards.
        EXPECT_EQ(journal.IsOpen(), c.keepOpen);
    }
}

TEST_F(ZorTextFileTest, AnInvalidPathFailsWhenAssigned)
{
    const std::string path = Path("missing-folder/app.log");
    ZorTextFile journal;
    try {
        // The file is created when the path is assigned, so a missing folder fails here rather
        // than at the first write, yet the path is still recorded.
        journal.SetPathFileName(path);
        FAIL() << "no error";
    } catch (const EMirvaneError& e) {
        EXPECT_EQ(e.Message(), CannotCreateFileMessage(path, ENOENT));
    }
    EXPECT_EQ(journal.pathFileName(), path);
}

TEST_F(ZorTextFileTest, AnEmptyPathBindsNoFile)
{
    ZorTextFile journal;
    journal.SetPathFileName(Path("bound.log"));
    // An empty path unbinds the journal: the earlier file is closed and left empty, and a write
    // fails with an open error for the empty name.
    journal.SetPathFileName("");
    EXPECT_FALSE(journal.IsOpen());
    try {
        journal.WriteLine("nowhere");
        FAIL() << "no error";
    } catch (const EMirvaneError& e) {
        EXPECT_EQ(e.Message(), CannotOpenFileMessage("", ENOENT));
    }
    EXPECT_EQ(fs::file_size(Path("bound.log")), 0u);
}

TEST_F(ZorTextFileTest, CheckIntervalFollowsTheLimit)
{
    // Only these points are fixed: limits below 100000 give 30, 100000 gives 10 and 2000000 gives
    // 200.
    const std::pair<int, int> cases[] = {{0, 30}, {50000, 30}, {99999, 30}, {100000, 10}, {2000000, 200}};
    for (auto [limit, interval] : cases) {
        ZorTextFile journal;
        journal.SetMaxLines(limit);
        EXPECT_EQ(journal.CheckInterval(), interval) << limit;
    }
}

TEST_F(ZorTextFileTest, TheSizeIsCheckedAfterMoreThanCheckIntervalEntries)
{
    struct Case
    {
        int limit;
        int checkedOnWrite;
        size_t entryLength;
    };
    // Every write before the checked one already puts the file over the limit.
    const Case cases[] = {{50000, 31, 2000}, {2000000, 201, 10000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        const std::string folder = Path(std::to_string(c.limit));
        fs::create_directory(folder);
        const std::string path = folder + "/app.log";
        const AnsiString entry(c.entryLength, 'x');
        ZorTextFile journal;
        journal.SetMaxLines(c.limit);
        journal.SetPathFileName(path);
        StayInOneMinute();
        for (int i = 1; i < c.checkedOnWrite; ++i)
            journal.WriteLine(entry);
        EXPECT_TRUE(Backups(folder).empty());
        // Each entry takes its length plus the two CRLF bytes.
        EXPECT_EQ(fs::file_size(path), (c.checkedOnWrite - 1) * (c.entryLength + 2));

        journal.WriteLine(entry);
        const auto backups = Backups(folder);
        ASSERT_EQ(backups.size(), 1u);
        // The checked write is in the backup, so the check runs after the entry is written; the
        // journal file is then cleared and left open.
        EXPECT_EQ(fs::file_size(backups[0]), c.checkedOnWrite * (c.entryLength + 2));
        EXPECT_EQ(fs::file_size(path), 0u);
        EXPECT_TRUE(journal.IsOpen());

        journal.WriteLine("next");
        journal.CloseQuietly();
        EXPECT_EQ(ReadTestFile(path), "next\r\n");
    }
}

TEST_F(ZorTextFileTest, AFileOfExactlyTheLimitIsKeptOneByteMoreIsSaved)
{
    for (size_t size : {size_t(100), size_t(101)}) {
        const std::string folder = Path("size" + std::to_string(size));
        fs::create_directory(folder);
        const std::string path = folder + "/app.log";
        WriteTestFile(path, std::string(size, 'a'));
        ZorTextFile journal;
        journal.SetKeepOpen(false);
        journal.SetPathFileName(path);
        journal.SetMaxLines(100);
        // The limit set by SetMaxLines is compared with the file size in bytes: 100 bytes are
        // kept, 101 are saved and the file emptied, and a closed journal stays closed.
        journal.CheckSize();
        const bool saved = size > 100;
        EXPECT_EQ(Backups(folder).size(), saved ? 1u : 0u) << size;
        EXPECT_EQ(fs::file_size(path), saved ? 0u : size);
        EXPECT_FALSE(journal.IsOpen());
    }
}

TEST_F(ZorTextFileTest, TwoBackupsInOneMinuteLeaveTheLaterOne)
{
    const std::string path = Path("app.log");
    ZorTextFile journal;
    // A limit of 10 bytes is exceeded by every entry here, so each CheckSize saves.
    journal.SetMaxLines(10);
    journal.SetPathFileName(path);
    StayInOneMinute();
    journal.WriteLine("first entry, long enough");
    journal.CheckSize();
    journal.WriteLine("second entry, long enough");
    journal.CheckSize();
    const auto backups = Backups(Folder());
    ASSERT_EQ(backups.size(), 1u);
    // Both backups get the same minute-based name, so the second replaces the first; it holds only
    // the second entry because the first save cleared the file.
    EXPECT_EQ(ReadTestFile(backups[0]), "second entry, long enough\r\n");
    EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(ZorTextFileTest, AFailedBackupLeavesTheFileAndEntriesKeepComing)
{
    const std::string path = Path("app.log");
    // A folder where the backup would go makes the copy fail; one for this
    // minute and one for the next.
    const QDateTime now = QDateTime::currentDateTime();
    // Two folders cover the case where the minute turns between this line and the size check.
    for (const QDateTime& when : {now, now.addSecs(60)})
        fs::create_directory(JournalBackupPath(path, when));

    ZorTextFile journal;
    journal.SetMaxLines(10);
    journal.SetPathFileName(path);
    AnsiString expected;
    // With a limit of 10 the size is checked during these 40 writes and the backup fails, yet
    // WriteLine raises nothing and every entry stays in the file.
    for (int i = 1; i <= 40; ++i) {
        const AnsiString entry = "entry " + std::to_string(i);
        journal.WriteLine(entry);
        expected += entry + "\r\n";
    }
    journal.CloseQuietly();
    EXPECT_EQ(ReadTestFile(path), expected);

    try {
        // Called directly, SaveAndClear does pass the copy error on, and the file keeps its
        // content.
        journal.SaveAndClear();
        FAIL() << "no error";
    } catch (const EMirvaneError& e) {
        EXPECT_EQ(e.Message(), SystemErrorText(EISDIR));
    }
    EXPECT_EQ(ReadTestFile(path), expected);
}

TEST(JournalBackupPath, LiesBesideTheFile)
{
    const QDateTime when(QDate(2026, 12, 7), QTime(11, 15, 42));
    // The expected names read Save_, then day, month and two-digit year, then hours, H and
    // minutes, then the file name; seconds are dropped, and the backup goes in the file's folder,
    // whose end is found at a backslash, a slash or a colon.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\logs\\app.log", "C:\\logs\\Save_071226_11H15_app.log"},
        {"C:\\app.log", "C:\\Save_071226_11H15_app.log"},
        {"/var/log/app.log", "/var/log/Save_071226_11H15_app.log"},
        {"/app.log", "/Save_071226_11H15_app.log"},
        {"logs/trace.html", "logs/Save_071226_11H15_trace.html"},
        {"app.log", "Save_071226_11H15_app.log"},
        {"srv:app.log", "srv:Save_071226_11H15_app.log"},
    };
    for (auto [path, backup] : cases)
        EXPECT_EQ(JournalBackupPath(path, when), backup) << path;
    // Single-digit fields are zero-padded, as 23:05 gives 23H05.
    EXPECT_EQ(JournalBackupPath("a.log", QDateTime(QDate(2027, 1, 2), QTime(23, 5))),
              "Save_020127_23H05_a.log");
}

TEST(CombinePath, ChoosesAndDoesNotDoubleTheSeparator)
{
    // An empty directory gives the name alone and one ending in a separator gets none added;
    // otherwise '/' is used for /var/log, and a backslash for C:\logs, C: and the mixed a/b\c.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"", "x.log", "x.log"},         {"C:\\logs", "x.log", "C:\\logs\\x.log"},
        {"C:\\", "x.log", "C:\\x.log"}, {"/var/log", "x.log", "/var/log/x.log"},
        {"/", "x.log", "/x.log"},       {"a/b\\c", "x.log", "a/b\\c\\x.log"},
        {"C:", "x.log", "C:\\x.log"},
    };
    for (auto [directory, name, path] : cases)
        EXPECT_EQ(CombinePath(directory, name), path) << directory;
}

TEST_F(ZorTextFileTest, CopyFileOrFailAndFileSizeOf)
{
    const std::string source = Path("source.log");
    const std::string target = Path("target.log");
    WriteTestFile(source, "new content");
    WriteTestFile(target, "old");

    // Identical source and target strings return at once, before the source's existence is
    // checked.
    CopyFileOrFail(Path("absent.log"), Path("absent.log"), false); // same text: nothing happens
    try {
        // Without overwrite an existing target gives EEXIST and keeps its content.
        CopyFileOrFail(source, target, false);
        FAIL() << "no error";
    } catch (const EMirvaneError& e) {
        EXPECT_EQ(e.Message(), SystemErrorText(EEXIST));
    }
    EXPECT_EQ(ReadTestFile(target), "old");
    CopyFileOrFail(source, target, true);
    EXPECT_EQ(ReadTestFile(target), "new content");
    // A missing source fails with the system text for a missing file.
    EXPECT_EQ(RaisedMessage<EMirvaneError>([&] { CopyFileOrFail(Path("absent.log"), target, true); }),
              "No such file or directory");

    EXPECT_EQ(FileSizeOf(source), 11);
    // FileSizeOf gives 0 for a missing file rather than failing.
    EXPECT_EQ(FileSizeOf(Path("absent.log")), 0);
}

TEST_F(ZorTextFileTest, CopyFileOrFailRefusesTheSourceUnderAnotherSpelling)
{
    const std::string source = Path("a.log");
    WriteTestFile(source, "journal");
    // A hard link gives the same file a second name that a text comparison of the paths cannot
    // catch.
    ASSERT_EQ(::link(source.c_str(), Path("lien-dur.log").c_str()), 0);
    for (const std::string& other : {Folder() + "/./a.log", Folder() + "//a.log", Path("lien-dur.log")}) {
        SCOPED_TRACE(other);
        for (const bool overwrite : {true, false})
            EXPECT_THROW(CopyFileOrFail(source, other, overwrite), EMirvaneError);
        EXPECT_EQ(ReadTestFile(source), "journal");
    }
}

TEST_F(ZorTextFileTest, BackupNeverFollowsALinkPlantedAtItsName)
{
    // A link waiting at the backup's name, pointing at a file to protect.
    const std::string path = Path("app.log");
    const std::string victim = Path("precieux.txt");
    WriteTestFile(victim, "precious");
    ZorTextFile journal;
    journal.SetPathFileName(path);
    StayInOneMinute();
    journal.WriteLine("entry");
    const QDateTime now = QDateTime::currentDateTime();
    const std::string backup = JournalBackupPath(path, now);
    // The link is made after the entry, so SaveAndClear, run in the same minute, targets exactly
    // this name.
    ASSERT_EQ(::symlink(victim.c_str(), backup.c_str()), 0);
    journal.SaveAndClear();
    EXPECT_EQ(ReadTestFile(victim), "precious");
    // The save replaces the link with a regular file holding the entry instead of writing through
    // it.
    EXPECT_FALSE(fs::is_symlink(backup));
    EXPECT_EQ(ReadTestFile(backup), "entry\r\n");
    EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(ZorTextFileTest, AccentedJournalAndBackupNamesAreTheSystemsOwn)
{
    // The journal's 8-bit name is made under its UTF-8 name, and so is its backup.
    const AnsiString path = QStringToAnsi(m_dir.filePath(QStringLiteral("journal é.log")));
    ZorTextFile journal;
    journal.SetPathFileName(path);
    journal.WriteLine(Ansi("entrée"));
    // The file exists under its UTF-8 name, so the 8-bit path was converted back before use.
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("journal é.log"))));
    StayInOneMinute();
    journal.SaveAndClear();
    const QStringList backups =
        QDir(m_dir.path()).entryList({QStringLiteral("Save_*_journal é.log")}, QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    QFile backup(m_dir.filePath(backups[0]));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll().toStdString(), Ansi("entrée") + "\r\n");
    // Only the journal and its backup are present, hidden files included, so no copy was made
    // under another spelling of the name.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}
