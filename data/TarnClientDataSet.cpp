// The in-memory result set; see TarnClientDataSet.h.
#include "data/TarnClientDataSet.h"

#include "data/FbDriver.h"
#include "data/SqlConnection.h"
#include "data/ValueText.h"
#include "tools/LetterCase.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cctype>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstring>
#include <mutex>

// The starting value of DetectNetworkErrors for each data set constructed afterwards. Changing it
// later does not affect existing data sets.
bool NetworkErrorDetection = false;

namespace {

TReconcileErrorDialog& ReconcileDialog()
{
    // Created on first use, and shared by every data set in the program.
    static TReconcileErrorDialog dialog;
    return dialog;
}

template <typename T> T Load(const char* p)
{
    // Copying the bytes instead of casting the pointer allows reads at any alignment, both from
    // the row buffer and from packed column storage.
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

AnsiString ClosedDataSetMessage()
{
    return Ansi("Opération impossible sur un ensemble de données fermé");
}

} // namespace

TReconcileErrorDialog SetReconcileErrorDialog(TReconcileErrorDialog dialog)
{
    // The previous handler is returned so that a caller can put it back.
    TReconcileErrorDialog previous = std::move(ReconcileDialog());
    ReconcileDialog() = std::move(dialog);
    return previous;
}

TReconcileAction HandleReconcileError(TTarnClientDataSet* dataSet, const EMirvaneError& e, TUpdateKind kind)
{
    // With no dialog installed, every reconcile error aborts.
    return ReconcileDialog() ? ReconcileDialog()(dataSet, e, kind) : TReconcileAction::Abort;
}

// ---- Loading the rows of an answer ----

// Fills the result set's columns from the statement's row buffer, one row at
// a time, without any per-value allocation besides the growth of the columns.
class TColumnLoader : public TRowSink
{
public:
    explicit TColumnLoader(TTarnClientDataSet& dataSet) : m_dataSet(dataSet) {}

    void Describe(FbStatement& statement, long long blobLimit) override
    {
        m_blobLimit = blobLimit;
        m_trimChar = statement.Database().Options().trimChar;
        const int count = statement.ColumnCount();
        // Columns, fields and slots of an earlier answer are discarded. The fields are sized
        // before the loop so that none of them moves while it is being filled in.
        m_dataSet.m_columns.clear();
        m_dataSet.m_fields.clear();
        m_slots.clear();
        m_dataSet.m_fields.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const FbColumn& c = statement.Column(i);
            // Each column's data lives on the heap and is owned by m_columns. The raw pointers
            // held by the slot and the field stay valid as more columns are appended.
            auto data = std::make_unique<TColumnData>();
            Slot slot{c.value, c.nullIndicator, i, data.get(), Kind::Null, c.length};
            switch (c.kind) {
            case FbValueKind::SmallInt:
            case FbValueKind::Integer:
            case FbValueKind::LargeInt:
                // Scaled integers are all widened to 8-byte int64 with a positive scale. For
                // example an INTEGER with scale -2 becomes Numeric with scale 2 and kind Long64,
                // and a SMALLINT with a scale becomes Short64.
                if (c.scale < 0) {
                    data->type = TFieldType::Numeric;
                    data->scale = -c.scale;
                    data->elementSize = 8;
                    slot.kind = c.kind == FbValueKind::SmallInt  ? Kind::Short64
                                : c.kind == FbValueKind::Integer ? Kind::Long64
                                                                 : Kind::Copy;
                } else {
                    data->type = c.kind == FbValueKind::SmallInt  ? TFieldType::SmallInt
                                 : c.kind == FbValueKind::Integer ? TFieldType::Integer
                                                                  : TFieldType::LargeInt;
                    data->elementSize = c.kind == FbValueKind::SmallInt  ? 2
                                        : c.kind == FbValueKind::Integer ? 4
                                                                         : 8;
                    slot.kind = Kind::Copy;
                }
                break;
            case FbValueKind::Float:
                data->type = TFieldType::Float;
                data->elementSize = 4;
                slot.kind = Kind::Copy;
                break;
            case FbValueKind::Double:
                data->type = TFieldType::Double;
                data->elementSize = 8;
                slot.kind = Kind::Copy;
                break;
            case FbValueKind::Date:
                data->type = TFieldType::Date;
                data->elementSize = 4;
                slot.kind = Kind::Copy;
                break;
            case FbValueKind::Time:
                data->type = TFieldType::Time;
                data->elementSize = 4;
                slot.kind = Kind::Copy;
                break;
            case FbValueKind::TimeStamp:
                data->type = TFieldType::TimeStamp;
                data->elementSize = 8;
                slot.kind = Kind::Copy;
                break;
            case FbValueKind::Boolean:
                data->type = TFieldType::Boolean;
                data->elementSize = 1;
                slot.kind = Kind::Copy;
                break;
            // Text, blob and null kinds set no elementSize. Row and the readers keep such columns
            // as text with one end per row.
            case FbValueKind::FixedText:
                data->type = TFieldType::FixedChar;
                slot.kind = m_trimChar ? Kind::TextTrimmed : Kind::Text;
                break;
            case FbValueKind::VaryingText:
                data->type = TFieldType::String;
                slot.kind = Kind::Varying;
                break;
            case FbValueKind::Blob:
                data->type = c.textBlob ? TFieldType::Memo : TFieldType::Blob;
                slot.kind = Kind::Blob;
                break;
            // The slot kind stays Null, so every row of this column is stored as null.
            case FbValueKind::Null:
                data->type = TFieldType::String;
                break;
            case FbValueKind::Other: // arrays and kinds this program does not show: null values
                data->type = TFieldType::Unknown;
                break;
            }
            TField& field = m_dataSet.m_fields[static_cast<size_t>(i)];
            field.m_name = c.name;
            // Only the two text kinds report a size, which is their byte length from the server.
            field.m_size =
                (c.kind == FbValueKind::FixedText || c.kind == FbValueKind::VaryingText) ? c.length : 0;
            field.m_required = !c.nullable;
            field.m_data = data.get();
            field.m_owner = &m_dataSet;
            m_slots.push_back(slot);
            m_dataSet.m_columns.push_back(std::move(data));
        }
    }

