// The journal component ZorTextFile, the component list ZorListComponents and
// their path and file helpers; see TarnTools.h.
#include "tools/TarnTools.h"

#include "tools/Errors.h"
#include "tools/FileNames.h"
#include "tools/FileWrite.h"
#include "tools/LetterCase.h"
#include "tools/RegionalSettings.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const char LineEnd[] = "\r\n";

// A file descriptor closed on scope exit.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }
    // Closes now; false (errno set) when closing fails.
    bool Close() { return ::close(Release()) == 0; }

private:
    int m_fd;
};

bool IsSeparator(char c)
{
    return c == '\\' || c == '/' || c == ':';
}

size_t LastSeparator(const AnsiString& path)
{
    for (size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1]))
            return i - 1;
    return AnsiString::npos;
}

bool HasHtmlExtension(const AnsiString& path)
{
    const size_t dot = path.rfind('.');
    const size_t separator = LastSeparator(path);
    if (dot == AnsiString::npos || (separator != AnsiString::npos && dot < separator))
        return false;
    const AnsiString extension = AsciiLowerCase(path.substr(dot));
    return extension == ".html" || extension == ".htm";
}

// The current local date and time as the short date, a blank and the long time.
AnsiString CurrentDateTimeText()
{
    const QDateTime now = QDateTime::currentDateTime();
    AnsiString text;
    AppendShortDate(text, now.date().year(), now.date().month(), now.date().day());
    text += ' ';
    AppendLongTime(text, now.time().hour(), now.time().minute(), now.time().second());
    return text;
}

bool FileExists(const AnsiString& path)
{
    struct stat info;
    return ::stat(SystemFileName(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

} // namespace

// ---- Path and file helpers ----------------------------------------------------

AnsiString CombinePath(const AnsiString& directory, const AnsiString& name)
{
    if (directory.empty())
        return name;
    const bool slash = directory.find('/') != AnsiString::npos && directory.find('\\') == AnsiString::npos;
    const char separator = slash ? '/' : '\\';
    if (directory.back() == separator)
        return directory + name;
    return directory + separator + name;
}

void CopyFileOrFail(const AnsiString& source, const AnsiString& destination, bool overwrite)
{
    if (source == destination)
        return;
    const std::string from = SystemFileName(source);
    const std::string to = SystemFileName(destination);
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0)
        throw EMirvaneError(SystemErrorText(errno));
    struct stat info;
    if (::fstat(in.Get(), &info) != 0)
        throw EMirvaneError(SystemErrorText(errno));
    // Another spelling of the source ("dir/./a" for "dir/a", a hard link):
    // copying would empty the file it reads.
    struct stat target;
    if (::lstat(to.c_str(), &target) == 0 && target.st_dev == info.st_dev && target.st_ino == info.st_ino)
        throw EMirvaneError(Ansi("Impossible de copier le fichier \"") + source + Ansi("\" sur lui-même"));

    // The copy takes the destination name itself: a symbolic link planted
    // there is replaced, never followed.
    FileWriteOptions options;
    options.link = LinkAtTarget::Replace;
    options.replaceExisting = overwrite;
    options.newFileMode = info.st_mode & 0777;
    FileWriter out(to, options);
    if (const auto failure = out.Open())
        throw EMirvaneError(SystemErrorText(failure->errorNumber));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(in.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw EMirvaneError(SystemErrorText(errno));
        }
        if (got == 0)
            break;
        if (!out.Write(std::string_view(buffer, size_t(got))))
            throw EMirvaneError(SystemErrorText(out.ErrorNumber()));
    }
    if (const auto failure = out.Commit())
        throw EMirvaneError(SystemErrorText(failure->errorNumber));
}

