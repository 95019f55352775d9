// The in-memory result set against real Firebird databases (embedded engine
// on a temporary file): every kind of value, navigation, errors, connection
// handling and the lost-network conversion.
#include "data/FbDriver.h"
#include "support/FirebirdTestDb.h"
#include "support/RaisedMessage.h"
#include "tools/RegionalSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class DataSetTest : public ::testing::Test
{
protected:
    // Restores the C regional settings after each test: the tests below switch to fr_FR, and the
    // texts expected by later tests assume C.
    void TearDown() override { SetRegional(RegionalSettingsForLocale("C")); }

    // The texts of every field of every row.
    static std::vector<std::vector<AnsiString>> Rows(TTarnClientDataSet& ds)
    {
        std::vector<std::vector<AnsiString>> rows;
        // Walks from First to Eof, so the set is left at Eof. A caller that reads fields
        // afterwards must call First again.
        for (ds.First(); !ds.Eof(); ds.Next()) {
            // emplace_back starts an empty row, and that row's fields are then appended through
            // rows.back().
            rows.emplace_back();
            for (int i = 0; i < ds.FieldCount(); ++i)
                rows.back().push_back(ds.Fields(i).AsString());
        }
        return rows;
    }
};

// One column of the kind test: the SQL expression selected, the field type it must produce, and
// its expected text under fr_FR and under C settings.
struct KindCase
{
    const char* expression;
    TFieldType type;
    const char* french;
    const char* plain;
};