    void Row(FbStatement& statement) override
    {
        const size_t row = m_dataSet.m_rowCount;
        // Null flags are packed 64 rows to a word, and a new zero word is added at rows 0, 64, 128
        // and so on. For example row 130 sets bit 2 of the third word.
        const bool newWord = (row & 63) == 0;
        const uint64_t bit = uint64_t(1) << (row & 63);
        for (const Slot& slot : m_slots) {
            TColumnData& d = *slot.data;
            if (newWord)
                d.nullBits.push_back(0);
            // A null still takes a zeroed element or an empty text entry. This keeps row n at byte
            // n*elementSize and at text end n.
            if (slot.kind == Kind::Null || *slot.nullIndicator < 0) {
                d.nullBits.back() |= bit;
                if (d.elementSize)
                    d.fixed.resize(d.fixed.size() + static_cast<size_t>(d.elementSize));
                else
                    d.PushTextEnd();
                continue;
            }
            switch (slot.kind) {
            case Kind::Copy: {
                const size_t at = d.fixed.size();
                d.fixed.resize(at + static_cast<size_t>(d.elementSize));
                std::memcpy(d.fixed.data() + at, slot.value, static_cast<size_t>(d.elementSize));
                break;
            }
            case Kind::Short64:
                AppendInt64(d, Load<int16_t>(slot.value));
                break;
            case Kind::Long64:
                AppendInt64(d, Load<int32_t>(slot.value));
                break;
            case Kind::Text:
                d.text.append(slot.value, static_cast<size_t>(slot.length));
                d.PushTextEnd();
                break;
            case Kind::TextTrimmed: {
                size_t n = static_cast<size_t>(slot.length);
                // Only trailing blanks are removed, so a value that is all blanks becomes an empty
                // string.
                while (n > 0 && slot.value[n - 1] == ' ')
                    --n;
                d.text.append(slot.value, n);
                d.PushTextEnd();
                break;
            }
            case Kind::Varying:
                // A varying value starts with its 16-bit byte count, and its bytes follow the
                // two-byte prefix.
                d.text.append(slot.value + 2, static_cast<size_t>(Load<uint16_t>(slot.value)));
                d.PushTextEnd();
                break;
            case Kind::Blob:
                // The blob's content is appended straight into the column text, cut at m_blobLimit
                // bytes when that is not -1.
                statement.ReadBlob(slot.column, d.text, m_blobLimit);
                d.PushTextEnd();
                break;
            case Kind::Null:
                break;
            }
        }
        ++m_dataSet.m_rowCount;
        // The count is tested after incrementing, so progress is reported at 4096, 8192 and so on
        // rows.
        if ((m_dataSet.m_rowCount & 4095) == 0 && m_dataSet.OnFetchProgress)
            m_dataSet.OnFetchProgress(m_dataSet.m_rowCount);
    }

private:
    enum class Kind { Null, Copy, Short64, Long64, Text, TextTrimmed, Varying, Blob };
    // Where a column's value of the fetched row lies, and how it is kept.
    struct Slot
    {
        const char* value;
        const short* nullIndicator;
        int column;
        TColumnData* data;
        Kind kind;
        short length = 0;
    };

