#pragma once
// TDBExpressConnection, the connection data module: the SQL connection
// `Database` with its stored properties and parameter list, the result set
// `CDS` bound to it, and the module's own settings component from which
// DataModuleCreate fills the user name, password, database and dialect.

#include "data/SqlConnection.h"
#include "data/TarnClientDataSet.h"

#include <QObject>

#include <exception>
#include <functional>

class TMirvaneIni;

// Shows an error raised inside DataModuleCreate. The program installs its
// application error box (ShowException); without a handler the message goes
// to DisplayMessage. Returns the previous handler.
using TDataModuleErrorHandler = std::function<void(const std::exception&)>;
TDataModuleErrorHandler SetDataModuleErrorHandler(TDataModuleErrorHandler handler);

class TDBExpressConnection : public QObject
{
    Q_OBJECT
public:
    // Applies the stored state, then runs DataModuleCreate. `iniFolder` is
    // handed to the module's settings component (first folder searched for
    // the settings file; empty for the usual search).
    explicit TDBExpressConnection(QObject* owner = nullptr, const AnsiString& iniFolder = {});
    ~TDBExpressConnection() override;

    TTarnClientDataSet* CDS = nullptr;  // owned
    TSQLConnection* Database = nullptr; // owned

    // Fills the parameter list from the settings and binds CDS to Database.
    // An error inside is shown through the data-module error handler and ends
    // the remaining steps; the module is still created.
    void DataModuleCreate(QObject* sender);
    // OnReconcileError of CDS: the operator's choice in the reconcile-error
    // dialog ("Erreur de mise à jour"); Abort when it is closed.
    void ReconcileError(TTarnClientDataSet* dataSet, const EMirvaneError& e, TUpdateKind updateKind,
                        TReconcileAction& action);

    // The module's own settings component, or nullptr when it could not be made.
    TMirvaneIni* Settings() const { return m_settings; }

private:
    TMirvaneIni* m_settings = nullptr; // owned (child of the module)
    AnsiString m_iniFolder;
};
