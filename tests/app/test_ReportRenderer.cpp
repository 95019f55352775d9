// Tests of the report rendering: result sets of a real embedded Firebird
// database turned into report lines, and the alignment rules it relies on.
#include "app/core/ReportRenderer.h"

#include "support/FirebirdTestDb.h"
#include "tools/FonctionsUtiles.h"
#include "tools/TextLines.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// std::getline drops the empty piece after a final "\n", so an explicit "" is pushed to show that
// the text ended with a break. A "\r" stays inside its line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line))
        lines.push_back(line);
    if (!text.empty() && text.back() == '\n')
        lines.push_back("");
    return lines;
}

// One embedded database for the whole suite, with the tables the tests read.
class ReportRenderer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // T's rows are inserted out of CODE order, so only ORDER BY sorts them. M holds a memo
        // containing CR LF and a row whose memo and N are both NULL.
        s_db = FirebirdTestDb::Embedded(
            "CREATE TABLE T (CODE INTEGER, NOM VARCHAR(20));"
            "INSERT INTO T VALUES (12, 'Li');"
            "INSERT INTO T VALUES (1, 'Dupont');"
            "CREATE TABLE M (ID INTEGER, TXT BLOB SUB_TYPE TEXT, N INTEGER);"
            "INSERT INTO M VALUES (1, 'un' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'deux', 7);"
            "INSERT INTO M VALUES (2, NULL, NULL);");
    }
    // Frees the embedded database once the last test of the suite has run.
    static void TearDownTestSuite() { s_db.reset(); }

    void SetUp() override
    {
        m_connection = s_db->NewConnection();
        // The data set is built on a raw pointer to this test's own connection.
        m_dataSet = std::make_unique<TTarnClientDataSet>(nullptr, m_connection.get());
    }
    void TearDown() override
    {
        // The data set is released before the connection it was built on.
        m_dataSet.reset();
        m_connection.reset();
    }

    ReportText Render(const std::string& sql)
    {
        // The query is opened on the fixture's data set, so tests can still inspect its position
        // and fields after rendering.
        m_dataSet->OpenSQL(sql);
        return RenderDataSet(*m_dataSet);
    }

    static std::unique_ptr<FirebirdTestDb> s_db;
    std::unique_ptr<TSQLConnection> m_connection;
    std::unique_ptr<TTarnClientDataSet> m_dataSet;
};
std::unique_ptr<FirebirdTestDb> ReportRenderer::s_db;

} // namespace

// Each width is the longer of the name and the values, plus 2. For example, CODE is 4+2=6 and
// "Dupont" is 6+2=8. Values and names are right-aligned, and a separator is a space followed by
// width−1 '=' characters. The line width is the sum 6+8=14, and the window width for a first
// argument of 10 is 10×14+5=145.
TEST_F(ReportRenderer, ExampleLineForLine)
{
    const ReportText report = Render("SELECT CODE, NOM FROM T ORDER BY CODE");
    EXPECT_EQ(Lines(report.text), (std::vector<std::string>{
                                      "  CODE     NOM",
                                      " ===== =======",
                                      "     1  Dupont",
                                      "    12      Li",
                                      "",
                                      "Nombre d'enregistrements : 2",
                                  }));
    EXPECT_EQ(report.widths, (std::vector<size_t>{6, 8}));
    EXPECT_EQ(report.lineWidth, 14u);
    EXPECT_TRUE(m_dataSet->Eof()) << "the result set is left at its end";
    EXPECT_EQ(ReportWindowWidth(10, report.lineWidth), 145);
}

TEST_F(ReportRenderer, EmptyAnswerShowsNamesAndZero)
{
    // With no rows, the widths come from the names alone: CODE gives 6 and NOM gives 5.
    const ReportText report = Render("SELECT CODE, NOM FROM T WHERE CODE < 0");
    EXPECT_EQ(Lines(report.text), (std::vector<std::string>{
                                      "  CODE  NOM",
                                      " ===== ====",
                                      "",
                                      "Nombre d'enregistrements : 0",
                                  }));
}

