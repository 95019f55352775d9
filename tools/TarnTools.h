#pragma once
// Shared components of the suite: ZorTextFile, a journal that appends entries
// (plain text or HTML, optionally dated) to one file and sets the file aside
// under a dated "Save_" name when it grows beyond a limit; ZorListComponents,
// an ordered list of components stored with the list when its owner is
// streamed. Both are created by class name from component streams once
// RegisterTarnToolsClasses() has run.

#include "tools/AnsiText.h"
#include "tools/ComponentStream.h"
#include "tools/FileWrite.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// ---- Path and file helpers ----------------------------------------------------

// The directory and the name joined: an empty directory gives the name alone;
// the separator is "/" when the directory holds "/" and no "\", else "\"; it
// is not doubled when the directory already ends with it.
AnsiString CombinePath(const AnsiString& directory, const AnsiString& name);
// Copies `source` to `destination` (nothing when both are the same text). With
// `overwrite` false an existing destination fails the copy. A failure raises
// EMirvaneError with the system's text for the error.
void CopyFileOrFail(const AnsiString& source, const AnsiString& destination, bool overwrite);
// The size of the file in bytes, or 0 when it cannot be opened.
int64_t FileSizeOf(const AnsiString& path);
// Where ZorTextFile::SaveAndClear copies the journal `path` at `when`: beside
// it, named "Save_" + ddmmyy_hhHnn + "_" + its file name (everything after the
// last "\", "/" or ":").
AnsiString JournalBackupPath(const AnsiString& path, const QDateTime& when);

// ---- ZorTextFile --------------------------------------------------------------

// Entries are 8-bit text; a line ends with CR LF. In an HTML journal (".html"
// or ".htm") each line entry is "<br>" and the text, with no line end.
class ZorTextFile : public QObject
{
    Q_OBJECT
    Q_PROPERTY(std::string pathFileName READ pathFileName WRITE SetPathFileName)
    Q_PROPERTY(bool KeepOpen READ KeepOpen WRITE SetKeepOpen)
    Q_PROPERTY(bool OpenOnFirstLine READ OpenOnFirstLine WRITE SetOpenOnFirstLine)
    Q_PROPERTY(int MaxLines READ MaxLines WRITE SetMaxLines)
    Q_PROPERTY(bool addDateTime READ addDateTime WRITE SetAddDateTime)

public:
    explicit ZorTextFile(QObject* owner = nullptr);
    ~ZorTextFile() override;

    // Rebinds the journal to `path`: closes the current file, and when no file
    // exists at `path` creates it empty at once (left open when KeepOpen). An
    // existing file is left closed and untouched; an empty path binds no file.
    // Creation errors pass.
    virtual void SetPathFileName(const AnsiString& path);
    // Size check: when MaxLines is set and the file holds more bytes than
    // MaxLines, SaveAndClear. Leaves the file closed otherwise.
    virtual void CheckSize();
    // Copies the file to its "Save_" backup (JournalBackupPath) and starts it
    // again empty. A failed copy raises and leaves the file as it was.
    virtual void SaveAndClear();
    // Sets the limit in bytes (0 = none) and the number of entries between
    // size checks: MaxLines div 10000 from 100000 bytes on, else 30.
    virtual void SetMaxLines(int limit);
    // Writes one entry (dated when addDateTime); `asLine` ends it with CR LF
    // (or starts it with "<br>" in an HTML journal). A closed file is opened
    // for appending and the write retried, unless OpenOnFirstLine. With
    // KeepOpen false the file is closed after the entry; a write that the
    // close finds refused passes as an error.
    virtual void WriteLine(const AnsiString& text, bool asLine = true);
    // Writes every line of `lines` as entries of one block, after one line
    // holding the date and time when addDateTime. Nothing when `lines` is null.
    virtual void WriteStrings(const std::vector<AnsiString>* lines, bool asLines = true);
    // Closes the file, ignoring any error (also when it is not open).
    void CloseQuietly();

    const AnsiString& pathFileName() const { return m_pathFileName; }
    bool KeepOpen() const { return m_keepOpen; }
    void SetKeepOpen(bool keepOpen) { m_keepOpen = keepOpen; }
    bool OpenOnFirstLine() const { return m_openOnFirstLine; }
    void SetOpenOnFirstLine(bool openOnFirstLine) { m_openOnFirstLine = openOnFirstLine; }
    int MaxLines() const { return m_maxLines; }
    bool addDateTime() const { return m_addDateTime; }
    void SetAddDateTime(bool addDateTime) { m_addDateTime = addDateTime; }

    int CheckInterval() const { return m_checkInterval; }
    int LinesSinceCheck() const { return m_linesSinceCheck; }
    bool IsHtml() const { return m_isHtml; }
    bool IsOpen() const { return m_file != nullptr; }

private:
    void CreateFile();
    void OpenForAppend();
    bool TryWrite(const AnsiString& bytes);
    void WriteRetrying(const AnsiString& bytes);
    void CloseOrFail();
    void CountLines(int64_t added);
    AnsiString Entry(const AnsiString& text, bool asLine) const;
    [[noreturn]] void FailWrite(int errorNumber) const;

    AnsiString m_pathFileName;
    bool m_keepOpen = true;
    bool m_openOnFirstLine = false;
    int m_maxLines = 0;
    bool m_addDateTime = false;
    std::unique_ptr<std::FILE, FileCloser> m_file;
    int m_linesSinceCheck = 0;
    int m_checkInterval = 0;
    bool m_isHtml = false;
};

// ---- ZorListComponents --------------------------------------------------------

// An ordered list of components stored inside the list when it is streamed:
// the published `count` and `OwnsObject`, then the extra data "ListCompo", the
// listed components one complete record after the other.
//
// `count` is always the number of listed components: a component destroyed
// elsewhere leaves the list and the count at once, so a stored list never
// claims more components than it holds. Setting `count` (what loading does)
// only tells the next "ListCompo" read how many records to expect.
//
// Components the list creates while loading are its Qt children; with
// OwnsObject the list also destroys, when it is destroyed, the components
// added to it that are still alive. The list's own Qt children are not stored
// as child records (they are its items).
class ZorListComponents : public QObject, public StreamableComponent
{
    Q_OBJECT
    Q_PROPERTY(int count READ count WRITE SetCount)
    Q_PROPERTY(bool OwnsObject READ OwnsObject WRITE SetOwnsObject)

public:
    explicit ZorListComponents(QObject* owner = nullptr);
    ZorListComponents(QObject* owner, bool ownsObjects);
    ~ZorListComponents() override;

    // Appends `component` and returns its index. A null component, or the
    // list itself, raises EMirvaneError.
    virtual int Add(QObject* component);

    int count() const { return int(m_items.size()); }
    void SetCount(int count) { m_countToRead = count; }
    bool OwnsObject() const { return m_ownsObject; }
    void SetOwnsObject(bool ownsObject) { m_ownsObject = ownsObject; }
    // The listed components, in order.
    std::vector<QObject*> Items() const;
    QObject* Item(int index) const;

    void DefineProperties(ComponentFiler& filer) override;
    bool StoresChildren() const override { return false; }

private:
    void Append(QObject* component);
    void Drop(QObject* component);
    void ReadListCompo(ComponentReader& reader);
    void WriteListCompo(ComponentWriter& writer) const;

    std::vector<QPointer<QObject>> m_items;
    int m_countToRead = 0;
    bool m_ownsObject = true;
};

// Registers ZorTextFile and ZorListComponents by class name (start-up; a
// second call changes nothing).
void RegisterTarnToolsClasses();
