/*
 * Checks the conversion between 8-bit text and Qt Unicode strings. All 256 byte values must
 * round-trip, and Western letters and the euro sign must each become one byte. The five unassigned
 * bytes keep their own code points, and anything else becomes '?'.
 */
#include "tools/AnsiText.h"

#include <gtest/gtest.h>

TEST(AnsiText, EveryByteSurvivesARoundTrip)
{
    std::string all;
    // The bytes run from 0 to 255, so the NUL and the unassigned bytes are included.
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    EXPECT_EQ(QStringToAnsi(AnsiToQString(all)), all);
}

TEST(AnsiText, WesternLettersAndTheEuroSign)
{
    EXPECT_EQ(Ansi("é"), "\xE9");
    EXPECT_EQ(Ansi("€"), "\x80");
    EXPECT_EQ(Ansi("Œ"), "\x8C");
    EXPECT_EQ(AnsiToQString("\x80"), QString::fromUtf8("€"));
    EXPECT_EQ(AnsiToUtf8("\xE0 bient\xF4t"), "à bientôt");
}

TEST(AnsiText, UndefinedBytesMapToTheirOwnControlCodePoints)
{
    for (unsigned char c : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(AnsiToQString(std::string(1, static_cast<char>(c)))[0].unicode(), c);
}

TEST(AnsiText, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    EXPECT_EQ(QStringToAnsi(QString::fromUtf8("a\u4e2db\U0001F600c")), "a?b?c");
    // U+0080 is not what byte 0x80 decodes to (that is the euro sign), so it has no byte and
    // becomes '?'.
    EXPECT_EQ(QStringToAnsi(QString(QChar(0x80))), "?");
}
