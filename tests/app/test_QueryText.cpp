// Tests of the one-line query text built from the text area's lines.
#include "app/core/QueryText.h"

#include <gtest/gtest.h>

TEST(QueryText, KeptLinesArePrecededByOneSpaceAndBlankLinesDropped)
{
    struct Case
    {
        std::vector<AnsiString> lines;
        AnsiString query;
    };
    const Case cases[] = {
        {{}, ""},
        {{""}, ""},
        {{"", "  ", "\t", "\r", " \x01\x1f "}, ""},
        {{"select *", "  ", "from T"}, " select * from T"},
        {{"select *", "   where x = 1"}, " select *    where x = 1"},
        // Trailing blanks and tabs of a kept line stay as typed.
        {{"select a\t ", "from T  "}, " select a\t  from T  "},
        // Accented letters and a non-breaking space are not blanks.
        {{Ansi("\u00e9l\u00e8ve")}, " " + Ansi("\u00e9l\u00e8ve")},
        {{"\xa0"}, " \xa0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(BuildQueryText(c.lines), c.query);
    }
}

TEST(QueryText, ThreeLinesWithABlankOneGiveSixteenCharacters)
{
    const AnsiString query = BuildQueryText({"select *", "  ", "from T"});
    EXPECT_EQ(query.size(), 16u);
    EXPECT_EQ(query.find('\n'), AnsiString::npos);
}

TEST(QueryText, ALineCommentRunsToTheEndOfTheWholeText)
{
    // The query reaches the server as one line: what follows "--" on any line
    // is part of the comment.
    EXPECT_EQ(BuildQueryText({"select * from T -- all pupils", "where A = 1"}),
              " select * from T -- all pupils where A = 1");
}

TEST(QueryText, TextAreaLinesSplitAtEveryLineBreakAndKeepEightBitText)
{
    const QString text = QStringLiteral("select nom,\n  pr\u00e9nom\u2029from \u00c9L\u00c8VE\u2028\n");
    const std::vector<AnsiString> lines = TextAreaLines(text);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "select nom,");
    EXPECT_EQ(lines[1], "  pr\xe9nom");
    EXPECT_EQ(lines[2], "from \xc9L\xc8VE");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(BuildQueryText(lines), " select nom,   pr\xe9nom from \xc9L\xc8VE");
    EXPECT_EQ(TextAreaLines(QString()), std::vector<AnsiString>{""});
}
