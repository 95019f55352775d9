// Whole files on disk; see FileWrite.h.
#include "tools/FileWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

bool ReadFileBytes(const AnsiString& path, std::string& bytes)
{
    QFile file(AnsiToQString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    bytes.assign(content.constData(), static_cast<size_t>(content.size()));
    return true;
}

std::optional<FileReplaceFailure> TryReplaceFile(const QString& path, std::string_view bytes)
{
    // QSaveFile writes a temporary file beside the target, gives it the old
    // file's permissions and renames it over the target on commit; it refuses
    // an existing file that is not writable.
    if (QFileInfo(path).isDir())
        return FileReplaceFailure{true, EISDIR};
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return FileReplaceFailure{true, errno ? errno : EACCES};
    // QSaveFile buffers the bytes and its commit renames the temporary file
    // even when writing it out fails (disk full, size limit): flush first.
    errno = 0;
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !file.flush()) {
        const int error = errno ? errno : EIO;
        file.cancelWriting();
        return FileReplaceFailure{false, error};
    }
    errno = 0;
    if (!file.commit())
        return FileReplaceFailure{false, errno ? errno : EIO};
    return std::nullopt;
}

bool ReplaceFileBytes(const AnsiString& path, const std::string& bytes)
{
    return !TryReplaceFile(AnsiToQString(path), bytes);
}
