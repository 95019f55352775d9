// The Firebird driver over the client library's C API; see FbDriver.h.
#include "data/FbDriver.h"

#include "data/FbClientApi.h"
#include "tools/FileNames.h"

#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <type_traits>

// Both checks stop the build if the driver's handle or status types differ from the library's,
// since handles and status codes pass between them without conversion.
static_assert(std::is_same_v<FbHandle, FB_API_HANDLE>, "FbHandle is the client library's handle type");
static_assert(std::is_same_v<intptr_t, ISC_STATUS>, "EDatabaseError keeps the client library's status code");

namespace {

// A parameter block of one-byte tags and one-byte lengths.
class ParameterBlock
{
public:
    // The first byte is the block's version; each parameter after it is a tag, a length byte, then
    // that many bytes.
    explicit ParameterBlock(char version) { m_bytes.push_back(version); }
    // A parameter without a value.
    void Flag(char tag)
    {
        // A flag is written with a zero length and no value bytes.
        m_bytes.push_back(tag);
        m_bytes.push_back(0);
    }
    // The message of a value too long names the parameter, never shows the
    // value: it may be a password.
    void Text(char tag, const char* name, const std::string& value)
    {
        // One length byte holds at most 255, so longer values are refused rather than cut.
        if (value.size() > 255)
            throw EDatabaseError(Ansi("Paramètre de connexion trop long : ") + name);
        m_bytes.push_back(tag);
        m_bytes.push_back(static_cast<char>(value.size()));
        m_bytes += value;
    }
    void Int(char tag, int value)
    {
        m_bytes.push_back(tag);
        // The value follows as four bytes, lowest first: 3 becomes 03 00 00 00, and -1 becomes FF
        // FF FF FF through the unsigned cast.
        m_bytes.push_back(4);
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<char>((static_cast<unsigned>(value) >> (8 * i)) & 0xFF));
    }
    const char* Data() const { return m_bytes.data(); }
    short Size() const { return static_cast<short>(m_bytes.size()); }

private:
    std::string m_bytes;
};

template <typename T> void Resolve(void* library, const char* name, T& slot, const std::string& fileName)
{
    // A missing entry point raises the same message as a library that cannot be loaded.
    slot = reinterpret_cast<T>(dlsym(library, name));
    if (!slot)
        throw EDatabaseError("Impossible de charger " + fileName);
}

// The driver's value kind of a column of the client library's type `type`
// (SQL_xxx without the nullable bit).
FbValueKind ValueKind(short type)
{
    // SQL_DOUBLE and SQL_D_FLOAT share one kind; any type not listed falls to Other.
    switch (type) {
    case SQL_SHORT:
        return FbValueKind::SmallInt;
    case SQL_LONG:
        return FbValueKind::Integer;
    case SQL_INT64:
        return FbValueKind::LargeInt;
    case SQL_FLOAT:
        return FbValueKind::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FbValueKind::Double;
    case SQL_TYPE_DATE:
        return FbValueKind::Date;
    case SQL_TYPE_TIME:
        return FbValueKind::Time;
    case SQL_TIMESTAMP:
        return FbValueKind::TimeStamp;
    case SQL_BOOLEAN:
        return FbValueKind::Boolean;
    case SQL_TEXT:
        return FbValueKind::FixedText;
    case SQL_VARYING:
        return FbValueKind::VaryingText;
    case SQL_BLOB:
        return FbValueKind::Blob;
    case SQL_NULL:
        return FbValueKind::Null;
    default:
        return FbValueKind::Other;
    }
}

XSQLDA* Descriptors(const std::unique_ptr<char[]>& memory)
{
    return reinterpret_cast<XSQLDA*>(memory.get());
}

// Row buffers keep every value at an 8-byte boundary.
constexpr size_t Align(size_t n)
{
    // Rounds up to a multiple of 8: Align(1) and Align(8) give 8, Align(9) gives 16.
    return (n + 7) & ~size_t(7);
}

} // namespace

// ---- FbClientLibrary ----