TEST_F(DataSetTest, EveryKindOfValueReadsAsItsValueText)
{
    // Each case becomes one column of a single SELECT. Some expectations are not obvious. 1e15
    // switches to exponent form in both locales. A VARCHAR with an embedded NUL reads only up to
    // the NUL, giving "a". TIME drops its milliseconds. A TIMESTAMP with only a fraction of a
    // second past midnight reads as a date alone.
    const KindCase cases[] = {
        {"CAST(-32768 AS SMALLINT)", TFieldType::SmallInt, "-32768", "-32768"},
        {"CAST(2147483647 AS INTEGER)", TFieldType::Integer, "2147483647", "2147483647"},
        {"CAST(-9223372036854775808 AS BIGINT)", TFieldType::LargeInt, "-9223372036854775808",
         "-9223372036854775808"},
        {"CAST(3.5 AS FLOAT)", TFieldType::Float, "3,5", "3.5"},
        {"CAST(-1234.5678 AS DOUBLE PRECISION)", TFieldType::Double, "-1234,5678", "-1234.5678"},
        {"CAST(1e15 AS DOUBLE PRECISION)", TFieldType::Double, "1E15", "1E15"},
        {"CAST(-0.0000015 AS DOUBLE PRECISION)", TFieldType::Double, "-1,5E-6", "-1.5E-6"},
        {"CAST(-1.05 AS NUMERIC(4,2))", TFieldType::Numeric, "-1,05", "-1.05"},
        {"CAST(12.5 AS NUMERIC(9,3))", TFieldType::Numeric, "12,5", "12.5"},
        {"CAST(7 AS NUMERIC(15,2))", TFieldType::Numeric, "7", "7"},
        {"CAST(0 AS DECIMAL(15,2))", TFieldType::Numeric, "0", "0"},
        {"CAST(-922337203685477.5808 AS NUMERIC(18,4))", TFieldType::Numeric, "-922337203685477,5808",
         "-922337203685477.5808"},
        {"DATE '2026-12-07'", TFieldType::Date, "07/12/2026", "2026-12-07"},
        {"TIME '14:05:00.123'", TFieldType::Time, "14:05:00", "14:05:00"},
        {"TIMESTAMP '2026-12-07 00:00:00.5'", TFieldType::TimeStamp, "07/12/2026", "2026-12-07"},
        {"TIMESTAMP '2026-12-07 14:05:09'", TFieldType::TimeStamp, "07/12/2026 14:05:09",
         "2026-12-07 14:05:09"},
        {"CAST('ab' AS CHAR(5))", TFieldType::FixedChar, "ab   ", "ab   "},
        {"CAST('a' || ASCII_CHAR(0) || 'b' AS VARCHAR(5))", TFieldType::String, "a", "a"},
        {"CAST('l1' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'l2' AS BLOB SUB_TYPE TEXT)", TFieldType::Memo,
         "l1\r\nl2", "l1\r\nl2"},
        {"CAST(x'410042' AS BLOB SUB_TYPE BINARY)", TFieldType::Blob, "A\0B", "A\0B"},
        {"TRUE", TFieldType::Boolean, "True", "True"},
    };
    // One row of values, then one row of nulls of the same kinds.
    std::string values, nulls;
    // Builds both select lists in step. NULLIF(x, x) is always null but keeps the type of x, so
    // the second row holds nulls whose column types match the first row for UNION ALL.
    for (const KindCase& c : cases) {
        values += (values.empty() ? "" : ", ") + std::string(c.expression);
        nulls +=
            (nulls.empty() ? "" : ", ") + std::string("NULLIF(") + c.expression + ", " + c.expression + ")";
    }
    auto db = FirebirdTestDb::Embedded();
    auto connection = db->NewConnection();
    TTarnClientDataSet ds(nullptr, connection.get());
    // RDB$DATABASE holds one row, so each half of the union gives one row, two records in all.
    ds.OpenSQL("SELECT " + values + " FROM RDB$DATABASE UNION ALL SELECT " + nulls + " FROM RDB$DATABASE");
    ASSERT_EQ(ds.FieldCount(), static_cast<int>(std::size(cases)));
    ASSERT_EQ(ds.RecordCount(), 2);

    // The rows are fetched once and read under both settings, so the test expects the texts to
    // follow the settings in force when a field is read.
    for (const char* locale : {"fr_FR", "C"}) {
        SetRegional(RegionalSettingsForLocale(locale));
        ds.First();
        for (int i = 0; i < ds.FieldCount(); ++i) {
            const KindCase& c = cases[i];
            // The first letter of the locale picks the column: 'f' means fr_FR, anything else
            // means C.
            const std::string expected = locale[0] == 'f' ? c.french : c.plain;
            // The "A\0B" literal in the Blob case stops at its NUL when it becomes a std::string.
            // The three-byte value with the embedded NUL is therefore built here with an explicit
            // length.
            const std::string withNul = c.type == TFieldType::Blob ? std::string("A\0B", 3) : expected;
            EXPECT_EQ(ds.Fields(i).DataType(), c.type) << c.expression;
            EXPECT_FALSE(ds.Fields(i).IsNull()) << c.expression;
            EXPECT_EQ(ds.Fields(i).AsString(), withNul) << c.expression << " " << locale;
        }
        ds.Next();
        // On the second row every field must read as null, as an empty string and as an invalid
        // QVariant.
        for (int i = 0; i < ds.FieldCount(); ++i) {
            EXPECT_TRUE(ds.Fields(i).IsNull()) << cases[i].expression;
            EXPECT_EQ(ds.Fields(i).AsString(), "") << cases[i].expression;
            EXPECT_FALSE(ds.Fields(i).AsVariant().isValid()) << cases[i].expression;
        }
        // Two Next calls after First pass the last of the two records, so Eof must hold.
        ds.Next();
        EXPECT_TRUE(ds.Eof());
    }
}

