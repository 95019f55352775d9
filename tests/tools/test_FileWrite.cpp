// Tests of the one way to write a file and of the file-name conversion, on
// real files of a temporary folder: regular files replaced whole with their
// owner, group and mode, shared files rewritten in place when their owner
// cannot be kept, links followed or replaced, pipes and devices written into,
// folders refused, the longest names, and a file-size limit.
#include "support/FileSizeLimit.h"
#include "tools/FileNames.h"
#include "tools/FileWrite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <future>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Sys(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

std::string Read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll().toStdString();
}

void Make(const QString& path, const std::string& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

struct stat Lstat(const QString& path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::lstat(Sys(path).c_str(), &info), 0) << path.toStdString();
    return info;
}

class FileWriteTest : public ::testing::Test
{
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Every name in the folder, hidden ones included: no temporary file may stay.
    QStringList Names() const
    {
        return QDir(m_dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(FileWriteTest, NamesGoToTheSystemAsUtf8AndComeBackAs8BitText)
{
    const AnsiString ansi = Ansi("/srv/été/œuvre €.gdb");
    EXPECT_EQ(SystemFileName(ansi), "/srv/\xC3\xA9t\xC3\xA9/\xC5\x93uvre \xE2\x82\xAC.gdb");
    EXPECT_EQ(AnsiFileName(SystemFileName(ansi)), ansi);
    EXPECT_TRUE(FitsAnsi(QStringLiteral("réglages €")));
    EXPECT_FALSE(FitsAnsi(QStringLiteral("Łódź")));

    // A file made under an 8-bit name is the one Qt finds under its Unicode name.
    const QString unicode = Path(QStringLiteral("réponse é.csv"));
    ASSERT_TRUE(ReplaceFileBytes(QStringToAnsi(unicode), "x"));
    EXPECT_EQ(Read(unicode), "x");
    EXPECT_EQ(Names(), QStringList{QStringLiteral("réponse é.csv")});
}

TEST_F(FileWriteTest, RegularFileReplacedWholeKeepingOwnerGroupAndMode)
{
    const QString target = Path(QStringLiteral("Mirvane.ini"));
    Make(target, "old");
    // Another owner and group than the writer's, and a shared mode.
    ASSERT_EQ(::chown(Sys(target).c_str(), 4321, 4322), 0);
    ASSERT_EQ(::chmod(Sys(target).c_str(), 0664), 0);
    const ino_t before = Lstat(target).st_ino;

    EXPECT_FALSE(TryReplaceFile(target, "new content"));
    EXPECT_EQ(Read(target), "new content");
    const struct stat after = Lstat(target);
    EXPECT_EQ(after.st_uid, 4321u);
    EXPECT_EQ(after.st_gid, 4322u);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_NE(after.st_ino, before); // renamed over: never half written
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Mirvane.ini")});

    // A new file gets the usual mode.
    const mode_t mask = ::umask(022);
    EXPECT_FALSE(TryReplaceFile(Path(QStringLiteral("neuf.txt")), "n"));
    ::umask(mask);
    EXPECT_EQ(Lstat(Path(QStringLiteral("neuf.txt"))).st_mode & 07777, 0644u);
}

TEST_F(FileWriteTest, SharedFileOfAnotherOwnerIsRewrittenInPlaceByAGroupMember)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file of another owner and to become another user";
    // The shared settings file: owner root, group 4400, mode 0664, in a folder
    // that the group may write into. A member of the group, not its owner,
    // saves it: the file must stay root's and the group's.
    const QString folder = Path(QStringLiteral("partage"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chown(Sys(folder).c_str(), 0, 4400), 0);
    ASSERT_EQ(::chmod(Sys(folder).c_str(), 0775), 0);
    const QString target = folder + QStringLiteral("/Mirvane.ini");
    Make(target, "[General]\r\nBaseName=old\r\n");
    ASSERT_EQ(::chown(Sys(target).c_str(), 0, 4400), 0);
    ASSERT_EQ(::chmod(Sys(target).c_str(), 0664), 0);
    const ino_t before = Lstat(target).st_ino;
    ASSERT_EQ(::chmod(Sys(m_dir.path()).c_str(), 0755), 0);

    const std::string path = Sys(target);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const gid_t groups[] = {4400};
        if (::setgroups(1, groups) != 0 || ::setgid(4401) != 0 || ::setuid(4402) != 0)
            ::_exit(3);
        const auto failure = TryWriteFile(path, "[General]\r\nBaseName=new\r\n");
        ::_exit(failure ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(Read(target), "[General]\r\nBaseName=new\r\n");
    const struct stat after = Lstat(target);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_gid, 4400u);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_EQ(after.st_ino, before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Mirvane.ini")});
}

TEST_F(FileWriteTest, HardLinkedFileIsRewrittenForEveryName)
{
    const QString target = Path(QStringLiteral("a.txt"));
    const QString other = Path(QStringLiteral("b.txt"));
    Make(target, "old");
    ASSERT_EQ(::link(Sys(target).c_str(), Sys(other).c_str()), 0);
    EXPECT_FALSE(TryReplaceFile(target, "new"));
    EXPECT_EQ(Read(other), "new");
    EXPECT_EQ(Lstat(target).st_ino, Lstat(other).st_ino);
}

TEST_F(FileWriteTest, LinkIsFollowedAndKept)
{
    const QString real = Path(QStringLiteral("vrai.csv"));
    const QString link = Path(QStringLiteral("lien.csv"));
    const QString dangling = Path(QStringLiteral("pendant.csv"));
    Make(real, "old");
    ASSERT_EQ(::symlink("vrai.csv", Sys(link).c_str()), 0);
    ASSERT_EQ(::symlink("cible-absente.csv", Sys(dangling).c_str()), 0);

    EXPECT_FALSE(TryReplaceFile(link, "new"));
    EXPECT_TRUE(S_ISLNK(Lstat(link).st_mode));
    EXPECT_EQ(Read(real), "new");

    // A link to a name not made yet: the file is made there, the link stays.
    EXPECT_FALSE(TryReplaceFile(dangling, "made"));
    EXPECT_TRUE(S_ISLNK(Lstat(dangling).st_mode));
    EXPECT_EQ(Read(Path(QStringLiteral("cible-absente.csv"))), "made");
}

TEST_F(FileWriteTest, LinkIsReplacedWhenAskedAndWhatItNamesIsNeverTouched)
{
    const QString victim = Path(QStringLiteral("victime.txt"));
    const QString planted = Path(QStringLiteral("Save_x.log"));
    Make(victim, "precious");
    ASSERT_EQ(::symlink(Sys(victim).c_str(), Sys(planted).c_str()), 0);

    FileWriteOptions options;
    options.link = LinkAtTarget::Replace;
    EXPECT_FALSE(TryWriteFile(Sys(planted), "backup", options));
    EXPECT_EQ(Read(victim), "precious");
    EXPECT_TRUE(S_ISREG(Lstat(planted).st_mode));
    EXPECT_EQ(Read(planted), "backup");

    // Without replacing, any name already taken fails.
    options.replaceExisting = false;
    const auto taken = TryWriteFile(Sys(planted), "again", options);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->errorNumber, EEXIST);
    EXPECT_EQ(Read(planted), "backup");
}

TEST_F(FileWriteTest, PipeIsWrittenIntoAndKept)
{
    const QString fifo = Path(QStringLiteral("tube"));
    ASSERT_EQ(::mkfifo(Sys(fifo).c_str(), 0600), 0);
    // The reader opens the pipe as the writer does, and reads to the end.
    std::future<std::string> reader = std::async(std::launch::async, [path = Sys(fifo)] {
        std::string got;
        const int fd = ::open(path.c_str(), O_RDONLY);
        char buffer[4096];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<size_t>(n));
        if (fd >= 0)
            ::close(fd);
        return got;
    });
    const std::string bytes(200000, 'p');
    EXPECT_FALSE(TryReplaceFile(fifo, bytes));
    EXPECT_EQ(reader.get(), bytes);
    EXPECT_TRUE(S_ISFIFO(Lstat(fifo).st_mode));
    EXPECT_EQ(Names(), QStringList{QStringLiteral("tube")});
}

TEST_F(FileWriteTest, DeviceIsWrittenIntoAndKept)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a device node";
    // The null device, made in the temporary folder.
    const QString device = Path(QStringLiteral("nul"));
    ASSERT_EQ(::mknod(Sys(device).c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    EXPECT_FALSE(TryReplaceFile(device, "swallowed"));
    const struct stat after = Lstat(device);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, makedev(1, 3));
    EXPECT_EQ(Names(), QStringList{QStringLiteral("nul")});
}

TEST_F(FileWriteTest, FolderAndMissingFolderAreRefusedBeforeAnythingIsMade)
{
    const auto folder = TryReplaceFile(m_dir.path(), "x");
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->creating);
    EXPECT_EQ(folder->errorNumber, EISDIR);
    const auto missing = TryReplaceFile(Path(QStringLiteral("absent/x.txt")), "x");
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->creating);
    EXPECT_EQ(Names(), QStringList());
}