const FbClientLibrary& FbClientLibrary::Load(const std::string& fileName)
{
    // The mutex and map are shared by every caller, so threads asking for the same file name get
    // one object from one load; the map owns each FbClientLibrary for the rest of the run.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<FbClientLibrary>> loaded;
    std::lock_guard lock(mutex);
    auto found = loaded.find(fileName);
    if (found != loaded.end())
        return *found->second;

    // The engine turns the UTF-8 names it is given into the process's
    // character set before it opens a file: that must be UTF-8 too.
    UseUtf8SystemNames();
    // The library stays loaded for the whole run: the client library keeps
    // threads and handlers of its own that do not survive being unloaded.
    void* library = fileName.empty() ? nullptr : dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    // An empty file name is refused without calling dlopen.
    if (!library)
        throw EDatabaseError("Impossible de charger " + fileName);
    auto api = std::make_unique<FbClientLibrary>();
    Resolve(library, "isc_attach_database", api->attach_database, fileName);
    Resolve(library, "isc_detach_database", api->detach_database, fileName);
    Resolve(library, "isc_start_transaction", api->start_transaction, fileName);
    Resolve(library, "isc_commit_transaction", api->commit_transaction, fileName);
    Resolve(library, "isc_commit_retaining", api->commit_retaining, fileName);
    Resolve(library, "isc_rollback_transaction", api->rollback_transaction, fileName);
    Resolve(library, "isc_dsql_allocate_statement", api->dsql_allocate_statement, fileName);
    Resolve(library, "isc_dsql_prepare", api->dsql_prepare, fileName);
    Resolve(library, "isc_dsql_describe", api->dsql_describe, fileName);
    Resolve(library, "isc_dsql_sql_info", api->dsql_sql_info, fileName);
    Resolve(library, "isc_dsql_execute", api->dsql_execute, fileName);
    Resolve(library, "isc_dsql_fetch", api->dsql_fetch, fileName);
    Resolve(library, "isc_dsql_free_statement", api->dsql_free_statement, fileName);
    Resolve(library, "isc_open_blob2", api->open_blob2, fileName);
    Resolve(library, "isc_get_segment", api->get_segment, fileName);
    Resolve(library, "isc_close_blob", api->close_blob, fileName);
    Resolve(library, "fb_interpret", api->interpret, fileName);
    Resolve(library, "fb_cancel_operation", api->cancel_operation, fileName);
    // The entry is stored only after every entry point resolved, so a failed load leaves nothing
    // in the map and a later call tries again.
    return *loaded.emplace(fileName, std::move(api)).first->second;
}

AnsiString FbClientLibrary::StatusText(const ISC_STATUS* status) const
{
    AnsiString text;
    char line[1024];
    const ISC_STATUS* cursor = status;
    // interpret moves cursor past each message it formats into line (at most 1024 bytes) and
    // answers 0 at the end of the vector.
    while (interpret(line, sizeof line, &cursor) > 0) {
        if (!text.empty())
            text += '\n';
        text += line;
    }
    // File names come back in the engine's messages as it was given them, in
    // UTF-8: the operator reads them in the program's text. Other texts of a
    // message (values of the database) stay the 8-bit bytes they are.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
    // All-ASCII text is returned as is; other text is converted only when it decodes as UTF-8 and
    // encodes back to the same bytes, so 8-bit text that is not valid UTF-8 stays unchanged.
    if (!ascii) {
        const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        if (decoded.toUtf8().toStdString() == text)
            return AnsiFileName(text);
    }
    return text;
}

bool EDatabaseError::Cancelled() const noexcept
{
    // m_code is the code given when the error was made: status[1] in Check, isc_cancelled in
    // CancelledError.
    return m_code == isc_cancelled;
}

EDatabaseError FbClientLibrary::CancelledError() const
{
    // A status vector of one error code lets the library word the cancellation message the same
    // way as a real one.
    const ISC_STATUS status[] = {isc_arg_gds, isc_cancelled, isc_arg_end};
    return EDatabaseError(StatusText(status), isc_cancelled);
}

void FbClientLibrary::Check(const ISC_STATUS* status) const
{
    // A vector holds an error when its first element is 1 and its second nonzero; that second
    // element is kept as the exception's code.
    if (status[0] == 1 && status[1] != 0)
        throw EDatabaseError(StatusText(status), status[1]);
}

// ---- FbDatabase ----