TEST_F(DataSetTest, RowsInServerOrderWithNamesAliasesAndVariants)
{
    auto db = FirebirdTestDb::Embedded(
        "CREATE TABLE ELEVE (ID INTEGER NOT NULL, NOM VARCHAR(20), NOTE NUMERIC(4,1));"
        "INSERT INTO ELEVE VALUES (2, 'Li', 12.5);"
        "INSERT INTO ELEVE VALUES (1, 'Dupont', NULL);"
        "INSERT INTO ELEVE VALUES (3, NULL, -3);");
    auto connection = db->NewConnection();
    TTarnClientDataSet ds(nullptr, connection.get());
    // The alias is quoted, so its case, space and accent are kept exactly as the field name.
    ds.OpenSQL(Ansi("SELECT ID, NOM AS \"Nom élève\", NOTE FROM ELEVE ORDER BY ID DESC"));
    EXPECT_EQ(ds.Fields(0).FieldName(), "ID");
    EXPECT_EQ(ds.Fields(1).FieldName(), Ansi("Nom élève"));
    // Size reports the declared length of VARCHAR(20).
    EXPECT_EQ(ds.Fields(1).Size(), 20);
    // Required follows NOT NULL: ID has it and NOM does not.
    EXPECT_TRUE(ds.Fields(0).Required());
    EXPECT_FALSE(ds.Fields(1).Required());
    // "note" must find the NOTE column, so FindField is expected to ignore case and return the
    // same object that Fields(2) gives.
    EXPECT_EQ(ds.FindField("note"), &ds.Fields(2));
    // Rows follow ORDER BY ID DESC, so ID 3 comes first. Nulls read as empty text, and
    // NUMERIC(4,1) 12.5 reads with a dot under the C settings.
    EXPECT_EQ(Rows(ds), (std::vector<std::vector<AnsiString>>{
                            {"3", "", "-3"}, {"2", "Li", "12.5"}, {"1", "Dupont", ""}}));
    ds.First();
    // First then Next puts the set on ID 2, the second row.
    ds.Next();
    // Variants carry typed values: INTEGER as an int and VARCHAR as a QString.
    EXPECT_EQ(ds.Fields(0).AsVariant(), QVariant(2));
    EXPECT_EQ(ds.Fields(1).AsVariant(), QVariant(QString("Li")));
    EXPECT_DOUBLE_EQ(ds.Fields(2).AsVariant().toDouble(), 12.5);

    QVariant value;
    // SelectValue runs its own statement and puts the single value it returns into value. The open
    // set stays active, as the next line checks.
    ds.SelectValue("SELECT NOM FROM ELEVE WHERE ID = 1", value);
    EXPECT_EQ(value, QVariant(QString("Dupont")));
    EXPECT_TRUE(ds.Active());
    // The NOM of ID 3 is null, so value must become an invalid QVariant and not keep "Dupont".
    ds.SelectValue("SELECT NOM FROM ELEVE WHERE ID = 3", value);
    EXPECT_FALSE(value.isValid());
}

TEST_F(DataSetTest, EmptyAnswerOpensWithFieldsAndNoRows)
{
    auto db = FirebirdTestDb::Embedded("CREATE TABLE T (A INTEGER, B VARCHAR(5));");
    auto connection = db->NewConnection();
    TTarnClientDataSet ds(nullptr, connection.get());
    ds.OpenSQL("SELECT * FROM T");
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.FieldCount(), 2);
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.Fields(1).IsNull()) << "no current record: fields read as null";
    EXPECT_EQ(ds.Fields(1).AsString(), "");
    EXPECT_FALSE(ds.Fields(0).AsVariant().isValid());
    // Preset to 5 to show that SelectValue clears value when the query returns no row.
    QVariant value = 5;
    ds.SelectValue("SELECT A FROM T", value);
    EXPECT_FALSE(value.isValid());
}

TEST_F(DataSetTest, CharBlanksKeptOrTrimmedByTrimChar)
{
    auto db = FirebirdTestDb::Embedded("CREATE TABLE T (C CHAR(6), V VARCHAR(6));"
                                       "INSERT INTO T VALUES ('ab', 'cd  ');");
    // "true" in lower case must also trim: per the trimmed test below, only a value starting with
    // 'F' keeps the blanks.
    for (const char* trim : {"False", "True", "true"}) {
        // Each value gets a fresh connection and data set, so no earlier setting carries over.
        auto connection = db->NewConnection();
        connection->Params().SetValue("Trim Char", trim);
        TTarnClientDataSet ds(nullptr, connection.get());
        ds.OpenSQL("SELECT C, V FROM T");
        const bool trimmed = trim[0] != 'F';
        // CHAR(6) pads 'ab' to six characters, and trimming must remove only those pad blanks.
        EXPECT_EQ(ds.Fields(0).AsString(), trimmed ? "ab" : "ab    ") << trim;
        EXPECT_EQ(ds.Fields(1).AsString(), "cd  ") << "VARCHAR keeps its blanks; " << trim;
    }
}