TEST_F(FileWriteTest, LongestLegalNamesCanBeWritten)
{
    for (const int length : {249, 250, 254, 255}) {
        SCOPED_TRACE(length);
        const QString name = QString(length - 4, QLatin1Char('n')) + QStringLiteral(".csv");
        EXPECT_FALSE(TryReplaceFile(Path(name), "x"));
        EXPECT_EQ(Read(Path(name)), "x");
        EXPECT_FALSE(TryReplaceFile(Path(name), "y"));
        EXPECT_EQ(Read(Path(name)), "y");
        QFile::remove(Path(name));
    }
    EXPECT_EQ(Names(), QStringList());
}

TEST_F(FileWriteTest, FileSizeLimitFailsTheWriteAndKeepsTheOldFile)
{
    const QString target = Path(QStringLiteral("rapport.txt"));
    Make(target, "old content");
    std::optional<FileReplaceFailure> failure;
    {
        const FileSizeLimit limit(10);
        failure = TryReplaceFile(target, std::string(100, 'x'));
    }
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->creating);
    EXPECT_EQ(failure->errorNumber, EFBIG);
    EXPECT_EQ(Read(target), "old content");
    EXPECT_EQ(Names(), QStringList{QStringLiteral("rapport.txt")});
}

TEST_F(FileWriteTest, StreamedWriteLeavesTheTargetUntilCommitAndNothingWhenAbandoned)
{
    const QString target = Path(QStringLiteral("flux.csv"));
    Make(target, "old");
    {
        FileWriter writer(Sys(target));
        ASSERT_FALSE(writer.Open());
        ASSERT_TRUE(writer.Write("part 1;"));
        ASSERT_TRUE(writer.Write("part 2"));
        EXPECT_EQ(Read(target), "old");
        // Abandoned: no commit.
    }
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(Names(), QStringList{QStringLiteral("flux.csv")});
    FileWriter writer(Sys(target));
    ASSERT_FALSE(writer.Open());
    ASSERT_TRUE(writer.Write("new"));
    EXPECT_FALSE(writer.Commit());
    EXPECT_EQ(Read(target), "new");
}
