// The connection data module; see UDBExpressConnection.h.
#include "data/UDBExpressConnection.h"

#include "settings/MirvaneIniU.h"
#include "tools/Constantes.h"
#include "tools/Errors.h"

namespace {

// The one handler shared by every data module, built on first use; it stays empty until
// SetDataModuleErrorHandler installs one.
TDataModuleErrorHandler& ErrorHandler()
{
    static TDataModuleErrorHandler handler;
    return handler;
}

void ShowDataModuleError(const std::exception& e)
{
    // An empty std::function tests false, so with no handler installed the error's message text
    // goes to DisplayMessage instead.
    if (ErrorHandler())
        ErrorHandler()(e);
    else
        DisplayMessage(ExceptionMessage(e));
}

} // namespace

TDataModuleErrorHandler SetDataModuleErrorHandler(TDataModuleErrorHandler handler)
{
    // The current handler is moved out before the new one replaces it and is handed back, so a
    // caller can put it back later.
    TDataModuleErrorHandler previous = std::move(ErrorHandler());
    ErrorHandler() = std::move(handler);
    return previous;
}

TDBExpressConnection::TDBExpressConnection(QObject* owner, const AnsiString& iniFolder)
    : QObject(owner), m_iniFolder(iniFolder)
{
    setObjectName("DBExpressConnection");

    // The stored state.
    CDS = new TTarnClientDataSet(this);
    // CDS is made a child of the module, so Qt deletes it along with the module; its reconcile
    // handler captures this, which therefore never outlives the module.
    CDS->setObjectName("CDS");
    CDS->DefaultReconcileError = false;
    CDS->SetIdKeyOnly(false);
    CDS->OnReconcileError = [this](TTarnClientDataSet* dataSet, const EMirvaneError& e, TUpdateKind kind,
                                   TReconcileAction& action) { ReconcileError(dataSet, e, kind, action); };

    // Database is also a child of the module; the parameter lines below are defaults, and
    // DataModuleCreate then overwrites the user name, password, database and, when set, the
    // dialect.
    Database = new TSQLConnection(this);
    Database->setObjectName("Database");
    Database->ConnectionName = "TEST";
    Database->DriverName = "Interbase";
    Database->GetDriverFunc = "getSQLDriverINTERBASE";
    Database->LibraryName = "libfbclient.so.2";
    Database->VendorLib = "libfbclient.so.2";
    Database->LoginPrompt = false;
    Database->KeepConnection = false;
    for (const AnsiString& line :
         {AnsiString("DriverName=Interbase"), "Database=localhost:" + DefaultBaseName(),
          AnsiString("RoleName=RoleName"), AnsiString("User_Name=client"), AnsiString("Password=pomelo"),
          AnsiString("ServerCharSet="), AnsiString("SQLDialect=3"), AnsiString("BlobSize=-1"),
          AnsiString("CommitRetain=False"), AnsiString("WaitOnLocks=True"), AnsiString("ErrorResourceFile="),
          AnsiString("LocaleCode=0000"), AnsiString("Interbase TransIsolation=ReadCommited"),
          AnsiString("Trim Char=False")})
        Database->Params().Add(line);

    // Must run last, because it writes into Database's parameters and binds CDS, so both must
    // already exist.
    DataModuleCreate(this);
}

TDBExpressConnection::~TDBExpressConnection()
{
    // The settings component writes its settings back as it goes; the result
    // set and the connection follow as children.
    delete m_settings;
    m_settings = nullptr;
}

void TDBExpressConnection::DataModuleCreate(QObject* /*sender*/)
{
    try {
        // If this throws, m_settings stays nullptr and every later step is skipped, leaving CDS
        // unbound.
        m_settings = new TMirvaneIni(this, m_iniFolder);
        Database->Params().SetValue("User_Name", m_settings->UserName());
        Database->Params().SetValue("Password", m_settings->Password());
        Database->Params().SetValue("Database", m_settings->ConnectString());
        // An empty dialect in the settings keeps the SQLDialect=3 default from the constructor.
        if (!m_settings->SQLDialect().empty())
            Database->Params().SetValue("SQLDialect", m_settings->SQLDialect());
        CDS->SetConnection(Database);
    } catch (const std::exception& e) {
        // The error is shown and then swallowed, so the constructor still completes.
        ShowDataModuleError(e);
    }
}

void TDBExpressConnection::ReconcileError(TTarnClientDataSet* dataSet, const EMirvaneError& e,
                                          TUpdateKind updateKind, TReconcileAction& action)
{
    // The dialog's answer overwrites whatever action the caller passed in.
    action = HandleReconcileError(dataSet, e, updateKind);
}
