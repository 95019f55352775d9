#pragma once
// The project's small driver over the Firebird client library's C API: the
// library loaded at run time by file name, an attached database, a
// transaction and a statement with its described columns and row buffer.
// Every handle is held by its object and released with it. Errors are
// EDatabaseError with the server's own message text.

#include "tools/Errors.h"

#include <ibase.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// An error reported by the client library or the server.
class EDatabaseError : public EMirvaneError
{
public:
    explicit EDatabaseError(AnsiString message, ISC_STATUS code = 0)
        : EMirvaneError(std::move(message)), m_code(code)
    {}
    // The first error code of the status vector (0 when not from the server).
    ISC_STATUS Code() const noexcept { return m_code; }
    // True when the operation ended because FbDatabase::Cancel stopped it.
    bool Cancelled() const noexcept { return m_code == isc_cancelled; }
    const char* ClassName() const noexcept override { return "EDatabaseError"; }

private:
    ISC_STATUS m_code;
};

// The entry points of a loaded client library.
struct FbClientLibrary
{
    // The library of that file name, loaded once for the whole run; raises
    // "Impossible de charger <name>" when it cannot be loaded or lacks an
    // entry point.
    static const FbClientLibrary& Load(const std::string& fileName);

    decltype(&isc_attach_database) attach_database = nullptr;
    decltype(&isc_detach_database) detach_database = nullptr;
    decltype(&isc_start_transaction) start_transaction = nullptr;
    decltype(&isc_commit_transaction) commit_transaction = nullptr;
    decltype(&isc_commit_retaining) commit_retaining = nullptr;
    decltype(&isc_rollback_transaction) rollback_transaction = nullptr;
    decltype(&isc_dsql_allocate_statement) dsql_allocate_statement = nullptr;
    decltype(&isc_dsql_prepare) dsql_prepare = nullptr;
    decltype(&isc_dsql_describe) dsql_describe = nullptr;
    decltype(&isc_dsql_sql_info) dsql_sql_info = nullptr;
    decltype(&isc_dsql_execute) dsql_execute = nullptr;
    decltype(&isc_dsql_fetch) dsql_fetch = nullptr;
    decltype(&isc_dsql_free_statement) dsql_free_statement = nullptr;
    decltype(&isc_open_blob2) open_blob2 = nullptr;
    decltype(&isc_get_segment) get_segment = nullptr;
    decltype(&isc_close_blob) close_blob = nullptr;
    decltype(&fb_interpret) interpret = nullptr;
    decltype(&fb_cancel_operation) cancel_operation = nullptr;

    // Raises the status vector's error as EDatabaseError when it holds one.
    void Check(const ISC_STATUS* status) const;
    // The message lines of a status vector, joined by line feeds.
    AnsiString StatusText(const ISC_STATUS* status) const;
    // The error of a cancelled operation, as the library words it.
    EDatabaseError CancelledError() const;
};

enum class FbIsolation { ReadCommitted, RepeatableRead, DirtyRead };

// What a connection asks of the driver.
struct FbConnectOptions
{
    std::string libraryName = "libfbclient.so.2";
    AnsiString database; // "path", "server:path" or "server/port:path"
    AnsiString user;
    AnsiString password;
    AnsiString role;    // none when empty
    AnsiString charSet; // connection character set; none when empty
    int dialect = 3;
    bool waitOnLocks = true;
    bool commitRetain = false;
    bool trimChar = false;
    FbIsolation isolation = FbIsolation::ReadCommitted;
    unsigned localeCode = 0;
};

// How FbDatabase::Cancel stops what runs on an attachment.
enum class FbCancelMode {
    // The running statement (prepare, execute, fetch, blob read) ends with
    // the error "operation was cancelled" (EDatabaseError::Cancelled); the
    // attachment and its transaction stay usable.
    Raise,
    // The attachment itself is cut: through a server the client side of the
    // link is closed, so a call waiting on a link that stopped answering
    // returns with a network error. The attachment is unusable afterwards.
    Abort,
};

class FbDatabase
{
public:
    // Attaches to options.database (a path alone goes through the embedded
    // engine, "server:path" through the server).
    explicit FbDatabase(const FbConnectOptions& options);
    ~FbDatabase();
    FbDatabase(const FbDatabase&) = delete;
    FbDatabase& operator=(const FbDatabase&) = delete;