    static void AppendInt64(TColumnData& d, int64_t value)
    {
        const size_t at = d.fixed.size();
        d.fixed.resize(at + 8);
        std::memcpy(d.fixed.data() + at, &value, 8);
    }

    TTarnClientDataSet& m_dataSet;
    std::vector<Slot> m_slots;
    long long m_blobLimit = -1;
    bool m_trimChar = false;
};

// ---- TColumnData ----

void TColumnData::PushWideEnd(uint64_t end)
{
    // On the first wide end, the ends stored so far are copied into the wide list and the narrow
    // list's memory is freed. From then on only the wide list grows.
    if (m_wideEnds.empty()) {
        m_wideEnds.assign(m_ends.begin(), m_ends.end());
        m_ends.clear();
        m_ends.shrink_to_fit();
    }
    m_wideEnds.push_back(end);
}

// ---- TField ----

// An empty answer has no current record: its fields read as null.
bool TField::IsNull() const
{
    // A row index at or past the row count, as in an answer with no rows, reads as null without
    // touching the column data.
    return m_owner->m_row >= m_owner->m_rowCount || m_data->IsNull(m_owner->m_row);
}

void TField::AppendText(AnsiString& out) const
{
    const size_t row = m_owner->m_row;
    const TColumnData& d = *m_data;
    // A null value appends nothing, so AsString gives "" both for null and for an empty text.
    if (IsNull())
        return;
    // Only fixed-size types use `p`. A timestamp's 8 bytes are the date followed by the time, read
    // at p and p+4.
    const char* p = d.fixed.data() + row * static_cast<size_t>(d.elementSize);
    switch (d.type) {
    case TFieldType::SmallInt:
        AppendIntegerText(out, Load<int16_t>(p));
        break;
    case TFieldType::Integer:
        AppendIntegerText(out, Load<int32_t>(p));
        break;
    case TFieldType::LargeInt:
        AppendIntegerText(out, Load<int64_t>(p));
        break;
    case TFieldType::Float:
        AppendFloatText(out, Load<float>(p));
        break;
    case TFieldType::Double:
        AppendFloatText(out, Load<double>(p));
        break;
    case TFieldType::Numeric:
        AppendScaledText(out, Load<int64_t>(p), d.scale);
        break;
    case TFieldType::Date:
        AppendDateText(out, Load<int32_t>(p));
        break;
    case TFieldType::Time:
        AppendTimeText(out, Load<uint32_t>(p));
        break;
    case TFieldType::TimeStamp:
        AppendTimeStampText(out, Load<int32_t>(p), Load<uint32_t>(p + 4));
        break;
    case TFieldType::Boolean:
        AppendBooleanText(out, *p != 0);
        break;
    case TFieldType::FixedChar:
    case TFieldType::String:
        AppendCharText(out, d.TextAt(row));
        break;
    case TFieldType::Memo:
    case TFieldType::Blob: {
        const std::string_view text = d.TextAt(row);
        out.append(text.data(), text.size());
        break;
    }
    case TFieldType::Unknown:
        break;
    }
}

AnsiString TField::AsString() const
{
    AnsiString text;
    AppendText(text);
    return text;
}

QVariant TField::AsVariant() const
{
    const size_t row = m_owner->m_row;
    const TColumnData& d = *m_data;
    if (IsNull())
        return QVariant();
    const char* p = d.fixed.data() + row * static_cast<size_t>(d.elementSize);
    switch (d.type) {
    case TFieldType::SmallInt:
        return QVariant(static_cast<int>(Load<int16_t>(p)));
    case TFieldType::Integer:
        return QVariant(Load<int32_t>(p));
    case TFieldType::LargeInt:
        return QVariant(static_cast<qlonglong>(Load<int64_t>(p)));
    case TFieldType::Float:
        return QVariant(static_cast<double>(Load<float>(p)));
    case TFieldType::Double:
        return QVariant(Load<double>(p));
    case TFieldType::Numeric: {
        // The stored integer is divided by ten `scale` times. For example 12345 with scale 2
        // becomes 123.45.
        double value = static_cast<double>(Load<int64_t>(p));
        for (int i = 0; i < d.scale; ++i)
            value /= 10;
        return QVariant(value);
    }
    case TFieldType::Date:
    case TFieldType::TimeStamp: {
        int y = 0, m = 0, day = 0;
        DecodeServerDate(Load<int32_t>(p), y, m, day);
        const QDate date(y, m, day);
        if (d.type == TFieldType::Date)
            return QVariant(date);
        return QVariant(
            QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(Load<uint32_t>(p + 4) / 10))));
    }
    case TFieldType::Time:
        return QVariant(QTime::fromMSecsSinceStartOfDay(static_cast<int>(Load<uint32_t>(p) / 10)));
    case TFieldType::Boolean:
        return QVariant(*p != 0);
    case TFieldType::FixedChar:
    case TFieldType::String:
    case TFieldType::Memo:
        // Text types go through AsString, so FixedChar keeps the formatting of AppendCharText.
        // Blob returns its raw bytes instead.
        return QVariant(AnsiToQString(AsString()));
    case TFieldType::Blob: {
        const std::string_view bytes = d.TextAt(row);
        return QVariant(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    case TFieldType::Unknown:
        break;
    }
    return QVariant();
}