TEST_F(DataSetTest, EightBitTextUnchangedThroughCharacterSetNone)
{
    // Every byte from 0x20 to 0xFF (cp1252 letters such as é, à, œ, €).
    std::string all;
    // The single quote is skipped so the bytes can sit inside a SQL literal without escaping: 223
    // bytes from 0x20 to 0xFF.
    for (int c = 0x20; c <= 0xFF; ++c)
        if (c != '\'')
            all.push_back(static_cast<char>(c));
    auto db = FirebirdTestDb::Embedded("CREATE TABLE T (V VARCHAR(300), M BLOB SUB_TYPE TEXT);"
                                       "INSERT INTO T VALUES ('" +
                                       all + "', '" + all + "');");
    auto connection = db->NewConnection();
    TTarnClientDataSet ds(nullptr, connection.get());
    ds.OpenSQL("SELECT V, M FROM T");
    // The VARCHAR and the text BLOB must both come back byte for byte.
    EXPECT_EQ(ds.Fields(0).AsString(), all);
    EXPECT_EQ(ds.Fields(1).AsString(), all);
    // The variant's text must equal AnsiToQString applied to the same bytes.
    EXPECT_EQ(ds.Fields(0).AsVariant().toString(), AnsiToQString(all));
}

TEST_F(DataSetTest, ThroughTheServerTextsBlobsAndNullsArriveUnchanged)
{
    std::string all;
    for (int c = 0x20; c <= 0xFF; ++c)
        if (c != '\'')
            all.push_back(static_cast<char>(c));
    // LPAD('', 20000, all) repeats all until 20,000 characters are filled, so the memo begins with
    // one full copy of all.
    auto db = FirebirdTestDb::OnServer(
        "CREATE TABLE T (ID INTEGER, C CHAR(4), V VARCHAR(300), M BLOB SUB_TYPE TEXT,"
        " N NUMERIC(15,2));"
        "INSERT INTO T VALUES (1, 'a', '" +
        all + "', LPAD('', 20000, '" + all +
        "'), -12.5);"
        "INSERT INTO T VALUES (2, NULL, NULL, NULL, NULL);"
        "GRANT SELECT ON T TO USER CLIENT;");
    // OnServer can give no database. This branch deals with that before db is used.
    if (!db)
        SKIP_OR_FAIL_WITHOUT_SERVER();
    // Connects as CLIENT, the user granted SELECT above, rather than as the table's owner.
    auto connection = db->NewConnection("CLIENT", "pomelo");
    TTarnClientDataSet ds(nullptr, connection.get());
    ds.OpenSQL("SELECT C, V, M, N FROM T ORDER BY ID");
    ASSERT_EQ(ds.RecordCount(), 2);
    // CHAR(4) keeps its pad blanks when Trim Char is not set.
    EXPECT_EQ(ds.Fields(0).AsString(), "a   ");
    EXPECT_EQ(ds.Fields(1).AsString(), all);
    const AnsiString memo = ds.Fields(2).AsString();
    EXPECT_EQ(memo.size(), 20000u);
    EXPECT_EQ(memo.substr(0, all.size()), all);
    EXPECT_EQ(ds.Fields(3).AsString(), "-12.5");
    ds.Next();
    for (int i = 0; i < ds.FieldCount(); ++i)
        EXPECT_TRUE(ds.Fields(i).IsNull()) << i;
    EXPECT_FALSE(connection->Connected()) << "the only bound query closed";
}

