// The program's one way to write a file; see FileWrite.h.
#include "tools/FileWrite.h"

#include "tools/FileNames.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The largest number of links FollowLinks goes through; a longer chain or a loop ends with ELOOP.
constexpr int kMaxLinks = 40;

// "a.txt" gives ".", "/a.txt" gives "/", "d/e/a.txt" gives "d/e"; used for temporary names and
// relative link targets.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The name a chain of symbolic links starting at `path` ends at (which may not
// exist yet); 0, or the error that stopped the walk.
int FollowLinks(std::string path, std::string& finalName)
{
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat info
        {
        };
        // The walk stops at the first name that is not a link, including one that does not exist,
        // so a dangling link yields the name it points to.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            finalName = path;
            return 0;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return errno;
        target.resize(static_cast<size_t>(n));
        if (target.empty())
            return ENOENT;
        // A relative target is read against the link's own folder: link "d/l" pointing to "x"
        // continues at "d/x".
        path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
    }
    return ELOOP;
}

mode_t NewFileMode()
{
    // The umask can only be read by setting it, so it is set to 0 and put straight back; with
    // umask 022 the mode is 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        // A write may take fewer bytes than asked; the loop moves on by what was taken and retries
        // after EINTR. A zero return is reported as EIO, so errno is never left meaningless.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void SyncFolder(const std::string& folder)
{
    // Syncing the folder makes the rename itself last on disk; an error here is not reported.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

FileReplaceFailure Creating(int errorNumber)
{
    // Zero becomes EIO, so every failure carries a nonzero error number for the messages.
    return FileReplaceFailure{true, errorNumber ? errorNumber : EIO};
}

FileReplaceFailure Writing(int errorNumber)
{
    return FileReplaceFailure{false, errorNumber ? errorNumber : EIO};
}

} // namespace

bool ReadFileBytes(const AnsiString& path, std::string& bytes)
{
    QFile file(AnsiToQString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    // A read that fails partway gives false rather than a shortened content.
    if (file.error() != QFileDevice::NoError)
        return false;
    bytes.assign(content.constData(), static_cast<size_t>(content.size()));
    return true;
}

FileWriter::FileWriter(std::string systemPath, FileWriteOptions options)
    : m_path(std::move(systemPath)), m_options(options)
{}

FileWriter::~FileWriter()
{
    // Anything not committed is undone: the descriptor is closed and the temporary file unlinked.
    Discard();
}

void FileWriter::Discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
}

std::optional<FileReplaceFailure> FileWriter::Open()
{
    if (m_path.empty())
        return Creating(ENOENT);
    struct stat info
    {
    };
    bool exists = false;
    bool nameTaken = false;
    if (m_options.link == LinkAtTarget::Follow) {
        // stat looks through links, so the checks apply to whatever the name finally designates.
        if (::stat(m_path.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode))
                return Creating(EISDIR);
            if (!S_ISREG(info.st_mode)) {
                // A pipe, a device, a terminal: written into, as it stands.
                if (!m_options.replaceExisting)
                    return Creating(EEXIST);
                // A pipe, device or terminal cannot be replaced by a rename, so it is written
                // straight into, with no temporary file.
                m_fd = ::open(m_path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
                if (m_fd < 0)
                    return Creating(errno);
                m_way = Way::Into;
                return std::nullopt;
            }
            exists = nameTaken = true;
        } else if (errno != ENOENT) {
            return Creating(errno);
        } else {
            struct stat link
            {
            };
            // stat failed with ENOENT; lstat still sees a dangling link, which counts as a taken
            // name.
            nameTaken = ::lstat(m_path.c_str(), &link) == 0;
        }
        // m_final becomes the end of the chain, where the new file goes, so the link itself stays.
        if (const int error = FollowLinks(m_path, m_final))
            return Creating(error);
    } else {
        m_final = m_path;
        // lstat does not follow links, so a link at the name is itself replaced and its target
        // left alone.
        if (::lstat(m_path.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode))
                return Creating(EISDIR);
            nameTaken = true;
            // Anything else than a regular file at the name is replaced by the new file.
            exists = S_ISREG(info.st_mode);
        } else if (errno != ENOENT) {
            return Creating(errno);
        }
    }
    // With replaceExisting false, any entry at the name, even a dangling link, fails here before
    // anything is created.
    if (nameTaken && !m_options.replaceExisting)
        return Creating(EEXIST);
    if (exists) {
        // The rename below needs only the folder's permission, so write permission on the old file
        // is checked here; a read-only file is refused with its errno.
        if (::access(m_final.c_str(), W_OK) != 0)
            return Creating(errno);
        m_oldOwner = info.st_uid;
        m_oldGroup = info.st_gid;
        // 07777 keeps the setuid, setgid and sticky bits along with the permissions.
        m_oldMode = info.st_mode & 07777;
        m_oldLinks = info.st_nlink;
    }
    m_exists = exists;
    return OpenTemporary();
}

std::optional<FileReplaceFailure> FileWriter::OpenTemporary()
{
    // The temporary file sits in the target's folder, so the final rename stays on one file
    // system; mkostemp fills in the six X in place.
    std::string name = FolderOf(m_final) + "/.selectsql-XXXXXX";
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0)
        return Creating(errno);
    m_temporary = name;
    m_way = Way::Beside;
    return std::nullopt;
}

bool FileWriter::Write(std::string_view bytes)
{
    // Before a successful Open, or after Commit, there is no descriptor.
    if (m_fd < 0) {
        m_error = EBADF;
        return false;
    }
    if (!WriteAll(m_fd, bytes.data(), bytes.size())) {
        m_error = errno;
        return false;
    }
    return true;
}

