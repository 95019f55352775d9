#pragma once
// The project's small driver over the Firebird client library's C API: the
// library loaded at run time by file name, an attached database, a
// transaction and a statement with its described columns and row buffer.
// Every handle is held by its object and released with it. Errors are
// EDatabaseError with the server's own message text.
//
// The client library's own types stay behind this header: its entry points
// are declared in data/FbClientApi.h, and a statement describes its columns in
// the driver's own value kinds.

#include "tools/Errors.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An error reported by the client library or the server.
class EDatabaseError : public EMirvaneError
{
public:
    explicit EDatabaseError(AnsiString message, intptr_t code = 0)
        : EMirvaneError(std::move(message)), m_code(code)
    {}
    // The first error code of the status vector (0 when not from the server).
    intptr_t Code() const noexcept { return m_code; }
    const char* ClassName() const noexcept override { return "EDatabaseError"; }

private:
    intptr_t m_code;
};

// The entry points of the loaded client library (data/FbClientApi.h).
struct FbClientLibrary;

// A handle of the client library (database, transaction, statement, blob);
// 0 when none is held.
using FbHandle = unsigned int;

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
    FbHandle* Handle() { return &m_handle; }
    const FbConnectOptions& Options() const { return m_options; }

private:
    const FbClientLibrary* m_api;
    FbConnectOptions m_options;
    FbHandle m_handle = 0;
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
    FbHandle* Handle() { return &m_handle; }
    FbDatabase& Database() { return m_database; }

private:
    FbDatabase& m_database;
    FbHandle m_handle = 0;
};

// How a column's value lies in the row buffer after a fetch.
enum class FbValueKind {
    Null,        // the value is always null (a bare NULL in the select list)
    SmallInt,    // int16_t, scaled by `scale`
    Integer,     // int32_t, scaled by `scale`
    LargeInt,    // int64_t, scaled by `scale`
    Float,       // float
    Double,      // double
    Date,        // int32_t days since 17 November 1858
    Time,        // uint32_t ten-thousandths of a second since midnight
    TimeStamp,   // a date, then a time
    Boolean,     // one byte, 0 or 1
    FixedText,   // `length` bytes, padded with blanks
    VaryingText, // uint16_t length, then the bytes
    Blob,        // the blob's id: read it with FbStatement::ReadBlob
    Other,       // a kind this driver does not read (arrays, ...)
};

// A column as the server describes it.
struct FbColumn
{
    AnsiString name; // the alias, or the column name when there is no alias
    FbValueKind kind = FbValueKind::Other;
    bool textBlob = false; // a blob of text (sub-type 1)
    short scale = 0;       // 0 or negative
    short length = 0;      // bytes
    short charSet = 0;
    bool nullable = false;
    // Where Fetch leaves the value, as `kind` says, and its null indicator
    // (negative for null); valid while the statement stays prepared.
    const char* value = nullptr;
    const short* nullIndicator = nullptr;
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
    // True when the column's value of the fetched row is null.
    bool IsNull(int index) const { return *Column(index).nullIndicator < 0; }

    // Appends the content of the blob that the fetched row holds in column
    // `index` (of the kind Blob) to `out`, at most `limit` bytes when limit >= 0.
    void ReadBlob(int index, std::string& out, long long limit = -1);

    FbDatabase& Database() { return m_database; }

private:
    void AllocateBuffers();

    FbDatabase& m_database;
    FbTransaction& m_transaction;
    const FbClientLibrary& m_api;
    FbHandle m_handle = 0;
    // The client library's descriptor area of the columns.
    std::unique_ptr<char[]> m_sqldaMemory;
    std::unique_ptr<char[]> m_rowBuffer;
    std::vector<FbColumn> m_columns;
    bool m_returnsRows = false;
    bool m_cursorOpen = false;
};
