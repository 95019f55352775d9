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

// A fixture that shares one embedded database across the suite, with rows that hold a value
// containing ";", nulls, a negative and a zero decimal, and CHAR(4) padding. Each test gets its
// own temporary folder and a fresh connection and data set on that database.
class DataSetUtilsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // release() hands the database to the raw static pointer so that it outlives each test.
        // TearDownTestSuite deletes it once, after the suite's last test.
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
        // Every Path() lies in this folder, so a folder that could not be created stops the test
        // here.
        ASSERT_TRUE(m_dir.isValid());
        m_connection = s_db->NewConnection();
        m_connection->KeepConnection = true;
        m_ds = std::make_unique<TTarnClientDataSet>(nullptr, m_connection.get());
    }
    // Some tests switch to fr_FR. Restoring "C" after each test keeps decimal commas and day-first
    // dates from reaching the next test.
    void TearDown() override { SetRegional(RegionalSettingsForLocale("C")); }
    QString Path(const char* name) const { return m_dir.path() + "/" + name; }
    // Converts to the local 8-bit encoding, the form SaveDataSetToFile takes for its file name.
    static AnsiString Ansi8(const QString& path) { return path.toLocal8Bit().toStdString(); }
    // Hidden files are listed too, so a temporary file left next to the target would show up in
    // the folder checks.
    QStringList FolderEntries() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    static FirebirdTestDb* s_db;
    QTemporaryDir m_dir;
    std::unique_ptr<TSQLConnection> m_connection;
    std::unique_ptr<TTarnClientDataSet> m_ds;
};
FirebirdTestDb* DataSetUtilsTest::s_db = nullptr;

// The set holds only a command text, and DataSetToStrings opens it itself and leaves it open at
// its end. Under fr_FR, 12.5 becomes "12,5" and the date becomes "09/03/2014". The null fields of
// row 12 give "12;;;-3,25;", CHAR(4) keeps its padding ("6A  "), and "x;y" is written unquoted, so
// its line has one more ";" than the header.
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

// With no rows, only the header comes back. With a single column there is no separator, and the
// null name becomes an empty line.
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

// A query the server rejects and a data set with no connection both give a null result instead of
// an exception.
TEST_F(DataSetUtilsTest, UnreadableSetGivesNoList)
{
    m_ds->setText("SELECT NOPE FROM ELEVE");
    EXPECT_EQ(DataSetToStrings(*m_ds), nullptr);
    TTarnClientDataSet unbound;
    unbound.setText("SELECT 1 FROM RDB$DATABASE");
    EXPECT_EQ(DataSetToStrings(unbound), nullptr);
}

// The target is first filled with 100000 bytes, so any leftover tail would show if the file were
// not replaced whole. Lines end in CRLF and the accented alias stays in 8-bit text. The later
// empty export still writes the header and leaves the file writable by its owner.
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

// After each failure "kept.csv" is unchanged and nothing is created beside it. A read error
// carries the program's own prefix before the driver's text. A create error carries the errno of
// the failed open: ENOENT for a missing folder, EISDIR when the name is a folder.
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
    // A 500-character value on every row of RDB$RELATIONS, so that the export outgrows the
    // 4096-byte limit set below.
    m_ds->OpenSQL("SELECT LPAD('', 500, 'abc') FROM RDB$RELATIONS");
    m_connection->Close(); // no database writes while the file size limit holds

    // A file size limit makes the disk refuse bytes like a full disk.
    AnsiString message;
    {
        // The limit holds only inside this block, so it is already lifted when the checks below
        // read the file.
        const FileSizeLimit limit(4096);
        try {
            SaveDataSetToFile(*m_ds, Ansi8(path));
        } catch (const EMirvaneError& e) {
            message = e.Message();
        }
    }

    // The refused bytes give the stream's own write message, not a create error. The old content
    // and the lone file show that the partial export was dropped.
    EXPECT_EQ(message, Ansi("Erreur d'écriture dans le flux"));
    EXPECT_EQ(ReadTestFile(path), "ancien\r\n");
    EXPECT_EQ(FolderEntries(), QStringList{"full.csv"});
}

} // namespace
