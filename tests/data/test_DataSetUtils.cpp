// Result sets to CSV lines and files: the lines, the exact file bytes, and
// the failures (file that cannot be created, write error, unreadable set),
// which never leave a half-written file.
#include "data/DataSetUtils.h"
#include "support/FileSizeLimit.h"
#include "support/FirebirdTestDb.h"
#include "support/TestFiles.h"
#include "tools/RegionalSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

using Lines = std::vector<AnsiString>;

class DataSetUtilsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = FirebirdTestDb::Embedded(
                   "CREATE TABLE ELEVE (CODE INTEGER, NOM VARCHAR(20), CLASSE CHAR(4), MOYENNE NUMERIC(5,2),"
                   " NE DATE);"
                   "INSERT INTO ELEVE VALUES (1, 'Dupont', '6A', 12.5, '2014-03-09');"
                   "INSERT INTO ELEVE VALUES (12, NULL, NULL, -3.25, NULL);"
                   "INSERT INTO ELEVE VALUES (13, 'x;y', 'B', 0, '2013-12-31');")
                   .release();
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_connection = s_db->NewConnection();
        m_connection->KeepConnection = true;
        m_ds = std::make_unique<TTarnClientDataSet>(nullptr, m_connection.get());
    }
    void TearDown() override { SetRegional(RegionalSettingsForLocale("C")); }
    QString Path(const char* name) const { return m_dir.path() + "/" + name; }
    static AnsiString Ansi8(const QString& path) { return path.toLocal8Bit().toStdString(); }
    QStringList FolderEntries() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    static FirebirdTestDb* s_db;
    QTemporaryDir m_dir;
    std::unique_ptr<TSQLConnection> m_connection;
    std::unique_ptr<TTarnClientDataSet> m_ds;
};
FirebirdTestDb* DataSetUtilsTest::s_db = nullptr;

TEST_F(DataSetUtilsTest, LinesOfAClosedSetWithACommandText)
{
    SetRegional(RegionalSettingsForLocale("fr_FR"));
    m_ds->setText("SELECT CODE, NOM, CLASSE, MOYENNE, NE FROM ELEVE ORDER BY CODE");
    auto lines = DataSetToStrings(*m_ds);
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (Lines{"CODE;NOM;CLASSE;MOYENNE;NE", "1;Dupont;6A  ;12,5;09/03/2014", "12;;;-3,25;",
                             "13;x;y;B   ;0;31/12/2013"}));
    EXPECT_TRUE(m_ds->Active());
    EXPECT_TRUE(m_ds->Eof());
}

TEST_F(DataSetUtilsTest, EmptyAnswerAndSingleField)
{
    struct
    {
        const char* sql;
        Lines lines;
    } cases[] = {
        {"SELECT CODE, NOM FROM ELEVE WHERE CODE < 0", {"CODE;NOM"}},
        {"SELECT NOM FROM ELEVE ORDER BY CODE", {"NOM", "Dupont", "", "x;y"}},
    };
    for (const auto& c : cases) {
        m_ds->OpenSQL(c.sql);
        auto lines = DataSetToStrings(*m_ds);
        ASSERT_TRUE(lines) << c.sql;
        EXPECT_EQ(*lines, c.lines) << c.sql;
    }
}

TEST_F(DataSetUtilsTest, UnreadableSetGivesNoList)
{
    m_ds->setText("SELECT NOPE FROM ELEVE");
    EXPECT_EQ(DataSetToStrings(*m_ds), nullptr);
    TTarnClientDataSet unbound;
    unbound.setText("SELECT 1 FROM RDB$DATABASE");
    EXPECT_EQ(DataSetToStrings(unbound), nullptr);
}