TEST_F(DataSetTest, BlobsWholeOrLimitedByBlobSize)
{
    // 20,000 bytes: several segments of the reader's buffer.
    auto db = FirebirdTestDb::Embedded("CREATE TABLE T (M BLOB SUB_TYPE TEXT);"
                                       "INSERT INTO T VALUES (LPAD('', 20000, 'abcdefghij'));");
    // BlobSize is expected to count units of 1024 bytes: "1" limits the text to 1024 bytes. "-1"
    // and an unparsable value both read the whole 20,000.
    struct
    {
        const char* blobSize;
        size_t length;
    } cases[] = {{"-1", 20000}, {"1", 1024}, {"junk", 20000}};
    for (const auto& c : cases) {
        auto connection = db->NewConnection();
        connection->Params().SetValue("BlobSize", c.blobSize);
        TTarnClientDataSet ds(nullptr, connection.get());
        ds.OpenSQL("SELECT M FROM T");
        const AnsiString text = ds.Fields(0).AsString();
        EXPECT_EQ(text.size(), c.length) << c.blobSize;
        // The pattern repeats from its start, so the first 12 bytes are the same whatever the
        // limit.
        EXPECT_EQ(text.substr(0, 12), "abcdefghijab");
    }
}

TEST_F(DataSetTest, RejectedSqlCarriesTheServerMessageAndLeavesTheSetClosed)
{
    auto db = FirebirdTestDb::Embedded();
    auto connection = db->NewConnection();
    TTarnClientDataSet ds(nullptr, connection.get());
    // The set is opened first, so the failing open must also close an already active set.
    ds.OpenSQL("SELECT 1 FROM RDB$DATABASE");
    try {
        ds.OpenSQL("SELECT * FROM NOPE");
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        // The server's message lines are joined by newlines.
        EXPECT_NE(e.Message().find("Table unknown\nNOPE"), std::string::npos) << e.Message();
        // rfind(..., 0) == 0 means the message starts with the Dynamic SQL text.
        EXPECT_EQ(e.Message().rfind("Dynamic SQL Error", 0), 0u) << e.Message();
    }
    // A failed open leaves no fields and no rows behind.
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_EQ(ds.FieldCount(), 0);
}

TEST_F(DataSetTest, MissingTextOrConnectionGiveTheirMessages)
{
    auto db = FirebirdTestDb::Embedded();
    auto connection = db->NewConnection();
    TTarnClientDataSet bound(nullptr, connection.get());
    try {
        // Empty SQL text must raise EMirvaneError with the French message. ExecuteSQL must do the
        // same, as checked below.
        bound.OpenSQL("");
        FAIL();
    } catch (const EMirvaneError& e) {
        EXPECT_EQ(e.Message(), Ansi("Requête, nom de table ou nom de procédure manquant"));
    }
    EXPECT_EQ(RaisedMessage<EMirvaneError>([&] { bound.ExecuteSQL(""); }),
              Ansi("Requête, nom de table ou nom de procédure manquant"));

    TTarnClientDataSet unbound;
    QObject notAConnection;
    // A QObject that is not a connection is refused, so Connection stays null.
    unbound.SetConnection(&notAConnection);
    EXPECT_EQ(unbound.Connection(), nullptr);
    // The message is prefixed with "CDS: " only when the object has a name.
    for (const char* name : {"", "CDS"}) {
        unbound.setObjectName(name);
        try {
            unbound.OpenSQL("SELECT 1 FROM RDB$DATABASE");
            FAIL();
        } catch (const EMirvaneError& e) {
            EXPECT_EQ(e.Message(), (name[0] ? "CDS: " : "") +
                                       Ansi("Fournisseur de données ou paquet de données manquant"));
        }
    }
}

TEST_F(DataSetTest, TextPropertyClosesAndRunsAtNextOpen)
{
    auto db = FirebirdTestDb::Embedded();
    auto connection = db->NewConnection();
    TTarnClientDataSet ds(nullptr, connection.get());
    ds.OpenSQL("SELECT 1 FROM RDB$DATABASE");
    // setText must close the open set; the new text runs only at the next Open.
    ds.setText("SELECT 2, 3 FROM RDB$DATABASE");
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.text(), "SELECT 2, 3 FROM RDB$DATABASE");
    ds.Open();
    EXPECT_EQ(Rows(ds), (std::vector<std::vector<AnsiString>>{{"2", "3"}}));
    ds.Filter = "A=1";
    ds.Filtered = true;
    ds.IndexName = "IX";
    // ResetQuery must close the set and clear Filter, Filtered and IndexName together.
    ds.ResetQuery();
    EXPECT_FALSE(ds.Active());
    EXPECT_TRUE(ds.Filter.empty());
    EXPECT_FALSE(ds.Filtered);
    EXPECT_TRUE(ds.IndexName.empty());
}

