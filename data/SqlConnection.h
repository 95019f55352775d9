#pragma once
// TSQLConnection, the SQL connection of the data module: its stored
// properties, its ordered parameter list handed to the Firebird driver when it
// connects, and the automatic disconnect of a connection that does not keep
// itself open. TSQLQuery is the query bound to a connection that result sets
// use to run their SQL texts.

#include "tools/AnsiText.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class FbDatabase;
class FbTransaction;
class FbStatement;
class TSQLQuery;
struct FbConnectOptions;

// An ordered list of "name=value" lines. Names are looked up without regard to
// letter case.
class TParamList
{
public:
    TParamList() = default;
    TParamList(std::initializer_list<AnsiString> lines) : m_lines(lines) {}

    // The value after the first "=" of the first line of that name, or "".
    AnsiString Value(const AnsiString& name) const;
    // The first line of that name gets the value; without such a line one is
    // appended; an empty value removes the line instead.
    void SetValue(const AnsiString& name, const AnsiString& value);
    // Index of the first line of that name, or -1.
    int IndexOfName(const AnsiString& name) const;

    int Count() const { return static_cast<int>(m_lines.size()); }
    const AnsiString& Strings(int index) const { return m_lines.at(static_cast<size_t>(index)); }
    void Add(const AnsiString& line) { m_lines.push_back(line); }
    void Clear() { m_lines.clear(); }
    const std::vector<AnsiString>& Lines() const { return m_lines; }

private:
    std::vector<AnsiString> m_lines;
};

class TSQLConnection : public QObject
{
    Q_OBJECT
public:
    explicit TSQLConnection(QObject* owner = nullptr);
    ~TSQLConnection() override;

    AnsiString ConnectionName;
    AnsiString DriverName;
    AnsiString GetDriverFunc;
    AnsiString LibraryName;
    // File name of the Firebird client library, loaded when the first
    // connection opens.
    AnsiString VendorLib = "libfbclient.so.2";
    bool LoginPrompt = true;
    bool KeepConnection = true;

    TParamList& Params() { return m_params; }
    const TParamList& Params() const { return m_params; }

    // Connects with the current parameter list (never prompts for a login).
    void Open();
    // Disconnects; loaded result sets keep their rows.
    void Close();
    bool Connected() const { return m_database != nullptr; }
    void SetConnected(bool value) { value ? Open() : Close(); }

    // Queries bound to this connection, queries open on it, and whether a
    // transaction is in progress (the automatic-disconnect rule).
    int BoundQueryCount() const { return static_cast<int>(m_queries.size()); }
    int ActiveQueryCount() const { return m_activeQueries; }
    bool InTransaction() const;

    // Stops the statement that another thread is running on this connection
    // through the client library (fb_cancel_operation). The running thread's
    // query then fails with an EDatabaseError whose Cancelled() is true
    // (inside a call of the client library, or at the latest before the
    // next row is read), and the query's transaction is rolled back. With
    // `cutLink` the link to the server is closed as well (for a link that
    // stopped answering: a call waiting on it fails with a network error,
    // and the connection must be closed and opened again).
    // Safe from any thread at any time; not from a signal handler (wake a
    // thread that calls it). Answers false, and does nothing, when no
    // statement is running, so a late cancel never stops the next query.
    // The client library refuses a cancel that falls between two of its
    // calls; the running thread sees the request before its next call, but
    // a long call that starts just then (prepare, execute, a blob) may only
    // stop on a later CancelOperation: a canceller repeats it (every 100 ms
    // or so) until the running thread has finished.
    bool CancelOperation(bool cutLink = false);

    // The driver's options read from the parameter list.
    FbConnectOptions ConnectOptions() const;
    // "BlobSize" in bytes for a query bound now: -1 for no limit.
    long long BlobLimit() const;

private:
    friend class TSQLQuery;
    void Bind(TSQLQuery* query);
    void Unbind(TSQLQuery* query);
    void QueryOpened();
    void QueryClosed(TSQLQuery* query);
    // Runs `work` with a transaction of the connection's options, then ends
    // it by commit (or commit retaining), or by rollback when `work` throws.
    void InTransaction(const std::function<void(FbTransaction&)>& work);

    // Around each statement of a query: marks it running, and at the end
    // clears the mark and any cancel request.
    void StatementStarted();
    void StatementEnded();
    // Raises the cancelled error when CancelOperation was called during the
    // running statement.
    void ThrowIfCancelled() const;

    TParamList m_params;
    // Guards m_database being made or released, and the running mark,
    // against CancelOperation.
    std::mutex m_cancelMutex;
    bool m_statementRunning = false;
    std::atomic<bool> m_cancelRequested{false};
    std::unique_ptr<FbDatabase> m_database;
    std::unique_ptr<FbTransaction> m_retained; // kept open under CommitRetain
    std::vector<TSQLQuery*> m_queries;
    int m_activeQueries = 0;
    bool m_inTransaction = false;
};

// Receives the columns and rows of an answer while a query fetches it.
class TRowSink
{
public:
    // `blobLimit`: bytes to read of each blob, -1 for all.
    virtual void Describe(FbStatement& statement, long long blobLimit) = 0;
    virtual void Row(FbStatement& statement) = 0;

protected:
    ~TRowSink() = default;
};

// A query bound to a connection for its whole life.
class TSQLQuery
{
public:
    explicit TSQLQuery(TSQLConnection* connection);
    ~TSQLQuery();
    TSQLQuery(const TSQLQuery&) = delete;
    TSQLQuery& operator=(const TSQLQuery&) = delete;

    TSQLConnection* Connection() const { return m_connection.data(); }
    // Runs a row-returning SQL text, hands every row to `sink`, then closes
    // itself again (connecting first when needed).
    void OpenAndFetchAll(const AnsiString& sql, TRowSink& sink);
    // Runs an SQL text that returns no rows.
    void ExecSQL(const AnsiString& sql);

    // Called after each open, before the rows are read.
    std::function<void(FbStatement&)> AfterOpen;

private:
    friend class TSQLConnection;
    // Connects when needed, prepares `sql` in a transaction of the connection
    // and hands the statement to `work`, the query counting as active.
    void RunStatement(const AnsiString& sql, const std::function<void(FbStatement&)>& work);

    QPointer<TSQLConnection> m_connection;
    long long m_blobLimit = -1;
};