TEST_F(DataSetUtilsTest, FileBytesReplaceAnExistingFile)
{
    SetRegional(RegionalSettingsForLocale("fr_FR"));
    const QString path = Path("export-2026.12.07_14H05.csv");
    WriteTestFile(path, std::string(100000, 'z'));
    m_ds->OpenSQL(Ansi("SELECT CODE, NOM AS \"Élève\", CLASSE, MOYENNE FROM ELEVE ORDER BY CODE"));
    SaveDataSetToFile(*m_ds, Ansi8(path));
    EXPECT_EQ(ReadTestFile(path), Ansi("CODE;Élève;CLASSE;MOYENNE\r\n") +
                                      "1;Dupont;6A  ;12,5\r\n12;;;-3,25\r\n" + "13;x;y;B   ;0\r\n");
    EXPECT_EQ(FolderEntries(), QStringList{"export-2026.12.07_14H05.csv"}) << "no temporary file left";
    EXPECT_TRUE(m_ds->Eof());

    m_ds->OpenSQL("SELECT CODE FROM ELEVE WHERE CODE < 0");
    SaveDataSetToFile(*m_ds, Ansi8(path));
    EXPECT_EQ(ReadTestFile(path), "CODE\r\n");
    EXPECT_EQ(QFile::permissions(path) & QFile::WriteOwner, QFile::WriteOwner);
}

TEST_F(DataSetUtilsTest, FailuresLeaveNoFileAndTheTargetUnchanged)
{
    const QString path = Path("kept.csv");
    WriteTestFile(path, "ancien\r\n");
    // The set cannot be read: the error is raised and nothing is written.
    m_ds->setText("SELECT NOPE FROM ELEVE");
    try {
        SaveDataSetToFile(*m_ds, Ansi8(path));
        FAIL() << "no error";
    } catch (const EMirvaneError& e) {
        EXPECT_EQ(e.Message().rfind(Ansi("Erreur à la lecture des données : Dynamic SQL Error"), 0), 0u)
            << e.Message();
    }
    EXPECT_EQ(ReadTestFile(path), "ancien\r\n");

    // The folder does not exist.
    m_ds->OpenSQL("SELECT CODE FROM ELEVE");
    const QString missing = Path("absent/x.csv");
    try {
        SaveDataSetToFile(*m_ds, Ansi8(missing));
        FAIL() << "no error";
    } catch (const EMirvaneError& e) {
        EXPECT_EQ(e.Message(), CannotCreateFileMessage(Ansi8(missing), ENOENT));
    }
    // The name is a folder.
    try {
        SaveDataSetToFile(*m_ds, Ansi8(m_dir.path()));
        FAIL() << "no error";
    } catch (const EMirvaneError& e) {
        EXPECT_EQ(e.Message(), CannotCreateFileMessage(Ansi8(m_dir.path()), EISDIR));
    }
    EXPECT_EQ(FolderEntries(), QStringList{"kept.csv"});
}

TEST_F(DataSetUtilsTest, WriteErrorReportsAndKeepsTheOldFile)
{
    const QString path = Path("full.csv");
    WriteTestFile(path, "ancien\r\n");
    m_ds->OpenSQL("SELECT LPAD('', 500, 'abc') FROM RDB$RELATIONS");
    m_connection->Close(); // no database writes while the file size limit holds

    // A file size limit makes the disk refuse bytes like a full disk.
    AnsiString message;
    {
        const FileSizeLimit limit(4096);
        try {
            SaveDataSetToFile(*m_ds, Ansi8(path));
        } catch (const EMirvaneError& e) {
            message = e.Message();
        }
    }

    EXPECT_EQ(message, Ansi("Erreur d'écriture dans le flux"));
    EXPECT_EQ(ReadTestFile(path), "ancien\r\n");
    EXPECT_EQ(FolderEntries(), QStringList{"full.csv"});
}

} // namespace