FbDatabase::FbDatabase(const FbConnectOptions& options)
    : m_api(&FbClientLibrary::Load(options.libraryName)), m_options(options)
{
    // The database's file name goes to the engine as the file system holds it
    // (UTF-8), and the client library is told so; with that flag it takes the
    // other names of the block as UTF-8 too.
    ParameterBlock dpb(isc_dpb_version1);
    dpb.Flag(isc_dpb_utf8_filename);
    if (!options.user.empty())
        dpb.Text(isc_dpb_user_name, "User_Name", AnsiToUtf8(options.user));
    if (!options.password.empty())
        dpb.Text(isc_dpb_password, "Password", AnsiToUtf8(options.password));
    if (!options.role.empty())
        dpb.Text(isc_dpb_sql_role_name, "RoleName", AnsiToUtf8(options.role));
    if (!options.charSet.empty())
        dpb.Text(isc_dpb_lc_ctype, "ServerCharSet", options.charSet);
    dpb.Int(isc_dpb_sql_dialect, options.dialect);

    const std::string database = SystemFileName(options.database);
    ISC_STATUS_ARRAY status{};
    // The attach call takes the name's length as a short, so it is clipped at SHRT_MAX.
    m_api->attach_database(status, static_cast<short>(std::min<size_t>(database.size(), SHRT_MAX)),
                           database.c_str(), &m_handle, dpb.Size(), dpb.Data());
    m_api->Check(status);
    // The handle is published for Cancel only after the attach succeeded; before that Cancel finds
    // 0 and returns false.
    m_cancelHandle.store(m_handle);
}

FbDatabase::~FbDatabase()
{
    // Clearing it first makes a later Cancel from another thread find no handle once detaching
    // starts.
    m_cancelHandle.store(0);
    ISC_STATUS_ARRAY status{};
    // Errors of detaching are not checked.
    if (m_handle)
        m_api->detach_database(status, &m_handle);
}

bool FbDatabase::Cancel(FbCancelMode mode) noexcept
{
    // The library takes the handle by address; a copy of it serves, so the
    // calling thread never touches m_handle.
    FbHandle handle = m_cancelHandle.load();
    if (!handle)
        return false;
    ISC_STATUS_ARRAY status{};
    const auto option =
        static_cast<ISC_USHORT>(mode == FbCancelMode::Abort ? fb_cancel_abort : fb_cancel_raise);
    // True only when the library answers 0; the status is never raised, as the method is noexcept.
    return m_api->cancel_operation(status, &handle, option) == 0;
}

EDatabaseError FbDatabase::CancelledError() const
{
    return m_api->CancelledError();
}

// ---- FbTransaction ----

FbTransaction::FbTransaction(FbDatabase& database) : m_database(database)
{
    const FbConnectOptions& o = database.Options();
    std::string tpb{static_cast<char>(isc_tpb_version3), static_cast<char>(isc_tpb_write)};
    if (o.isolation == FbIsolation::RepeatableRead) {
        // RepeatableRead maps to concurrency; every other isolation maps to read committed with
        // record versions.
        tpb.push_back(isc_tpb_concurrency);
    } else {
        // Firebird has no dirty read; both read the latest committed version.
        tpb.push_back(isc_tpb_read_committed);
        tpb.push_back(isc_tpb_rec_version);
    }
    tpb.push_back(o.waitOnLocks ? isc_tpb_wait : isc_tpb_nowait);

    ISC_STATUS_ARRAY status{};
    database.Api().start_transaction(status, &m_handle, 1, database.Handle(),
                                     static_cast<unsigned short>(tpb.size()), tpb.data());
    database.Api().Check(status);
}

FbTransaction::~FbTransaction()
{
    // A transaction neither committed nor rolled back is rolled back here, its errors unchecked.
    if (m_handle) {
        ISC_STATUS_ARRAY status{};
        m_database.Api().rollback_transaction(status, &m_handle);
        m_handle = 0;
    }
}

void FbTransaction::Commit()
{
    ISC_STATUS_ARRAY status{};
    m_database.Api().commit_transaction(status, &m_handle);
    m_database.Api().Check(status);
    // The handle is cleared only after Check passed, so after a failed commit the destructor still
    // rolls back.
    m_handle = 0;
}

void FbTransaction::CommitRetaining()
{
    ISC_STATUS_ARRAY status{};
    m_database.Api().commit_retaining(status, &m_handle);
    // The handle stays valid after a retaining commit, so the transaction goes on.
    m_database.Api().Check(status);
}

void FbTransaction::Rollback()
{
    ISC_STATUS_ARRAY status{};
    m_database.Api().rollback_transaction(status, &m_handle);
    // The handle is cleared before Check, so a failed rollback is not tried again by the
    // destructor.
    m_handle = 0;
    m_database.Api().Check(status);
}

// ---- FbStatement ----

FbStatement::FbStatement(FbDatabase& database, FbTransaction& transaction)
    : m_database(database), m_transaction(transaction), m_api(database.Api())
{
    ISC_STATUS_ARRAY status{};
    m_api.dsql_allocate_statement(status, database.Handle(), &m_handle);
    m_api.Check(status);
}

FbStatement::~FbStatement()
{
    if (m_handle) {
        ISC_STATUS_ARRAY status{};
        m_api.dsql_free_statement(status, &m_handle, DSQL_drop);
    }
}

