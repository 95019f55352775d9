// Tests of the one-line query text built from the text area's lines.
#include "app/core/QueryText.h"

#include "tools/Errors.h"

#include <gtest/gtest.h>

// Each case gives the text area's lines and the expected query. A line made only of spaces, tabs
// and control characters such as "\r", "\x01" or "\x1f" is dropped. Each other line adds one space
// and then the line unchanged, so an empty list or a list of blank lines gives an empty query.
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
        // The expected query labels the output, so a failure shows which case broke.
        SCOPED_TRACE(c.query);
        EXPECT_EQ(BuildQueryText(c.lines), c.query);
    }
}

// Worked count: " select *" is 9 characters and " from T" is 7, so the total is 16. The blank
// middle line adds nothing, and no line break is put between kept lines.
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
    // The text area's lines end at "\n", at U+2029 and at U+2028.
    const QString text = QStringLiteral("select nom,\n  pr\u00e9nom\u2029from \u00c9L\u00c8VE\u2028\n");
    const std::vector<AnsiString> lines = TextAreaLines(text);
    // The trailing U+2028 and the final "\n" each end a line, which gives the two empty lines at
    // indexes 3 and 4.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "select nom,");
    // Characters that the code page holds become their single byte.
    EXPECT_EQ(lines[1], "  pr\xe9nom");
    EXPECT_EQ(lines[2], "from \xc9L\xc8VE");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "");
    // Both empty lines are dropped, so the query ends with the last kept line and no trailing
    // space.
    EXPECT_EQ(BuildQueryText(lines), " select nom,   pr\xe9nom from \xc9L\xc8VE");
    // An empty text still gives one empty line, not an empty list.
    EXPECT_EQ(TextAreaLines(QString()), std::vector<AnsiString>{""});
}

// The refusal names the first character that has no byte, with a line and column counted from 1.
// In the second case, "where A = '" is 11 characters long, so the emoji sits at column 12. A
// character outside the BMP counts as one column and is named by its whole code point. In the
// third case it is reported before the U+0151 that follows it.
TEST(QueryText, ACharacterWithNoEightBitByteIsRefusedByName)
{
    struct Case
    {
        QString text;
        // The message is held as UTF-8 here and converted with Ansi before it is compared with the
        // error's text.
        const char* message; // UTF-8
    } cases[] = {
        {QString::fromUtf8("select '\u4e2d' from T"), "La requête contient le caractère U+4E2D (ligne 1, "
                                                      "colonne 9), absent de la page de code Windows-1252"},
        {QString::fromUtf8("select *\nfrom T\nwhere A = '\xf0\x9f\x98\x80' or B = '\u0151'"),
         "La requête contient le caractère U+1F600 (ligne 3, colonne 12), absent de la page de code "
         "Windows-1252"},
        {QString::fromUtf8("select '\xf0\x9f\x98\x80\u0151'"),
         "La requête contient le caractère U+1F600 (ligne 1, colonne 9), absent de la page de code "
         "Windows-1252"},
        {QString::fromUtf8("select 1\u2028, '\u0151'"), "La requête contient le caractère U+0151 (ligne 2, "
                                                        "colonne 4), absent de la page de code Windows-1252"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            TextAreaLines(c.text);
            ADD_FAILURE() << "not refused";
        } catch (const EMirvaneError& e) {
            EXPECT_EQ(e.Message(), Ansi(c.message));
        }
    }
    // The euro sign, accented letters and the undefined bytes' code points have bytes.
    const QString accepted = QString::fromUtf8("select '\u20ac \xc3\xa9\xc5\x93' from T") + QChar(0x81);
    // With nothing refused, the converted line keeps every character as one byte, including
    // QChar(0x81).
    ASSERT_FALSE(FirstNonAnsiCharacter(accepted));
    EXPECT_EQ(TextAreaLines(accepted), std::vector<AnsiString>{"select '\x80 \xe9\x9c' from T\x81"});
}