TEST_F(DataSetTest, ExecuteSqlChangesTheDatabaseAndOpenSqlRefusesStatementsWithoutRows)
{
    auto db = FirebirdTestDb::Embedded("CREATE TABLE T (A INTEGER);");
    auto connection = db->NewConnection();
    TTarnClientDataSet ds(nullptr, connection.get());
    // ExecuteSQL runs a statement with no rows and leaves the set closed.
    ds.ExecuteSQL("INSERT INTO T VALUES (41)");
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(RaisedMessage<EDatabaseError>([&] { ds.OpenSQL("UPDATE T SET A = A + 100"); }),
              Ansi("Curseur non renvoyé par la requête"));
    QVariant value;
    ds.SelectValue("SELECT A + 1 FROM T", value);
    // 41 + 1 = 42 shows the refused UPDATE did not run; had it run, the value would be 142.
    EXPECT_EQ(value.toInt(), 42) << "a refused statement is not run";
}

TEST_F(DataSetTest, RowsStayReadableAfterTheConnectionCloses)
{
    auto db = FirebirdTestDb::Embedded();
    auto connection = db->NewConnection();
    // KeepConnection holds the link until the explicit Close below.
    connection->KeepConnection = true;
    TTarnClientDataSet ds(nullptr, connection.get());
    ds.OpenSQL("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS");
    const int count = ds.RecordCount();
    // RDB$RELATIONS always lists the system tables, so more than ten rows are expected.
    ASSERT_GT(count, 10);
    connection->Close();
    EXPECT_FALSE(connection->Connected());
    int seen = 0;
    for (ds.First(); !ds.Eof(); ds.Next())
        seen += ds.Fields(0).AsString().rfind("RDB$", 0) == 0 ? 1 : 0;
    EXPECT_GE(seen, 10);
    // Closing the connection must not drop or refetch any record.
    EXPECT_EQ(ds.RecordCount(), count);
}

TEST_F(DataSetTest, AutomaticDisconnectOnlyWithASingleBoundQuery)
{
    auto db = FirebirdTestDb::Embedded();
    auto connection = db->NewConnection();
    // The automatic disconnect depends on KeepConnection being false.
    ASSERT_FALSE(connection->KeepConnection);
    {
        TTarnClientDataSet single(nullptr, connection.get());
        single.OpenSQL("SELECT 1 FROM RDB$DATABASE");
        EXPECT_FALSE(connection->Connected()) << "the only bound query closed: the connection disconnects";
        EXPECT_EQ(single.RecordCount(), 1);
    }
    // Binding alone counts, even though moduleCds is never opened. With two bound sets the
    // connection stays up after selection opens.
    TTarnClientDataSet moduleCds(nullptr, connection.get()); // bound for the whole run, never opened
    TTarnClientDataSet selection(nullptr, connection.get());
    selection.OpenSQL("SELECT 1 FROM RDB$DATABASE");
    EXPECT_TRUE(connection->Connected());
    EXPECT_EQ(connection->BoundQueryCount(), 2);
    // The rows are held in memory after the fetch, so no query counts as active.
    EXPECT_EQ(connection->ActiveQueryCount(), 0);
}

