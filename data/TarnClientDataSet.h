#pragma once
// TTarnClientDataSet: the in-memory result set. It runs an SQL text on its
// connection, loads the whole answer at once and keeps it in memory, stored by
// column (typed values with a null mark, texts in one shared buffer per
// column), so that reading it back needs no connection.

#include "tools/AnsiText.h"
#include "tools/Errors.h"

#include <QObject>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class TSQLConnection;
class TSQLQuery;
class TTarnClientDataSet;
class TColumnLoader;
class FbStatement;

// Kinds of fields, one per kind of column the server describes.
enum class TFieldType {
    Unknown,
    SmallInt,  // 16-bit whole number
    Integer,   // 32-bit whole number
    LargeInt,  // 64-bit whole number
    Float,     // FLOAT (single precision)
    Double,    // DOUBLE PRECISION
    Numeric,   // NUMERIC / DECIMAL: a whole number with a decimal scale
    Date,      // DATE
    Time,      // TIME
    TimeStamp, // TIMESTAMP
    FixedChar, // CHAR
    String,    // VARCHAR
    Memo,      // BLOB SUB_TYPE TEXT
    Blob,      // any other BLOB
    Boolean,   // BOOLEAN
};

// One column of a loaded answer: its values for every row.
class TColumnData
{
public:
    TFieldType type = TFieldType::Unknown;
    int scale = 0;                  // decimal places of a Numeric (0 or more)
    int elementSize = 0;            // bytes per value of a fixed-size kind, 0 for texts
    std::vector<char> fixed;        // fixed-size values, elementSize bytes per row
    std::string text;               // texts of every row, one after the other
    std::vector<uint64_t> nullBits; // bit set = null

    bool IsNull(size_t row) const { return (nullBits[row >> 6] >> (row & 63)) & 1u; }
    std::string_view TextAt(size_t row) const
    {
        const uint64_t begin = row == 0 ? 0 : End(row - 1);
        return std::string_view(text.data() + begin, End(row) - begin);
    }
    // Ends the current row's text at the text's present size.
    void PushTextEnd()
    {
        const uint64_t end = text.size();
        if (m_wideEnds.empty() && end <= UINT32_MAX)
            m_ends.push_back(static_cast<uint32_t>(end));
        else
            PushWideEnd(end);
    }

private:
    uint64_t End(size_t row) const { return m_wideEnds.empty() ? m_ends[row] : m_wideEnds[row]; }
    void PushWideEnd(uint64_t end);

    // End offsets in `text` of each row's value: 32-bit while the texts stay
    // under 4 GB, all 64-bit after that.
    std::vector<uint32_t> m_ends;
    std::vector<uint64_t> m_wideEnds;
};

// A field of the result set: reads its column at the result set's current row.
class TField
{
public:
    const AnsiString& FieldName() const { return m_name; }
    TFieldType DataType() const { return m_data->type; }
    int Scale() const { return m_data->scale; }
    // Declared size in bytes of a text column (0 for the other kinds).
    int Size() const { return m_size; }
    bool Required() const { return m_required; }

    bool IsNull() const;                    // at the current record
    AnsiString AsString() const;            // the value text at the current record ("" for null)
    void AppendText(AnsiString& out) const; // the same, appended (no allocation per value)
    QVariant AsVariant() const;             // the value in its own kind, or a null variant

private:
    friend class TTarnClientDataSet;
    friend class TColumnLoader;
    AnsiString m_name;
    int m_size = 0;
    bool m_required = false;
    const TColumnData* m_data = nullptr;
    const TTarnClientDataSet* m_owner = nullptr;
};

// The lost-network error: the database error's message, raised in its place
// when the result set detects that the link to the server was lost.
class TNetWorkDatabaseException : public EMirvaneError
{
public:
    TNetWorkDatabaseException(const AnsiString& message, bool networkError)
        : EMirvaneError(message), m_networkError(networkError)
    {}
    bool NetworkError() const noexcept { return m_networkError; }
    const char* ClassName() const noexcept override { return "TNetWorkDatabaseException"; }

private:
    bool m_networkError;
};

// Program-wide default copied into every new result set's DetectNetworkErrors
// (false when the program starts; nothing in this program changes it).
extern bool NetworkErrorDetection;

enum class TUpdateKind { Modify, Insert, Delete };
enum class TReconcileAction { Skip, Abort, Merge, Correct, Cancel, Refresh };
using TReconcileErrorEvent = std::function<void(TTarnClientDataSet* dataSet, const EMirvaneError& e,
                                                TUpdateKind kind, TReconcileAction& action)>;

// The reconcile-error dialog ("Erreur de mise à jour"), installed by the
// program (the data layer shows no windows). Returns the operator's choice;
// without a dialog installed the answer is Abort.
using TReconcileErrorDialog =
    std::function<TReconcileAction(TTarnClientDataSet* dataSet, const EMirvaneError& e, TUpdateKind kind)>;