void FbStatement::Prepare(const AnsiString& sql)
{
    // The client library reads the text up to its first NUL: the rest would
    // be dropped without a word.
    if (sql.find('\0') != AnsiString::npos)
        throw EDatabaseError(
            Ansi("La requête contient un caractère nul (code 0) : elle n'est pas envoyée au serveur"));

    // 32 column slots are tried first; when there are more columns, the block is rebuilt at the
    // exact count below.
    int capacity = 32;
    m_sqldaMemory = std::make_unique<char[]>(XSQLDA_LENGTH(capacity));
    XSQLDA* sqlda = Descriptors(m_sqldaMemory);
    sqlda->version = SQLDA_VERSION1;
    sqlda->sqln = static_cast<short>(capacity);

    ISC_STATUS_ARRAY status{};
    m_api.dsql_prepare(status, m_transaction.Handle(), &m_handle, 0, sql.c_str(),
                       static_cast<unsigned short>(m_database.Options().dialect), sqlda);
    m_api.Check(status);
    // After prepare, sqld holds the column count even when it exceeds sqln: with 40 columns the
    // block is rebuilt for 40 and described again.
    if (sqlda->sqld > sqlda->sqln) {
        capacity = sqlda->sqld;
        m_sqldaMemory = std::make_unique<char[]>(XSQLDA_LENGTH(capacity));
        sqlda = Descriptors(m_sqldaMemory);
        sqlda->version = SQLDA_VERSION1;
        sqlda->sqln = static_cast<short>(capacity);
        m_api.dsql_describe(status, &m_handle, SQLDA_VERSION1, sqlda);
        m_api.Check(status);
    }

    const char request[] = {isc_info_sql_stmt_type};
    char answer[16] = {};
    m_api.dsql_sql_info(status, &m_handle, sizeof request, request, sizeof answer, answer);
    m_api.Check(status);
    int type = 0;
    // The answer is the tag, a two-byte length lowest byte first, then the value lowest byte
    // first; with length 4 the type comes from answer[3] to answer[6]. Any other tag leaves type
    // at 0.
    if (answer[0] == isc_info_sql_stmt_type) {
        const int length =
            static_cast<unsigned char>(answer[1]) | (static_cast<unsigned char>(answer[2]) << 8);
        for (int i = 0; i < length && i < 4; ++i)
            type |= static_cast<unsigned char>(answer[3 + i]) << (8 * i);
    }
    // Only a select with at least one column counts as returning rows, which decides whether
    // Execute marks a cursor open.
    m_returnsRows =
        (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) && sqlda->sqld > 0;
    AllocateBuffers();
}

void FbStatement::AllocateBuffers()
{
    XSQLDA* const sqlda = Descriptors(m_sqldaMemory);
    const int count = sqlda->sqld;
    m_columns.assign(static_cast<size_t>(count), FbColumn{});
    size_t size = 0;
    std::vector<size_t> offsets(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        XSQLVAR& v = sqlda->sqlvar[i];
        FbColumn& c = m_columns[static_cast<size_t>(i)];
        // The alias is used when it is not empty, the field name otherwise.
        c.name.assign(v.aliasname_length > 0 ? v.aliasname : v.sqlname,
                      static_cast<size_t>(v.aliasname_length > 0 ? v.aliasname_length : v.sqlname_length));
        // The low bit of sqltype marks a nullable column; masking it off gives the type.
        const auto type = static_cast<short>(v.sqltype & ~1);
        c.kind = ValueKind(type);
        c.textBlob = type == SQL_BLOB && v.sqlsubtype == 1;
        c.scale = v.sqlscale;
        c.length = v.sqllen;
        // The character set id is the low byte of the subtype, read for the two text types only;
        // other columns get 0.
        c.charSet = (type == SQL_TEXT || type == SQL_VARYING) ? static_cast<short>(v.sqlsubtype & 0xFF) : 0;
        c.nullable = (v.sqltype & 1) != 0;
        // A column of the kind NULL still needs a value slot and an indicator.
        if (type == SQL_NULL)
            v.sqltype = SQL_NULL | 1;
        offsets[static_cast<size_t>(i)] = size;
        const size_t valueSize = type == SQL_VARYING ? static_cast<size_t>(v.sqllen) + 2
                                                     : static_cast<size_t>(std::max<short>(v.sqllen, 1));
        // Each column takes its value then a 2-byte indicator, both rounded to 8: an INTEGER (4
        // bytes) takes 8 + 8 = 16, a VARCHAR(10) takes 12, rounded to 16, + 8 = 24. Varying text
        // adds 2 bytes for its length prefix; a zero length still gets 1 byte.
        size += Align(valueSize) + Align(sizeof(ISC_SHORT));
    }
    // At least 8 bytes are allocated, so a statement without columns still has a buffer.
    m_rowBuffer = std::make_unique<char[]>(std::max<size_t>(size, 8));
    for (int i = 0; i < count; ++i) {
        XSQLVAR& v = sqlda->sqlvar[i];
        char* base = m_rowBuffer.get() + offsets[static_cast<size_t>(i)];
        FbColumn& c = m_columns[static_cast<size_t>(i)];
        // The sizes are computed as in the first loop, so both loops agree on where each value
        // ends and its indicator starts.
        const size_t valueSize = c.kind == FbValueKind::VaryingText
                                     ? static_cast<size_t>(v.sqllen) + 2
                                     : static_cast<size_t>(std::max<short>(v.sqllen, 1));
        v.sqldata = base;
        v.sqlind = reinterpret_cast<ISC_SHORT*>(base + Align(valueSize));
        *v.sqlind = 0;
        // The client library writes the indicator of nullable columns only;
        // the others keep 0, never null.
        c.value = v.sqldata;
        // value and nullIndicator point into m_rowBuffer and stay valid until the next Prepare
        // replaces it.
        c.nullIndicator = v.sqlind;
    }
}