TEST_F(DataSetTest, ConnectFailuresReachTheCaller)
{
    auto db = FirebirdTestDb::Embedded();
    auto connection = db->NewConnection();
    // Points Database at a file that does not exist. The OS error text must reach the caller in an
    // EDatabaseError.
    connection->Params().SetValue("Database", db->FilePath() + ".missing");
    TTarnClientDataSet ds(nullptr, connection.get());
    try {
        ds.OpenSQL("SELECT 1 FROM RDB$DATABASE");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find("No such file or directory"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(connection->Connected());

    connection->Params().SetValue("Database", db->FilePath());
    // A client library that cannot be loaded must raise EMirvaneError instead, with a French
    // message naming the library.
    connection->VendorLib = "libfbclient-absent.so.9";
    try {
        ds.OpenSQL("SELECT 1 FROM RDB$DATABASE");
        FAIL();
    } catch (const EMirvaneError& e) {
        EXPECT_EQ(e.Message(), "Impossible de charger libfbclient-absent.so.9");
    }
}

TEST_F(DataSetTest, NetworkErrorTestFollowsDetection)
{
    auto db = FirebirdTestDb::Embedded();
    auto connection = db->NewConnection();
    connection->KeepConnection = true;
    TTarnClientDataSet ds(nullptr, connection.get());
    // The global NetworkErrorDetection is false here, so a new set starts with detection off.
    EXPECT_FALSE(ds.DetectNetworkErrors) << "NetworkErrorDetection starts false";
    EXPECT_EQ(ds.NetworkErrorText, "unable to complete network");
    ds.OpenSQL("SELECT 1 FROM RDB$DATABASE");
    const AnsiString message = "Unable to complete network request to host \"srv\".\nFailed";
    // With detection off, even a matching message is not a network error and the connection stays
    // open.
    EXPECT_FALSE(ds.IsNetworkError(message));
    EXPECT_TRUE(connection->Connected());

    ds.DetectNetworkErrors = true;
    // With detection on, an unrelated message must leave the connection alone.
    EXPECT_FALSE(ds.IsNetworkError("Table unknown"));
    EXPECT_TRUE(connection->Connected());
    // The message starts with "Unable" but NetworkErrorText is lower case, so the match must
    // ignore case. A match also closes the connection.
    EXPECT_TRUE(ds.IsNetworkError(message));
    EXPECT_FALSE(connection->Connected()) << "a lost link closes the connection";

    // A new set copies the global at construction: later's flag stays true after the global is set
    // back to false. Resetting the global keeps other tests at the default.
    NetworkErrorDetection = true;
    TTarnClientDataSet later;
    NetworkErrorDetection = false;
    EXPECT_TRUE(later.DetectNetworkErrors);
}

TEST_F(DataSetTest, IdKeyOnlyStaysInForceAndMarksTheIdField)
{
    auto db = FirebirdTestDb::Embedded("CREATE TABLE T (ID INTEGER, A INTEGER);");
    auto connection = db->NewConnection();
    TTarnClientDataSet ds(nullptr, connection.get());
    ds.SetIdKeyOnly(true);
    ds.OpenSQL("SELECT ID, A FROM T");
    // IdFieldIsKey needs IdKeyOnly and a field named ID in the opened query.
    EXPECT_TRUE(ds.IdFieldIsKey());
    ds.SetIdKeyOnly(false);
    EXPECT_FALSE(ds.IdKeyOnly());
    // Turning IdKeyOnly off must leave KeyOnlyUpdates on.
    EXPECT_TRUE(ds.KeyOnlyUpdates());
    ds.OpenSQL("SELECT A FROM T");
    // Without an ID column, no field is marked as the key.
    EXPECT_FALSE(ds.IdFieldIsKey());
}

TEST_F(DataSetTest, DefaultReconcileHandlerRemembersTheMessage)
{
    TTarnClientDataSet ds;
    TReconcileAction action = TReconcileAction::Skip;
    // The default handler only stores the message and leaves action as it was.
    ds.OnReconcileError(&ds, EMirvaneError("violation"), TUpdateKind::Modify, action);
    EXPECT_EQ(ds.LastReconcileError, "violation");
    EXPECT_EQ(action, TReconcileAction::Skip);
    ds.DefaultReconcileError = true;
    // With DefaultReconcileError set, the handler takes the dialog's choice. The earlier dialog is
    // put back right after the call.
    auto previous = SetReconcileErrorDialog(
        [](TTarnClientDataSet*, const EMirvaneError&, TUpdateKind) { return TReconcileAction::Merge; });
    ds.OnReconcileError(&ds, EMirvaneError("again"), TUpdateKind::Insert, action);
    SetReconcileErrorDialog(previous);
    EXPECT_EQ(action, TReconcileAction::Merge);
    EXPECT_EQ(ds.LastReconcileError, "again");
}

} // namespace