TReconcileErrorDialog SetReconcileErrorDialog(TReconcileErrorDialog dialog);
TReconcileAction HandleReconcileError(TTarnClientDataSet* dataSet, const EMirvaneError& e, TUpdateKind kind);

// The query operations of a result set, for code that only runs SQL texts.
// The result set's lifetime is that of its owner (no reference counting).
class IClientQuery
{
public:
    virtual void ExecuteSQL(const AnsiString& sql) = 0;
    virtual void OpenSQL(const AnsiString& sql) = 0;
    virtual void setText(const AnsiString& value) = 0;
    virtual AnsiString text() const = 0;
    virtual void SelectValue(const AnsiString& sql, QVariant& value) = 0;
    virtual TTarnClientDataSet* AsObject() = 0;
    virtual void ResetQuery() = 0;

protected:
    ~IClientQuery() = default;
};

class TTarnClientDataSet : public QObject, public IClientQuery
{
    Q_OBJECT
public:
    explicit TTarnClientDataSet(QObject* owner = nullptr);
    TTarnClientDataSet(QObject* owner, TSQLConnection* connection);
    ~TTarnClientDataSet() override;

    // Binds to an SQL connection; any other object leaves the result set unbound.
    void SetConnection(QObject* connection);
    TSQLConnection* Connection() const;

    void OpenSQL(const AnsiString& sql) override;
    void ExecuteSQL(const AnsiString& sql) override;
    void SelectValue(const AnsiString& sql, QVariant& value) override;
    void ResetQuery() override;
    AnsiString text() const override;
    void setText(const AnsiString& value) override;
    TTarnClientDataSet* AsObject() override { return this; }

    void Open();
    void Close();
    bool Active() const { return m_active; }
    void SetActive(bool value);
    // Runs the command text as a statement without rows.
    void Execute();

    void First();
    void Next();
    bool Eof() const { return m_eof; }
    int RecordCount() const { return static_cast<int>(m_rowCount); }
    // Index of the current record (0-based).
    size_t RecNo() const { return m_row; }

    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    const TField& Fields(int index) const;
    // The field of that name (letter case ignored), or nullptr.
    const TField* FindField(const AnsiString& name) const;

    bool IdKeyOnly() const { return m_idKeyOnly; }
    void SetIdKeyOnly(bool value);
    // True once key-only updating is in force (a true IdKeyOnly is never undone).
    bool KeyOnlyUpdates() const { return m_keyOnlyUpdates; }
    // True when the last open of the internal query found a field "ID" and
    // MarkIdKey made it the key of sent-back rows.
    bool IdFieldIsKey() const { return m_idFieldIsKey; }

    bool CommitEachAction = true;
    bool DefaultReconcileError = false;
    AnsiString LastReconcileError;
    bool DetectNetworkErrors = false;
    AnsiString NetworkErrorText;

    TReconcileErrorEvent OnReconcileError;
    // When set, called while an open loads the answer, after every 4096
    // records, with the number of records loaded so far.
    std::function<void(size_t records)> OnFetchProgress;
    // The handler installed at creation: remembers the message and shows the
    // reconcile dialog when DefaultReconcileError is set.
    void DefaultReconcileErrorHandler(TTarnClientDataSet* dataSet, const EMirvaneError& e, TUpdateKind kind,
                                      TReconcileAction& action);

    // The lost-network test: closes the connection and answers true when
    // detection is on and the message holds NetworkErrorText (case ignored).
    bool IsNetworkError(const AnsiString& message);

    // Filter and index state of the in-memory table (cleared by ResetQuery).
    AnsiString Filter;
    bool Filtered = false;
    AnsiString IndexName;
    std::vector<AnsiString> IndexDefs;

private:
    friend class TField;
    friend class TColumnLoader;

    void InternalOpen();
    void FetchAll();
    void ClearData();
    // Runs `step`; with DetectNetworkErrors, a network error it raises passes
    // on as TNetWorkDatabaseException (the connection closed).
    template <typename F> void RunDetectingNetworkErrors(F&& step);
    void MarkIdKey(const FbStatement& statement);
    // Raises the error of a result set that has no query or no command text.
    void CheckCommand() const;

    // One internal query per SetConnection call; the last one is in use.
    std::vector<std::unique_ptr<TSQLQuery>> m_queries;
    TSQLConnection* m_connection = nullptr;
    bool m_idKeyOnly = false;
    bool m_keyOnlyUpdates = false;
    bool m_idFieldIsKey = false;
    AnsiString m_commandText;

    bool m_active = false;
    bool m_eof = true;
    size_t m_row = 0;
    size_t m_rowCount = 0;
    std::vector<std::unique_ptr<TColumnData>> m_columns;
    std::vector<TField> m_fields;
};
