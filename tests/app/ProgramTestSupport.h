#pragma once
// Shared pieces of the query tool's tests: the program's own application
// object (so that errors escaping a handler reach its error box), a fixture
// with a temporary settings file found through the registry store's install
// folder, the operator's clicks delivered from the event loop, and readers of
// the modal windows the program shows. Whole-file helpers and the message
// recorder come from tests/support, the file size limit from the settings
// tests' support.
//
// Include this header from exactly one file of a test program: it defines the
// program's CreateTestApplication (support/ProgramApplication.h).

#include "app/FormRichEditInfo.h"
#include "app/FormSelectSQLU.h"
#include "app/SelectSQL.h"
#include "data/UDBExpressConnection.h"
#include "settings/SettingsTestSupport.h"
#include "support/FirebirdTestDb.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/ProgramApplication.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFiles.h"
#include "tools/AnsiText.h"
#include "tools/Constantes.h"
#include "tools/RegionalSettings.h"
#include "tools/RegistryStore.h"
#include "ui/Application.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace program_test {

// Runs `action` from the event loop, as an event handler of the program
// runs, and returns once it has ended, normally or by an error (which the
// application's notify shows in its error box).
inline void RunFromEventLoop(const std::function<void()>& action)
{
    bool done = false;
    QTimer::singleShot(0, qApp, [&done, &action] {
        struct MarkDone
        {
            bool& done;
            ~MarkDone() { done = true; }
        } mark{done};
        action();
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

inline void ClickAsOperator(QAbstractButton* button)
{
    RunFromEventLoop([button] { button->click(); });
}

// What an error box showed.
struct ErrorBoxSeen
{
    bool shown = false;
    QString title;
    QString text;
};

// Reads and closes the next error box (a QMessageBox).
inline std::shared_ptr<ErrorBoxSeen> ExpectErrorBox()
{
    auto seen = std::make_shared<ErrorBoxSeen>();
    WhenModal([seen](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen->shown = true;
            seen->title = box->windowTitle();
            seen->text = box->text();
            box->accept();
        }
    });
    return seen;
}

// Reads the text of the next report window and closes it.
inline std::shared_ptr<QString> ReadReport()
{
    auto report = std::make_shared<QString>();
    WhenModal([report](QWidget* modal) {
        if (auto* window = qobject_cast<TFRichEditInfo*>(modal))
            *report = window->editor->toPlainText();
        modal->close();
    });
    return report;
}

// A temporary install folder holding "Mirvane.ini", named as the install
// folder in the registry store, so that every settings component of the
// program finds it; French regional settings.
class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previousRegional = Regional();
        SetRegional(RegionalSettingsForLocale("fr_FR"));
        QFile::remove(QString::fromStdString(RegistryFilePath(RegistryRoot::CurrentUser)));
        TRegistry registry(RegistryRoot::CurrentUser);
        ASSERT_TRUE(registry.OpenKey("\\software\\Mirvane", true));
        registry.WriteString("InstallPath", InstallFolder());
    }

    void TearDown() override { SetRegional(m_previousRegional); }

    AnsiString InstallFolder() const { return m_dir.path().toStdString(); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QString IniPath() const { return Path(QStringLiteral("Mirvane.ini")); }

    // A settings file whose connection string is `database` ("path" or
    // "server:path", taken apart into BaseServer and BaseName).
    void WriteSettings(const std::string& database, const std::string& user = "SYSDBA",
                       const std::string& password = FirebirdTestDb::SysdbaPassword())
    {
        std::string server, base = database;
        const size_t colon = database.find(':');
        if (colon != std::string::npos && colon != 1) {
            server = database.substr(0, colon);
            base = database.substr(colon + 1);
        }
        WriteTestFile(IniPath(), "[General]\r\nBaseName=" + base + "\r\nBaseServer=" + server +
                                     "\r\nUserName=" + user + "\r\nPassword=" + password + "\r\n");
    }

private:
    QTemporaryDir m_dir;
    RegionalSettings m_previousRegional;
};

// The whole program started on a test database (named by its settings file),
// its main window shown, the platform dialogs answered by the test.
class RunningProgramTest : public ProgramTest
{
protected:
    void StartProgram(std::unique_ptr<FirebirdTestDb> db)
    {
        InitializeUnits();
        m_db = std::move(db);
        WriteSettings(m_db->DatabaseString());
        m_program = std::make_unique<TSelectSQLProgram>();
        Form().show();
    }
    void TearDown() override
    {
        m_program.reset();
        ProgramTest::TearDown();
    }

    TFormSelectSQL& Form() const { return m_program->MainWindow(); }
    TSQLConnection& Database() const { return *m_program->DataModule().Database; }

    // Types `query`, shows its report and returns the report's text.
    QString Report(const QString& query)
    {
        Form().Memo1->setPlainText(query);
        auto report = ReadReport();
        ClickAsOperator(Form().ButtonSelect);
        return *report;
    }

    std::unique_ptr<FirebirdTestDb> m_db;
    std::unique_ptr<TSelectSQLProgram> m_program;
    ScriptedDialogs m_dialogs;
    ModalGuard m_guard{60000};
};

} // namespace program_test
