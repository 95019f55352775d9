// The program body of SelectSQL: start-up in order, event loop, end.
#include "app/SelectSQL.h"

#include "app/FormSelectSQLU.h"
#include "data/UDBExpressConnection.h"
#include "settings/MirvaneIniU.h"
#include "tools/Constantes.h"
#include "tools/Errors.h"
#include "tools/FileWrite.h"
#include "tools/TarnTools.h"
#include "ui/Application.h"

#include <csignal>

TDBExpressConnection* DBExpressConnection = nullptr;
TFormSelectSQL* FormSelectSQL = nullptr;

void InitializeUnits()
{
    IgnoreFileSizeSignal();
    // A pipe whose reader has gone fails the write with a message instead of
    // ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    RegisterTarnToolsClasses();
    InstallMessageDialog();
    SetDataModuleErrorHandler([](const std::exception& error) { ShowException(error); });
}

TSelectSQLProgram::TSelectSQLProgram()
{
    m_settings = std::make_unique<TMirvaneIni>(nullptr, AnsiString());
    Settings = m_settings.get();
    try {
        m_dataModule = std::make_unique<TDBExpressConnection>();
        DBExpressConnection = m_dataModule.get();
        CurrentConnection = m_dataModule->Database;
        m_mainWindow = std::make_unique<TFormSelectSQL>(m_dataModule->Database, Settings);
        FormSelectSQL = m_mainWindow.get();
    } catch (...) {
        // The data module made so far ends with the program, as at a normal
        // end; the program-wide settings component still never does.
        CurrentConnection = nullptr;
        DBExpressConnection = nullptr;
        KeepSettingsForever();
        throw;
    }
}

TSelectSQLProgram::~TSelectSQLProgram()
{
    m_mainWindow.reset();
    FormSelectSQL = nullptr;
    CurrentConnection = nullptr;
    m_dataModule.reset();
    DBExpressConnection = nullptr;
    KeepSettingsForever();
}

void TSelectSQLProgram::KeepSettingsForever()
{
    // Destroying the component would write the settings back; the program-wide
    // one must not.
    KeepProgramSettings(std::move(m_settings));
}

int RunSelectSQLProgram()
{
    try {
        TSelectSQLProgram program;
        program.MainWindow().show();
        return QApplication::exec();
    } catch (const std::exception& error) {
        return ShowStartupError(error);
    } catch (...) {
        return ShowStartupError(EMirvaneError("Exception inconnue"));
    }
}

int RunSelectSQL(int argc, char** argv)
{
    InitializeUnits();
    TApplication application(argc, argv);
    return RunSelectSQLProgram();
}