void FbStatement::Execute()
{
    ISC_STATUS_ARRAY status{};
    m_api.dsql_execute(status, m_transaction.Handle(), &m_handle, SQLDA_VERSION1, nullptr);
    m_api.Check(status);
    // A cursor is marked open only for statements that return rows, which is what CloseCursor
    // checks.
    m_cursorOpen = m_returnsRows;
}

bool FbStatement::Fetch()
{
    ISC_STATUS_ARRAY status{};
    const ISC_STATUS rc = m_api.dsql_fetch(status, &m_handle, SQLDA_VERSION1, Descriptors(m_sqldaMemory));
    // A return of 100 ends the rows and answers false without checking the status; any other
    // result is checked.
    if (rc == 100)
        return false;
    m_api.Check(status);
    return true;
}

void FbStatement::CloseCursor()
{
    if (!m_cursorOpen)
        return;
    // The flag is cleared before the close call, so a failed close is not retried.
    m_cursorOpen = false;
    ISC_STATUS_ARRAY status{};
    m_api.dsql_free_statement(status, &m_handle, DSQL_close);
    m_api.Check(status);
}

void FbStatement::ReadBlob(int index, std::string& out, long long limit)
{
    ISC_STATUS_ARRAY status{};
    isc_blob_handle blob = 0;
    ISC_QUAD blobId;
    // The column's value bytes hold the blob id, copied out to pass it to the library by address.
    std::memcpy(&blobId, Column(index).value, sizeof blobId);
    m_api.open_blob2(status, m_database.Handle(), m_transaction.Handle(), &blob, &blobId, 0, nullptr);
    m_api.Check(status);

    // Segments are read straight into the text: small buffers (8 KB) read
    // faster than large ones with this client library.
    constexpr size_t kChunk = 8192;
    const size_t start = out.size();
    // A negative limit means no limit; otherwise at most limit bytes are appended after what out
    // already holds.
    const size_t cap = limit < 0 ? SIZE_MAX : static_cast<size_t>(limit);
    size_t used = 0;
    ISC_STATUS rc = 0;
    while (used < cap) {
        // The text is grown before each read and the library writes into it: with a limit of 10000
        // the reads ask for 8192, then 1808 bytes.
        const size_t want = std::min(kChunk, cap - used);
        out.resize(start + used + want);
        unsigned short got = 0;
        rc = m_api.get_segment(status, &blob, &got, static_cast<unsigned short>(want),
                               out.data() + start + used);
        // 0 and isc_segment both mean bytes were read and more may follow; any other answer, the
        // end of the blob included, stops the loop.
        if (rc != 0 && rc != isc_segment)
            break;
        used += got;
    }
    // The unused room of the last read is cut off, leaving exactly the bytes read after start.
    out.resize(start + used);
    // On a read error the blob is closed with a status of its own, so the read error stays in
    // status for Check to raise.
    if (rc != 0 && rc != isc_segment && rc != isc_segstr_eof) {
        ISC_STATUS_ARRAY closeStatus{};
        m_api.close_blob(closeStatus, &blob);
        m_api.Check(status);
    }
    m_api.close_blob(status, &blob);
    m_api.Check(status);
}