TEST_F(ReportRenderer, NullsAndANamelessColumnAreSpaces)
{
    // Firebird gives a column no name at all only through a derived table
    // column with a blank alias (an alias alone falls back to "CAST").
    const ReportText report = Render("SELECT ID, X.\" \", N FROM M, (SELECT CAST(NULL AS INTEGER) AS \" \""
                                     " FROM RDB$DATABASE) X ORDER BY ID");
    // This confirms that the second field really has an empty name, so the nameless case is
    // covered.
    ASSERT_EQ(m_dataSet->Fields(1).FieldName(), "");
    // The nameless column is 0+2=2 wide and has a blank header and the separator " =". The NULLs
    // of row 2 render as spaces, so the row keeps the full width of 9.
    EXPECT_EQ(Lines(report.text), (std::vector<std::string>{
                                      "  ID    N",
                                      " === = ==",
                                      "   1    7",
                                      "   2     ",
                                      "",
                                      "Nombre d'enregistrements : 2",
                                  }));
    EXPECT_EQ(report.widths, (std::vector<size_t>{4, 2, 3}));
}

TEST_F(ReportRenderer, MemoWithLineBreaksSpansSeveralLines)
{
    const ReportText report = Render("SELECT ID, TXT, N FROM M ORDER BY ID");
    // "un\r\ndeux" is 8 characters: the column is 10 wide and the value keeps its break.
    EXPECT_EQ(report.widths, (std::vector<size_t>{4, 10, 3}));
    // The memo is right-aligned in 10 characters, and its own CR LF splits the report line. Row
    // 2's NULL memo is 10 spaces.
    EXPECT_EQ(Lines(report.text), (std::vector<std::string>{
                                      "  ID       TXT  N",
                                      " === ========= ==",
                                      "   1  un\r",
                                      "deux  7",
                                      "   2             ",
                                      "",
                                      "Nombre d'enregistrements : 2",
                                  }));
}

TEST_F(ReportRenderer, ColumnWiderThan16BitsIsShownWhole)
{
    // 30000+30000+10000 gives a 70000-character value, hence a width of 70002, which is beyond any
    // 16-bit width.
    const ReportText report =
        Render("SELECT CAST(RPAD('', 30000, 'x') AS BLOB SUB_TYPE TEXT) || RPAD('', 30000, 'y')"
               " || RPAD('', 10000, 'z') AS B, 5 AS N FROM RDB$DATABASE");
    ASSERT_EQ(report.widths, (std::vector<size_t>{70002, 3}));
    const std::vector<std::string> lines = Lines(report.text);
    // Header, separator, one row, the empty line and the count line.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], std::string(70001, ' ') + "B" + "  N");
    EXPECT_EQ(lines[1], " " + std::string(70001, '=') + " ==");
    EXPECT_EQ(lines[2],
              "  " + std::string(30000, 'x') + std::string(30000, 'y') + std::string(10000, 'z') + "  5");
}

// The fast appends are checked against PadLeftTo and PadRightTo, whose widths are uint16_t, so the
// widths here stay at or below 65535. The set includes widths smaller than the text, such as 2 for
// "Dupont" and 299 for 300 characters, so both must agree there too.
TEST(ReportAlignment, SameAsPadLeftToAndPadRightTo)
{
    const std::string texts[] = {"", "a", "Dupont", std::string(300, 'v'), "un\r\ndeux"};
    const size_t widths[] = {0, 1, 2, 6, 8, 299, 300, 302, 65535};
    for (const std::string& text : texts) {
        for (size_t width : widths) {
            std::string fast = "<";
            AppendPadLeft(fast, text, width);
            EXPECT_EQ(fast, "<" + PadLeftTo(text, static_cast<uint16_t>(width), ' '))
                << text.size() << " in " << width;
        }
    }
    for (size_t width : widths) {
        std::string fast;
        AppendSeparator(fast, width);
        // A separator of width w matches " " padded on the right with '=' to w.
        EXPECT_EQ(fast, PadRightTo(" ", static_cast<uint16_t>(width), '=')) << width;
    }
}

TEST(ReportAlignment, WindowWidthAndCountLine)
{
    // The window width is the first argument times the line width, plus 5. For example, 8×100+5
    // gives 805, and a zero line width leaves just 5.
    EXPECT_EQ(ReportWindowWidth(10, 0), 5);
    EXPECT_EQ(ReportWindowWidth(8, 100), 805);
    // 10×2^40 is held to 2^24−1.
    EXPECT_EQ(ReportWindowWidth(10, size_t(1) << 40), (1 << 24) - 1) << "held to the largest window";
    EXPECT_EQ(RecordCountLine(1234567), "Nombre d'enregistrements : 1234567");
}
