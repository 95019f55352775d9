#pragma once
// The program's one way to write a file. Every writer (CSV, report text, RTF,
// settings, registry store, information window, journal backups) goes through
// FileWriter:
//
// - A regular file is written to a temporary file beside it, synced to disk and
//   renamed over it, so that a failure at any step leaves the old file whole.
//   The new file keeps the old one's owner, group and permissions. Where they
//   cannot be given to the new file (another owner, a group the writer is not
//   in) or the file has other hard links, the file is rewritten in place
//   instead, after its whole new size has been reserved on the disk: a shared
//   file never leaves its group. The folder must take new files.
// - A symbolic link is followed and the file it names is written; the link
//   stays (or, for LinkAtTarget::Replace, the link itself is replaced and
//   what it names is never touched).
// - A pipe, a device or a terminal is written into; it is never replaced.
// - A folder is refused (EISDIR).
//
// Temporary names are short, so any legal target name can be written. Under
// a file-size limit the write fails with EFBIG, provided SIGXFSZ is ignored
// (IgnoreFileSizeSignal).
//
// The unit also reads a whole file at once and holds the closer of a C stream.

#include "tools/AnsiText.h"

#include <QString>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// Closes a C stream held by a std::unique_ptr.
struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole content of `path`; false when it cannot be read (missing, a folder, ...).
bool ReadFileBytes(const AnsiString& path, std::string& bytes);

// Which step failed: the file could not be made (`creating`, with the
// system's error number), or its bytes could not be written out (disk full,
// size limit, I/O error).
struct FileReplaceFailure
{
    bool creating = true;
    int errorNumber = 0;
};

enum class LinkAtTarget { Follow, Replace };

struct FileWriteOptions
{
    LinkAtTarget link = LinkAtTarget::Follow;
    // False: a name that already exists fails the write with EEXIST.
    bool replaceExisting = true;
    // Permission bits of a file that does not exist yet; none: 0666 less the umask.
    std::optional<mode_t> newFileMode;
};

class FileWriter
{
public:
    // `systemPath` is the file system's name (see FileNames.h).
    explicit FileWriter(std::string systemPath, FileWriteOptions options = {});
    // Removes the temporary file unless Commit succeeded.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Prepares the write; nothing is changed at the target yet (a pipe or a
    // device is opened).
    std::optional<FileReplaceFailure> Open();
    // Appends bytes; false when the system refuses them (ErrorNumber tells why).
    bool Write(std::string_view bytes);
    int ErrorNumber() const { return m_error; }
    // Puts the bytes written in place of the target.
    std::optional<FileReplaceFailure> Commit();
    // The temporary file being written beside the target ("" when none), for
    // a last-resort cleanup from elsewhere when the writer cannot run its own.
    const std::string& TemporaryPath() const { return m_temporary; }

private:
    enum class Way { None, Into, Beside };

    std::optional<FileReplaceFailure> OpenTemporary();
    std::optional<FileReplaceFailure> CommitBeside();
    std::optional<FileReplaceFailure> RewriteInPlace();
    void Discard();

    std::string m_path;
    FileWriteOptions m_options;
    std::string m_final;
    std::string m_temporary;
    Way m_way = Way::None;
    int m_fd = -1;
    int m_error = 0;
    bool m_exists = false;
    uid_t m_oldOwner = 0;
    gid_t m_oldGroup = 0;
    mode_t m_oldMode = 0;
    nlink_t m_oldLinks = 1;
};

// `bytes` written to the file named by the system name `systemPath`.
std::optional<FileReplaceFailure> TryWriteFile(const std::string& systemPath, std::string_view bytes,
                                               const FileWriteOptions& options = {});
// The same for a Unicode path (Qt's encoding of file names).
std::optional<FileReplaceFailure> TryReplaceFile(const QString& path, std::string_view bytes);
// The same for an 8-bit path; false when any step fails.
bool ReplaceFileBytes(const AnsiString& path, const std::string& bytes);

// Makes a file-size limit fail writes with EFBIG instead of ending the
// process with SIGXFSZ. Program start-up.
void IgnoreFileSizeSignal();
