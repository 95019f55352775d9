// The SQL connection, its parameter list and its bound queries; see SqlConnection.h.
#include "data/SqlConnection.h"

#include "data/FbDriver.h"
#include "tools/LetterCase.h"
#include "tools/TextLines.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

// Only the word TRUE counts as true, in any letter case and with surrounding blanks ignored, so "
// true " is true while "1", "yes" and "" are false.
bool IsTrue(const AnsiString& value)
{
    return AsciiUpperCase(TrimBlanks(value)) == "TRUE";
}

// The trimmed value as a whole number, or `fallback` when it is not one.
long long ToNumber(const AnsiString& value, long long fallback, int base = 10)
{
    // A leading '+' is skipped only when something follows it, because from_chars accepts '-' but
    // not '+'. For example "+12" gives 12, "12x" gives `fallback` because the parse stops before
    // the end, and "" gives `fallback` too. With base 16, "1A" gives 26.
    const AnsiString t = TrimBlanks(value);
    long long n = 0;
    const char* begin = t.data() + (t.size() > 1 && t[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(begin, t.data() + t.size(), n, base);
    return (ec != std::errc() || end != t.data() + t.size() || t.empty()) ? fallback : n;
}

} // namespace

// ---- TParamList ----

int TParamList::IndexOfName(const AnsiString& name) const
{
    // A line without '=' never matches, and names are compared whole, so "User" does not find
    // "User_Name=x".
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const AnsiString& line = m_lines[i];
        const size_t eq = line.find('=');
        if (eq != AnsiString::npos && AnsiSameText(line.substr(0, eq), name))
            return static_cast<int>(i);
    }
    return -1;
}

AnsiString TParamList::Value(const AnsiString& name) const
{
    const int i = IndexOfName(name);
    if (i < 0)
        return {};
    const AnsiString& line = m_lines[static_cast<size_t>(i)];
    // Only the first '=' splits, so "Password=a=b" gives "a=b".
    return line.substr(line.find('=') + 1);
}

void TParamList::SetValue(const AnsiString& name, const AnsiString& value)
{
    const int i = IndexOfName(name);
    // An empty value deletes the line rather than storing "name=", so setting a missing name to ""
    // changes nothing.
    if (value.empty()) {
        if (i >= 0)
            m_lines.erase(m_lines.begin() + i);
    } else if (i >= 0) {
        m_lines[static_cast<size_t>(i)] = name + "=" + value;
    } else {
        m_lines.push_back(name + "=" + value);
    }
}

// ---- TSQLConnection ----

TSQLConnection::TSQLConnection(QObject* owner) : QObject(owner) {}

TSQLConnection::~TSQLConnection()
{
    // Closes the connection first, then clears each bound query's pointer. A query that outlives
    // the connection then neither unbinds from it nor runs on it.
    Close();
    for (TSQLQuery* query : m_queries)
        query->m_connection.clear();
}

FbConnectOptions TSQLConnection::ConnectOptions() const
{
    FbConnectOptions o;
    o.libraryName = VendorLib;
    // Database, role and character set are trimmed of blanks, while user name and password are
    // passed exactly as stored. A missing or unparsable SQLDialect gives 3.
    o.database = TrimBlanks(m_params.Value("Database"));
    o.user = m_params.Value("User_Name");
    o.password = m_params.Value("Password");
    o.role = TrimBlanks(m_params.Value("RoleName"));
    o.charSet = TrimBlanks(m_params.Value("ServerCharSet"));
    o.dialect = static_cast<int>(ToNumber(m_params.Value("SQLDialect"), 3));
    // A missing flag reads as false here, even though the driver's own default for waitOnLocks is
    // true.
    o.waitOnLocks = IsTrue(m_params.Value("WaitOnLocks"));
    o.commitRetain = IsTrue(m_params.Value("CommitRetain"));
    o.trimChar = IsTrue(m_params.Value("Trim Char"));
    // Matched in lower case but not trimmed. Any other text, including none, means ReadCommitted.
    const AnsiString isolation = AsciiLowerCase(m_params.Value("Interbase TransIsolation"));
    o.isolation = isolation == "repeatableread" ? FbIsolation::RepeatableRead
                  : isolation == "dirtyread"    ? FbIsolation::DirtyRead
                                                : FbIsolation::ReadCommitted;
    o.localeCode = static_cast<unsigned>(ToNumber(m_params.Value("LocaleCode"), 0, 16));
    return o;
}

long long TSQLConnection::BlobLimit() const
{
    // BlobSize counts kilobytes; a negative value (the stored -1) means no limit.
    const long long size = ToNumber(m_params.Value("BlobSize"), -1);
    // For example BlobSize=64 gives 65536 bytes, while "-1", "" or a non-number gives -1.
    return size < 0 ? -1 : size * 1024;
}