namespace {

// Every kind of value, accented 8-bit text, ";" and quotes, a text blob with
// a line break of its own, nulls; and a long answer past the first part
// handed to the writer.
const char* const kStreamScript =
    "CREATE TABLE ELEVE (ID INTEGER, NOM VARCHAR(30), CLASSE CHAR(4), NOTE NUMERIC(5,2), NE DATE,"
    " VU TIMESTAMP, TAUX DOUBLE PRECISION, GROS BIGINT, REMARQUE BLOB SUB_TYPE TEXT);"
    "INSERT INTO ELEVE VALUES (1, 'Dupont', '6A', 12.5, '2014-03-09', '2026-12-07 14:05:00', 0.25,"
    " 9000000000, NULL);"
    "INSERT INTO ELEVE VALUES (2, 'L\xe9vy;Bl\xe9', NULL, NULL, NULL, '2026-12-07 00:00:00', NULL, NULL,"
    " 'dit \"oui\"');"
    "INSERT INTO ELEVE VALUES (3, NULL, 'B', -3.25, '2013-12-31', NULL, -1.5, -7,"
    " 'ligne 1' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'ligne 2');";

std::string WholeCsv(TTarnClientDataSet& ds, const AnsiString& sql, const CsvOptions& options)
{
    ds.OpenSQL(sql);
    std::string bytes;
    WriteDataSetCsv(
        ds,
        [&](std::string_view part) {
            bytes += part;
            return true;
        },
        options);
    ds.Close();
    return bytes;
}

void CheckStreamedCsvIsTheWholeCsv(FirebirdTestDb& db)
{
    db.Run(kStreamScript);
    db.Run(kCountingProcedure);
    auto connection = db.NewConnection();
    connection->KeepConnection = true;
    TTarnClientDataSet ds(nullptr, connection.get());
    const char* const queries[] = {
        "SELECT * FROM ELEVE ORDER BY ID",
        "SELECT * FROM ELEVE WHERE ID < 0",
        "SELECT I, 'ligne ; \"' || I AS TEXTE, I * 0.5 AS MOITIE FROM COUNTING(60000)",
    };
    CsvOptions plain, utf8, quoted;
    utf8.utf8 = true;
    utf8.bom = true;
    quoted.quote = true;
    quoted.utf8 = true;
    for (const char* regional : {"C", "fr_FR"}) {
        SetRegional(RegionalSettingsForLocale(regional));
        for (const char* sql : queries) {
            for (const CsvOptions* options : {&plain, &utf8, &quoted}) {
                SCOPED_TRACE(std::string(regional) + " " + sql + " utf8=" + std::to_string(options->utf8) +
                             " quote=" + std::to_string(options->quote));
                const std::string whole = WholeCsv(ds, sql, *options);
                std::string streamed;
                size_t parts = 0;
                size_t progress = 0;
                ds.OnFetchProgress = [&](size_t records) { progress = records; };
                StreamQueryCsv(
                    ds, sql,
                    [&](std::string_view part) {
                        streamed += part;
                        ++parts;
                        return true;
                    },
                    *options);
                ds.OnFetchProgress = nullptr;
                EXPECT_EQ(streamed, whole);
                EXPECT_FALSE(ds.Active());
                if (std::string_view(sql).find("60000") != std::string_view::npos) {
                    EXPECT_GT(parts, 1u);
                    EXPECT_EQ(progress, 57344u) << "the last multiple of 4096 records";
                }
            }
        }
    }
    SetRegional(RegionalSettingsForLocale("C"));

    // The query's own error reaches the caller unchanged; a refused write
    // is the stream's write error.
    try {
        StreamQueryCsv(ds, "SELECT NOPE FROM ELEVE", [](std::string_view) { return true; });
        ADD_FAILURE() << "no error";
    } catch (const EMirvaneError& e) {
        EXPECT_EQ(e.Message().rfind("Dynamic SQL Error", 0), 0u) << e.Message();
    }
    try {
        StreamQueryCsv(ds, "SELECT * FROM ELEVE", [](std::string_view) { return false; });
        ADD_FAILURE() << "no error";
    } catch (const EMirvaneError& e) {
        EXPECT_EQ(e.Message(), Ansi("Erreur d'écriture dans le flux"));
    }
    EXPECT_FALSE(ds.Active());
}

TEST(StreamedCsv, BytesOfTheWholeCsvEmbedded)
{
    auto db = FirebirdTestDb::Embedded();
    CheckStreamedCsvIsTheWholeCsv(*db);
}

TEST(StreamedCsv, BytesOfTheWholeCsvOnTheServer)
{
    auto db = FirebirdTestDb::OnServer();
    if (!db)
        GTEST_SKIP() << FirebirdTestDb::ServerSkipReason();
    CheckStreamedCsvIsTheWholeCsv(*db);
}

} // namespace