// ---- TTarnClientDataSet ----

TTarnClientDataSet::TTarnClientDataSet(QObject* owner) : QObject(owner)
{
    CommitEachAction = true;
    if (!OnReconcileError)
        OnReconcileError = [this](TTarnClientDataSet* dataSet, const EMirvaneError& e, TUpdateKind kind,
                                  TReconcileAction& action) {
            DefaultReconcileErrorHandler(dataSet, e, kind, action);
        };
    // IsNetworkError lowercases the message but not this text, so the text must be written in
    // lower case for a match to be found.
    NetworkErrorText = "unable to complete network";
    DetectNetworkErrors = NetworkErrorDetection;
}

TTarnClientDataSet::TTarnClientDataSet(QObject* owner, TSQLConnection* connection) : TTarnClientDataSet(owner)
{
    SetConnection(connection);
}

TTarnClientDataSet::~TTarnClientDataSet() = default;

void TTarnClientDataSet::SetConnection(QObject* connection)
{
    // An object that is not a TSQLConnection is ignored. Each accepted connection adds a new
    // query, and only the last one added is used.
    auto* sqlConnection = qobject_cast<TSQLConnection*>(connection);
    if (!sqlConnection)
        return;
    m_connection = sqlConnection;
    m_queries.push_back(std::make_unique<TSQLQuery>(sqlConnection));
    // Reapplied so that the newly added query also gets the AfterOpen hook when IdKeyOnly is set.
    SetIdKeyOnly(m_idKeyOnly);
}

TSQLConnection* TTarnClientDataSet::Connection() const
{
    return m_queries.empty() ? nullptr : m_queries.back()->Connection();
}

void TTarnClientDataSet::SetIdKeyOnly(bool value)
{
    m_idKeyOnly = value;
    if (!value)
        return;
    if (!m_queries.empty()) {
        m_keyOnlyUpdates = true;
        m_queries.back()->AfterOpen = [this](FbStatement& statement) { MarkIdKey(statement); };
    }
}

void TTarnClientDataSet::MarkIdKey(const FbStatement& statement)
{
    m_idFieldIsKey = false;
    // The comparison is exact and case-sensitive against the column's name or alias, so "id" does
    // not count.
    for (int i = 0; i < statement.ColumnCount(); ++i)
        if (statement.Column(i).name == "ID")
            m_idFieldIsKey = true;
}

template <typename F> void TTarnClientDataSet::RunDetectingNetworkErrors(F&& step)
{
    try {
        step();
    } catch (const EMirvaneError& e) {
        // IsNetworkError also closes the connection when it matches, so the caller must reopen it
        // before the next query.
        if (DetectNetworkErrors && IsNetworkError(e.Message()))
            throw TNetWorkDatabaseException(e.Message(), true);
        throw;
    }
}

bool TTarnClientDataSet::IsNetworkError(const AnsiString& message)
{
    if (!DetectNetworkErrors)
        return false;
    const AnsiString lower = AsciiLowerCase(message);
    // Nothing is closed unless detection is on and the message contains NetworkErrorText.
    if (lower.find(NetworkErrorText) == AnsiString::npos)
        return false;
    try {
        if (TSQLConnection* connection = Connection())
            connection->Close();
    } catch (...) {
        // The link is gone already; closing it may fail too.
    }
    return true;
}

void TTarnClientDataSet::CheckCommand() const
{
    if (m_queries.empty() || !m_queries.back()->Connection()) {
        const AnsiString text = Ansi("Fournisseur de données ou paquet de données manquant");
        const AnsiString name = QStringToAnsi(objectName());
        // The object name, when set, prefixes the message so the failing data set can be
        // identified.
        throw EMirvaneError(name.empty() ? text : name + ": " + text);
    }
    // An empty command text is never handed to the query.
    if (m_commandText.empty())
        throw EMirvaneError(Ansi("Requête, nom de table ou nom de procédure manquant"));
}

