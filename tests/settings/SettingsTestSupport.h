#pragma once
// Shared pieces of the settings tests: a fixture with a fresh registry store,
// a temporary folder for settings files and a recorder of the messages shown,
// plus a scoped limit on file sizes that makes file writes of this process
// fail for real.

#include "settings/MirvaneIniU.h"
#include "support/FileSizeLimit.h"
#include "support/MessageRecorder.h"
#include "support/TestFiles.h"
#include "tools/AnsiText.h"
#include "tools/Constantes.h"
#include "tools/FonctionsUtiles.h"
#include "tools/RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

inline bool PathExists(const AnsiString& path)
{
    return QFile::exists(QString::fromLocal8Bit(path));
}

inline void RemovePath(const AnsiString& path)
{
    const QString name = QString::fromLocal8Bit(path);
    if (QFileInfo(name).isDir())
        QDir(name).removeRecursively();
    else
        QFile::remove(name);
}

// Lines joined with CR LF after each, as the settings files are written.
inline std::string CrLfLines(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

// Holds an exclusive lock shared by every settings test program: they all
// live in one folder, and a settings file beside the program is seen by all
// of them, so one test at a time uses that folder.
class ExeFolderLock
{
public:
    ExeFolderLock() : m_fd(::open(ExeRelativePath("settings-tests.lock").c_str(), O_RDWR | O_CREAT, 0644))
    {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~ExeFolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    ExeFolderLock(const ExeFolderLock&) = delete;
    ExeFolderLock& operator=(const ExeFolderLock&) = delete;

private:
    int m_fd;
};

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_lock = std::make_unique<ExeFolderLock>();
        RemovePath(RegistryFilePath(RegistryRoot::CurrentUser));
        RemovePath(RegistryFilePath(RegistryRoot::LocalMachine));
        RemovePath(ExeRelativePath(SettingsFileName()));
    }

    void TearDown() override
    {
        RemovePath(ExeRelativePath(SettingsFileName()));
        m_lock.reset();
    }

    AnsiString Folder() const { return m_dir.path().toLocal8Bit().toStdString(); }
    AnsiString IniPath() const { return Folder() + "/" + SettingsFileName(); }

    // Points the registry's install folder at `folder`.
    static void SetInstallPath(const AnsiString& folder)
    {
        TRegistry registry(RegistryRoot::CurrentUser);
        ASSERT_TRUE(registry.OpenKey(RegistryKeyPath(), true));
        registry.WriteString("InstallPath", folder);
    }

    std::unique_ptr<ExeFolderLock> m_lock;
    QTemporaryDir m_dir;
    MessageRecorder m_recorder;
    std::vector<AnsiString>& m_messages = m_recorder.messages;
};