void TSQLConnection::Open()
{
    // Opening an open connection does nothing, so callers may call it before every statement.
    if (m_database)
        return;
    m_database = std::make_unique<FbDatabase>(ConnectOptions());
}

void TSQLConnection::Close()
{
    // The retained transaction is released before the database because it refers to it. Its
    // destructor rolls back whatever it still holds open.
    m_retained.reset();
    m_database.reset();
    m_inTransaction = false;
}

bool TSQLConnection::InTransaction() const
{
    return m_inTransaction;
}

void TSQLConnection::Bind(TSQLQuery* query)
{
    m_queries.push_back(query);
}

void TSQLConnection::Unbind(TSQLQuery* query)
{
    std::erase(m_queries, query);
}

void TSQLConnection::QueryOpened()
{
    ++m_activeQueries;
}

void TSQLConnection::QueryClosed(TSQLQuery* query)
{
    --m_activeQueries;
    // The connection closes itself only when KeepConnection is off, this query is the only one
    // bound, none is open and no transaction runs.
    const bool onlyThisOne = m_queries.size() == 1 && m_queries.front() == query;
    if (!KeepConnection && onlyThisOne && m_activeQueries == 0 && !m_inTransaction)
        Close();
}

void TSQLConnection::InTransaction(const std::function<void(FbTransaction&)>& work)
{
    Open();
    // Under CommitRetain, one transaction is kept across calls and committed with retaining.
    // Otherwise each call gets its own transaction, which is committed and then dropped.
    const bool retain = m_database->Options().commitRetain;
    std::unique_ptr<FbTransaction> own;
    FbTransaction* transaction = nullptr;
    if (retain) {
        if (!m_retained)
            m_retained = std::make_unique<FbTransaction>(*m_database);
        transaction = m_retained.get();
    } else {
        own = std::make_unique<FbTransaction>(*m_database);
        transaction = own.get();
    }
    m_inTransaction = true;
    // A throwing commit lands in the catch as well. Without CommitRetain, unwinding `own` rolls
    // the transaction back.
    try {
        work(*transaction);
        if (retain)
            transaction->CommitRetaining();
        else
            transaction->Commit();
    } catch (...) {
        m_inTransaction = false;
        if (retain)
            m_retained.reset(); // rolls back what the failed statement left
        throw;
    }
    m_inTransaction = false;
}

// ---- TSQLQuery ----

TSQLQuery::TSQLQuery(TSQLConnection* connection) : m_connection(connection)
{
    if (connection) {
        connection->Bind(this);
        m_blobLimit = connection->BlobLimit();
    }
}

TSQLQuery::~TSQLQuery()
{
    if (m_connection)
        m_connection->Unbind(this);
}

void TSQLQuery::RunStatement(const AnsiString& sql, const std::function<void(FbStatement&)>& work)
{
    TSQLConnection* connection = m_connection.data();
    // A query whose connection was destroyed or never given fails here, before any connection
    // work.
    if (!connection)
        throw EDatabaseError(Ansi("Propriété SQLConnection manquante"));
    connection->Open();
    // The query counts as active until it is closed again; closing applies
    // the automatic-disconnect rule.
    connection->QueryOpened();
    struct Closing
    {
        TSQLConnection* connection;
        TSQLQuery* query;
        ~Closing() { connection->QueryClosed(query); }
    } closing{connection, this};
    connection->InTransaction([&](FbTransaction& transaction) {
        // The statement is destroyed inside the transaction, before its commit.
        FbStatement statement(*connection->m_database, transaction);
        statement.Prepare(sql);
        work(statement);
        statement.CloseCursor();
    });
}

void TSQLQuery::OpenAndFetchAll(const AnsiString& sql, TRowSink& sink)
{
    RunStatement(sql, [&](FbStatement& statement) {
        // A statement without rows is not run at all: opening it must not
        // change the database and then report a failure.
        if (!statement.ReturnsRows())
            throw EDatabaseError(Ansi("Curseur non renvoyé par la requête"));
        // Describe runs before AfterOpen, so the hook and the sink both see the described columns
        // before the first row is fetched.
        statement.Execute();
        sink.Describe(statement, m_blobLimit);
        if (AfterOpen)
            AfterOpen(statement);
        while (statement.Fetch())
            sink.Row(statement);
    });
}

void TSQLQuery::ExecSQL(const AnsiString& sql)
{
    RunStatement(sql, [](FbStatement& statement) { statement.Execute(); });
}
