#pragma once
// The program body of SelectSQL: unit initialisation, the program-wide
// objects made at start-up in their order (settings, connection data module,
// current connection, main window), the event loop, and the start-up error
// box. main() calls RunSelectSQL; tests drive TSelectSQLProgram under their
// own application object.

#include "tools/AnsiText.h"

#include <memory>

class TDBExpressConnection;
class TFormSelectSQL;
class TMirvaneIni;

// Program-wide objects (not owned through these references); the settings
// component `Settings` is declared with its class (settings/MirvaneIniU.h).
extern TDBExpressConnection* DBExpressConnection;
extern TFormSelectSQL* FormSelectSQL;

// Unit initialisation: class registrations, the message dialog behind
// DisplayMessage, the error box for errors of the data module's creation.
// A second call changes nothing.
void InitializeUnits();

// The objects of one run, made in the start-up order by the constructor:
// `Settings`, the data module `DBExpressConnection`, `CurrentConnection` and
// the main window `FormSelectSQL` (created, not shown). An error while making
// them passes on.
//
// At the end the main window goes first, then the data module, whose own
// settings component writes its settings back. The program-wide `Settings` is
// never destroyed, so that it never writes anything: it stays reachable
// through `Settings` until the process ends.
class TSelectSQLProgram
{
public:
    TSelectSQLProgram();
    ~TSelectSQLProgram();
    TSelectSQLProgram(const TSelectSQLProgram&) = delete;
    TSelectSQLProgram& operator=(const TSelectSQLProgram&) = delete;

    TFormSelectSQL& MainWindow() const { return *m_mainWindow; }
    TDBExpressConnection& DataModule() const { return *m_dataModule; }

private:
    // Leaves the program-wide settings component alive for the rest of the
    // process, without an owner.
    void KeepSettingsForever();

    std::unique_ptr<TMirvaneIni> m_settings;
    std::unique_ptr<TDBExpressConnection> m_dataModule;
    std::unique_ptr<TFormSelectSQL> m_mainWindow;
};

// Start-up steps 3 to 7 under the application object that exists: makes the
// program's objects, shows the main window and runs the event loop until it
// closes. An error before the event loop shows the "Erreur d'application"
// box; the result is then 1, else the event loop's exit status.
int RunSelectSQLProgram();

// The whole program: unit initialisation, the application object, then
// RunSelectSQLProgram. Returns the process exit status.
int RunSelectSQL(int argc, char** argv);