std::optional<FileReplaceFailure> FileWriter::Commit()
{
    switch (m_way) {
    case Way::None:
        return Creating(EBADF);
    case Way::Into: {
        // The descriptor is taken out first so that Discard never closes it a second time.
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0)
            return Writing(errno);
        return std::nullopt;
    }
    case Way::Beside:
        return CommitBeside();
    }
    return Creating(EBADF);
}

std::optional<FileReplaceFailure> FileWriter::CommitBeside()
{
    if (m_exists) {
        struct stat mine
        {
        };
        if (::fstat(m_fd, &mine) != 0)
            return Creating(errno);
        // fchown is only tried when owner or group differ; if it is refused, the new file could
        // not keep them, so the old file is rewritten instead.
        bool keepsOwner = true;
        if ((mine.st_uid != m_oldOwner || mine.st_gid != m_oldGroup) &&
            ::fchown(m_fd, m_oldOwner, m_oldGroup) != 0)
            keepsOwner = false;
        // Other names of the same file would keep the old content.
        if (!keepsOwner || m_oldLinks > 1)
            return RewriteInPlace();
        // Permissions are set after the owner, since a change of owner can clear the setuid and
        // setgid bits.
        if (::fchmod(m_fd, m_oldMode) != 0)
            return Creating(errno);
    } else if (::fchmod(m_fd, m_options.newFileMode.value_or(NewFileMode())) != 0) {
        return Creating(errno);
    }
    // Synced before the rename, so the final name never shows a file whose bytes are not yet on
    // disk.
    if (::fsync(m_fd) != 0)
        return Writing(errno);
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0)
        return Writing(errno);
    if (m_options.replaceExisting) {
        // Without replaceExisting, RENAME_NOREPLACE fails with EEXIST if a file appeared at the
        // name since Open.
        if (::rename(m_temporary.c_str(), m_final.c_str()) != 0)
            return Creating(errno);
    } else if (::renameat2(AT_FDCWD, m_temporary.c_str(), AT_FDCWD, m_final.c_str(), RENAME_NOREPLACE) != 0) {
        // EINVAL or ENOSYS means the flag is not supported; link then also refuses an existing
        // name.
        if (errno != EINVAL && errno != ENOSYS)
            return Creating(errno);
        // A file system without that rename: a second name, then the first one goes.
        if (::link(m_temporary.c_str(), m_final.c_str()) != 0)
            return Creating(errno);
        ::unlink(m_temporary.c_str());
    }
    // Nothing is left for Discard to remove.
    m_temporary.clear();
    SyncFolder(FolderOf(m_final));
    return std::nullopt;
}

std::optional<FileReplaceFailure> FileWriter::RewriteInPlace()
{
    // The end offset is the number of bytes written to the temporary file.
    const off_t size = ::lseek(m_fd, 0, SEEK_END);
    if (size < 0)
        return Writing(errno);
    const int out = ::open(m_final.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (out < 0)
        return Creating(errno);
    const auto fail = [out](int error) {
        ::close(out);
        return Writing(error);
    };
    // The whole new size first, so that a full disk or a size limit refuses
    // the write before a byte of the old content is lost.
    if (size > 0) {
        // posix_fallocate returns its error instead of setting errno; EOPNOTSUPP and EINVAL mean
        // no reservation is possible, and the copy goes on without one.
        const int reserved = ::posix_fallocate(out, 0, size);
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL)
            return fail(reserved);
    }
    // Copied in 64 KiB blocks at explicit offsets: 150 KiB takes blocks of 64, 64 and 22 KiB.
    char buffer[64 * 1024];
    for (off_t offset = 0; offset < size;) {
        const ssize_t got = ::pread(m_fd, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return fail(got < 0 ? errno : EIO);
        // pwrite may also take part of a block; the rest is written at the following offset.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(out, buffer + done, static_cast<size_t>(got - done), offset + done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return fail(put < 0 ? errno : EIO);
            done += put;
        }
        offset += got;
    }
    // Old bytes past the new size are cut off: a 5000-byte file rewritten with 1200 bytes keeps
    // 1200.
    if (::ftruncate(out, size) != 0 || ::fsync(out) != 0)
        return fail(errno);
    if (::close(out) != 0)
        return Writing(errno);
    // The temporary copy is no longer needed and is closed and removed.
    Discard();
    return std::nullopt;
}

std::optional<FileReplaceFailure> TryWriteFile(const std::string& systemPath, std::string_view bytes,
                                               const FileWriteOptions& options)
{
    FileWriter writer(systemPath, options);
    if (auto failure = writer.Open())
        return failure;
    // On every early return, the writer's destructor removes the temporary file.
    if (!writer.Write(bytes))
        return Writing(writer.ErrorNumber());
    return writer.Commit();
}

std::optional<FileReplaceFailure> TryReplaceFile(const QString& path, std::string_view bytes)
{
    // QFile::encodeName gives Qt's bytes for the Unicode name.
    return TryWriteFile(QFile::encodeName(path).toStdString(), bytes);
}

bool ReplaceFileBytes(const AnsiString& path, const std::string& bytes)
{
    // Every failure, whichever step it came from, gives false.
    return !TryWriteFile(SystemFileName(path), bytes);
}

void IgnoreFileSizeSignal()
{
    // With SIGXFSZ ignored, a write past the file-size limit returns EFBIG instead of ending the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
}