int64_t FileSizeOf(const AnsiString& path)
{
    FileDescriptor file(::open(SystemFileName(path).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info;
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0)
        return 0;
    return int64_t(info.st_size);
}

AnsiString JournalBackupPath(const AnsiString& path, const QDateTime& when)
{
    // The backup keeps the file's own folder text, separator included: for a
    // folder that names its separator this is CombinePath(folder, name), and a
    // one-level folder such as "logs/app.log" keeps its "/" (CombinePath would
    // choose "\" for a folder text without one, and miss the folder).
    const size_t separator = LastSeparator(path);
    const size_t nameStart = separator == AnsiString::npos ? 0 : separator + 1;
    const AnsiString stamp = when.toString(QStringLiteral("ddMMyy_HH'H'mm")).toStdString();
    return path.substr(0, nameStart) + "Save_" + stamp + "_" + path.substr(nameStart);
}

// ---- ZorTextFile --------------------------------------------------------------

ZorTextFile::ZorTextFile(QObject* owner) : QObject(owner) {}

ZorTextFile::~ZorTextFile()
{
    CloseQuietly();
}

void ZorTextFile::SetPathFileName(const AnsiString& path)
{
    m_pathFileName = path;
    CloseQuietly();
    m_isHtml = HasHtmlExtension(path);
    // An empty path leaves the journal unbound: a stored journal that was never
    // given a file loads without error, and its writes fail.
    if (!path.empty() && !FileExists(path)) {
        CreateFile();
        if (!m_keepOpen)
            CloseQuietly();
    }
}

void ZorTextFile::CheckSize()
{
    m_linesSinceCheck = 0;
    if (m_maxLines == 0)
        return;
    CloseQuietly();
    if (FileSizeOf(m_pathFileName) > m_maxLines)
        SaveAndClear();
}

void ZorTextFile::SaveAndClear()
{
    CloseQuietly();
    CopyFileOrFail(m_pathFileName, JournalBackupPath(m_pathFileName, QDateTime::currentDateTime()), true);
    CreateFile();
    if (!m_keepOpen)
        CloseQuietly();
}

void ZorTextFile::SetMaxLines(int limit)
{
    m_maxLines = limit;
    m_checkInterval = limit >= 100000 ? limit / 10000 : 30;
}

void ZorTextFile::WriteLine(const AnsiString& text, bool asLine)
{
    WriteRetrying(Entry(m_addDateTime ? CurrentDateTimeText() + ' ' + text : text, asLine));
    // A flush error is ignored while the file stays open. When it is closed
    // after the entry the flush is the close's own write, and the C library
    // drops a buffer it failed to write, so its error is the close's error.
    const bool flushed = std::fflush(m_file.get()) == 0;
    const int flushError = errno;
    if (!m_keepOpen) {
        CloseOrFail();
        if (!flushed)
            FailWrite(flushError);
    }
    CountLines(1);
}

void ZorTextFile::WriteStrings(const std::vector<AnsiString>* lines, bool asLines)
{
    if (!lines)
        return;
    AnsiString block;
    if (m_addDateTime)
        block += CurrentDateTimeText() + LineEnd;
    for (const AnsiString& line : *lines)
        block += Entry(line, asLines);
    WriteRetrying(block);
    if (std::fflush(m_file.get()) != 0) {
        const int flushError = errno;
        if (!m_keepOpen)
            CloseQuietly();
        FailWrite(flushError);
    }
    if (!m_keepOpen)
        CloseOrFail();
    CountLines(int64_t(lines->size()));
}

void ZorTextFile::CloseQuietly()
{
    m_file.reset();
}

AnsiString ZorTextFile::Entry(const AnsiString& text, bool asLine) const
{
    if (!asLine)
        return text;
    if (m_isHtml)
        return "<br>" + text;
    return text + LineEnd;
}

void ZorTextFile::CountLines(int64_t added)
{
    if (m_maxLines == 0)
        return;
    m_linesSinceCheck = int(std::min<int64_t>(int64_t(m_linesSinceCheck) + added, INT32_MAX));
    if (m_linesSinceCheck <= m_checkInterval)
        return;
    try {
        CheckSize();
    } catch (const std::exception&) {
        // The entry is written; a failed check or backup is tried again later.
    }
}

void ZorTextFile::CreateFile()
{
    CloseQuietly();
    m_file.reset(std::fopen(SystemFileName(m_pathFileName).c_str(), "wbe"));
    if (!m_file)
        throw EMirvaneError(CannotCreateFileMessage(m_pathFileName, errno));
}

void ZorTextFile::OpenForAppend()
{
    CloseQuietly();
    // Appending never creates the file: a journal deleted meanwhile fails.
    FileDescriptor fd(::open(SystemFileName(m_pathFileName).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (fd.Get() < 0)
        throw EMirvaneError(CannotOpenFileMessage(m_pathFileName, errno));
    m_file.reset(::fdopen(fd.Get(), "ab"));
    if (!m_file)
        throw EMirvaneError(CannotOpenFileMessage(m_pathFileName, errno));
    fd.Release();
}

bool ZorTextFile::TryWrite(const AnsiString& bytes)
{
    if (!m_file) {
        errno = EBADF;
        return false;
    }
    return std::fwrite(bytes.data(), 1, bytes.size(), m_file.get()) == bytes.size();
}

void ZorTextFile::WriteRetrying(const AnsiString& bytes)
{
    if (TryWrite(bytes))
        return;
    if (!m_openOnFirstLine)
        OpenForAppend();
    if (!TryWrite(bytes))
        FailWrite(errno);
}

void ZorTextFile::CloseOrFail()
{
    std::FILE* file = m_file.release();
    if (file && std::fclose(file) != 0)
        FailWrite(errno);
}

void ZorTextFile::FailWrite(int errorNumber) const
{
    throw EMirvaneError(Ansi("Impossible d'écrire dans le fichier \"") + m_pathFileName + "\". " +
                        SystemErrorText(errorNumber));
}

// ---- ZorListComponents --------------------------------------------------------

ZorListComponents::ZorListComponents(QObject* owner) : ZorListComponents(owner, true) {}

ZorListComponents::ZorListComponents(QObject* owner, bool ownsObjects)
    : QObject(owner), m_ownsObject(ownsObjects)
{}

ZorListComponents::~ZorListComponents()
{
    std::vector<QPointer<QObject>> items = std::move(m_items);
    m_items.clear();
    for (QPointer<QObject>& item : items)
        if (item)
            QObject::disconnect(item, &QObject::destroyed, this, nullptr);
    if (m_ownsObject)
        for (QPointer<QObject>& item : items)
            delete item.data(); // an item listed twice is null the second time
}

int ZorListComponents::Add(QObject* component)
{
    if (!component || component == this)
        throw EMirvaneError(Ansi("Composant invalide pour la liste ") + QStringToAnsi(objectName()));
    Append(component);
    return count() - 1;
}

std::vector<QObject*> ZorListComponents::Items() const
{
    return {m_items.begin(), m_items.end()};
}

QObject* ZorListComponents::Item(int index) const
{
    return index >= 0 && index < count() ? m_items[size_t(index)].data() : nullptr;
}

void ZorListComponents::Append(QObject* component)
{
    m_items.emplace_back(component);
    connect(component, &QObject::destroyed, this, &ZorListComponents::Drop, Qt::UniqueConnection);
}

void ZorListComponents::Drop(QObject* component)
{
    std::erase_if(m_items,
                  [component](const QPointer<QObject>& item) { return item.isNull() || item == component; });
}

void ZorListComponents::DefineProperties(ComponentFiler& filer)
{
    filer.DefineBinaryProperty(
        "ListCompo", [this](ComponentReader& reader) { ReadListCompo(reader); },
        [this](ComponentWriter& writer) { WriteListCompo(writer); }, true);
}

void ZorListComponents::ReadListCompo(ComponentReader& reader)
{
    for (int i = 0; i < m_countToRead; ++i) {
        std::unique_ptr<QObject> component = reader.ReadComponent();
        component->setParent(this);
        Append(component.release());
    }
}

void ZorListComponents::WriteListCompo(ComponentWriter& writer) const
{
    for (const QPointer<QObject>& item : m_items)
        if (item)
            writer.WriteComponent(*item);
}

void RegisterTarnToolsClasses()
{
    RegisterClass<ZorTextFile>();
    RegisterClass<ZorListComponents>();
}