void TTarnClientDataSet::OpenSQL(const AnsiString& sql)
{
    ResetQuery();
    m_commandText = sql;
    Open();
}

void TTarnClientDataSet::ExecuteSQL(const AnsiString& sql)
{
    ResetQuery();
    m_commandText = sql;
    Execute();
}

void TTarnClientDataSet::SelectValue(const AnsiString& sql, QVariant& value)
{
    // No row, or a null first value, leaves an invalid QVariant. Otherwise the first column of the
    // first row is returned.
    value = QVariant();
    OpenSQL(sql);
    if (m_rowCount > 0 && !m_fields.empty())
        value = m_fields.front().AsVariant();
}

void TTarnClientDataSet::ResetQuery()
{
    // Closing also drops the filter and the index settings left over from the previous command.
    Close();
    Filter.clear();
    Filtered = false;
    IndexDefs.clear();
    IndexName.clear();
}

AnsiString TTarnClientDataSet::text() const
{
    return m_commandText;
}

void TTarnClientDataSet::setText(const AnsiString& value)
{
    Close();
    m_commandText = value;
}

void TTarnClientDataSet::Open()
{
    SetActive(true);
}

void TTarnClientDataSet::Close()
{
    SetActive(false);
}

void TTarnClientDataSet::SetActive(bool value)
{
    // Requesting the state the data set is already in does nothing; in particular Open on an open
    // data set does not run the query again.
    if (value == m_active)
        return;
    RunDetectingNetworkErrors([&] {
        if (value)
            InternalOpen();
        else
            ClearData();
    });
}

void TTarnClientDataSet::InternalOpen()
{
    RunDetectingNetworkErrors([&] {
        CheckCommand();
        ClearData();
        TColumnLoader loader(*this);
        // Rows that were fetched before a failure are discarded, so a failed open leaves the data
        // set closed and empty.
        try {
            m_queries.back()->OpenAndFetchAll(m_commandText, loader);
        } catch (...) {
            ClearData();
            throw;
        }
        // The data set becomes active only after every row has been fetched, and First then
        // positions it on row 0 or at the end of an empty answer.
        m_active = true;
        First();
#ifdef __GLIBC__
        // Growing the columns freed their smaller earlier buffers: hand those
        // pages back rather than keep them for the life of the answer.
        malloc_trim(0);
#endif
    });
}

void TTarnClientDataSet::Execute()
{
    RunDetectingNetworkErrors([&] {
        CheckCommand();
        // Executing does not change the loaded rows or the active state.
        m_queries.back()->ExecSQL(m_commandText);
    });
}

void TTarnClientDataSet::ClearData()
{
    m_active = false;
    m_eof = true;
    m_row = 0;
    m_rowCount = 0;
    // Fields are cleared together with the column data they point into.
    m_fields.clear();
    m_columns.clear();
}

void TTarnClientDataSet::First()
{
    if (!m_active)
        throw EMirvaneError(ClosedDataSetMessage());
    m_row = 0;
    m_eof = m_rowCount == 0;
}

void TTarnClientDataSet::Next()
{
    if (!m_active)
        throw EMirvaneError(ClosedDataSetMessage());
    // At the last row, Next only sets m_eof and stays on that row. For example, with 3 rows, Next
    // on row 2 leaves m_row at 2.
    if (m_row + 1 < m_rowCount)
        ++m_row;
    else
        m_eof = true;
}

const TField& TTarnClientDataSet::Fields(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_fields.size())
        throw EMirvaneError(Ansi("Indice de champ hors limites (") + std::to_string(index) + ")");
    return m_fields[static_cast<size_t>(index)];
}

const TField* TTarnClientDataSet::FindField(const AnsiString& name) const
{
    // The first field whose name matches in any letter case is returned, or nullptr when none
    // does.
    for (const TField& field : m_fields)
        if (AnsiSameText(field.FieldName(), name))
            return &field;
    return nullptr;
}

void TTarnClientDataSet::DefaultReconcileErrorHandler(TTarnClientDataSet* dataSet, const EMirvaneError& e,
                                                      TUpdateKind kind, TReconcileAction& action)
{
    // The message is always recorded. The dialog is consulted only when DefaultReconcileError is
    // set; otherwise `action` keeps the value the caller passed in.
    LastReconcileError = e.Message();
    if (DefaultReconcileError)
        action = HandleReconcileError(dataSet, e, kind);
}