    const FbClientLibrary& Api() const { return *m_api; }
    isc_db_handle* Handle() { return &m_handle; }
    const FbConnectOptions& Options() const { return m_options; }

    // Cancelling from another thread. The client library's handles are used
    // by one thread at a time, except for this call: while one thread waits
    // in a call of this attachment (prepare, execute, fetch, blob read),
    // another thread may call Cancel to stop it through the client library's
    // fb_cancel_operation. It never throws. The library takes a Raise only
    // while another thread is inside one of its calls on this attachment
    // and answers "nothing to cancel" (false here) between two calls; so a
    // canceller also needs a mark of its own that the running thread checks
    // between calls (TSQLConnection::CancelOperation does both). Nothing else
    // of this object may be used from the other thread, and the object must
    // outlive the call. Not for a signal handler (the client library takes
    // locks): let the handler wake a thread that calls it.
    bool Cancel(FbCancelMode mode = FbCancelMode::Raise) noexcept;

private:
    const FbClientLibrary* m_api;
    FbConnectOptions m_options;
    isc_db_handle m_handle = 0;
    // The attached handle as Cancel reads it from another thread.
    std::atomic<isc_db_handle> m_cancelHandle{0};
};

class FbTransaction
{
public:
    // Starts a read-write transaction with the database's isolation and lock
    // waiting.
    explicit FbTransaction(FbDatabase& database);
    ~FbTransaction(); // rolls back a transaction still active
    FbTransaction(const FbTransaction&) = delete;
    FbTransaction& operator=(const FbTransaction&) = delete;

    void Commit();
    void CommitRetaining();
    void Rollback();
    bool Active() const { return m_handle != 0; }
    isc_tr_handle* Handle() { return &m_handle; }
    FbDatabase& Database() { return m_database; }

private:
    FbDatabase& m_database;
    isc_tr_handle m_handle = 0;
};

// A column as the server describes it.
struct FbColumn
{
    AnsiString name;   // the alias, or the column name when there is no alias
    short type = 0;    // SQL_xxx without the nullable bit
    short subType = 0; // blob sub-type (1 = text)
    short scale = 0;   // 0 or negative
    short length = 0;  // bytes
    short charSet = 0;
    bool nullable = false;
};

class FbStatement
{
public:
    FbStatement(FbDatabase& database, FbTransaction& transaction);
    ~FbStatement();
    FbStatement(const FbStatement&) = delete;
    FbStatement& operator=(const FbStatement&) = delete;

    // Prepares the SQL text and describes its columns.
    void Prepare(const AnsiString& sql);
    // True when the prepared statement returns rows (SELECT, EXECUTE BLOCK or
    // procedure with rows).
    bool ReturnsRows() const { return m_returnsRows; }
    // Executes; a row-returning statement then opens its cursor.
    void Execute();
    // The next row into the row buffer; false at the end.
    bool Fetch();
    // Closes the cursor (the statement stays prepared).
    void CloseCursor();

    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    const FbColumn& Column(int index) const { return m_columns[static_cast<size_t>(index)]; }
    // The column's value in the row buffer after Fetch.
    const XSQLVAR& Var(int index) const { return m_sqlda->sqlvar[index]; }
    bool IsNull(int index) const
    {
        const XSQLVAR& v = m_sqlda->sqlvar[index];
        return (v.sqltype & 1) && *v.sqlind < 0;
    }

    // Appends the blob's content to `out`, at most `limit` bytes when limit >= 0.
    void ReadBlob(const ISC_QUAD& id, std::string& out, long long limit = -1);

    FbDatabase& Database() { return m_database; }

private:
    void AllocateBuffers();

    FbDatabase& m_database;
    FbTransaction& m_transaction;
    const FbClientLibrary& m_api;
    isc_stmt_handle m_handle = 0;
    std::unique_ptr<char[]> m_sqldaMemory;
    XSQLDA* m_sqlda = nullptr;
    std::unique_ptr<char[]> m_rowBuffer;
    std::vector<FbColumn> m_columns;
    bool m_returnsRows = false;
    bool m_cursorOpen = false;
};
