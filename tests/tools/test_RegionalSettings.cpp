/*
 * Checks that RegionalSettingsForLocale turns a locale name into a decimal separator, a short date
 * format and a long time format, each proved by formatting one fixed date and 14:05:00, and that
 * SetRegional sets the settings that AppendShortDate and AppendLongTime use. Empty and C-like
 * locales give year-month-day dates and a 24-hour clock.
 */
#include "tools/RegionalSettings.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char* locale;
    char decimal;
    const char* date;
    const char* time;
};

// Arguments go year, month, day: fr_FR gives 07/12/2026, day first with zero padding.
std::string Date(const RegionalSettings& s)
{
    std::string out;
    AppendDateFormatted(out, s.shortDateFormat, 2026, 12, 7);
    return out;
}

// Minutes and seconds are fixed at 5 and 0, so only the hour varies between calls.
std::string Time(const RegionalSettings& s, int h)
{
    std::string out;
    AppendTimeFormatted(out, s.longTimeFormat, h, 5, 0);
    return out;
}

} // namespace

// The encoding suffix does not change the result: fr_FR and fr_FR.UTF-8 give the same formats.
TEST(RegionalSettings, TheLocalesOfThePlatformTable)
{
    const Case cases[] = {
        {"fr_FR.UTF-8", ',', "07/12/2026", "14:05:00"},
        {"fr_FR", ',', "07/12/2026", "14:05:00"},
        {"en_US.UTF-8", '.', "12/7/2026", "2:05:00 PM"},
        {"C", '.', "2026-12-07", "14:05:00"},
        {"POSIX", '.', "2026-12-07", "14:05:00"},
        {"C.UTF-8", '.', "2026-12-07", "14:05:00"},
        {"", '.', "2026-12-07", "14:05:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        RegionalSettings s = RegionalSettingsForLocale(c.locale);
        EXPECT_EQ(s.decimalSeparator, c.decimal);
        EXPECT_EQ(Date(s), c.date);
        EXPECT_EQ(Time(s, 14), c.time);
    }
}

// Hour 0 shows as 12 AM and hour 12 as 12 PM, where 14 showed as 2 PM.
TEST(RegionalSettings, TwelveHourClockAroundMidnightAndNoon)
{
    RegionalSettings s = RegionalSettingsForLocale("en_US");
    EXPECT_EQ(Time(s, 0), "12:05:00 AM");
    EXPECT_EQ(Time(s, 12), "12:05:00 PM");
}

// The Append functions without a format read the settings SetRegional stored, so the test restores
// the saved ones for the tests that follow; each field is zero-padded to two digits.
TEST(RegionalSettings, SetRegionalGovernsTheAppendFunctions)
{
    RegionalSettings saved = Regional();
    SetRegional(RegionalSettingsForLocale("fr_FR"));
    std::string out;
    AppendShortDate(out, 2026, 1, 2);
    out += ' ';
    AppendLongTime(out, 9, 8, 7);
    EXPECT_EQ(out, "02/01/2026 09:08:07");
    SetRegional(saved);
}

TEST(RegionalSettings, OtherLocalesKeepTheirLiteralsAndLeaveNoFormatBehind)
{
    // Qt's formats hold quoted text ("'h'"), time zones ("t", "(t)") and day
    // names; the texts hold the literals, never a quote, a bracket or a
    // format letter.
    const Case cases[] = {
        {"fr_BE", ',', "7/12/2026", "14 h 05 min 00 s"},
        {"fr_CA", ',', "2026-12-07", "14 h 05 min 00 s"},
        {"fr_CH", ',', "07.12.2026", "14.05:00 h"},
        {"de_CH", '.', "07.12.2026", "14:05:00"},
        {"es_ES.UTF-8", ',', "7/12/2026", "14:05:00"},
        {"en_GB", '.', "07/12/2026", "14:05:00"},
        {"fr_FR", ',', "07/12/2026", "14:05:00"},
        {"en_US", '.', "12/7/2026", "2:05:00 PM"},
        {"C", '.', "2026-12-07", "14:05:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const RegionalSettings s = RegionalSettingsForLocale(c.locale);
        EXPECT_EQ(s.decimalSeparator, c.decimal);
        const std::string date = Date(s);
        const std::string time = Time(s, 14);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.time);
        // The exact texts above hold no format letter; and no quote or bracket.
        for (const std::string& text : {date, time})
            EXPECT_EQ(text.find_first_of("'\"()[]"), std::string::npos) << text;
    }
}

// In the program's own formats double- or single-quoted text is copied without its quotes, nn is
// minutes and mm the month; a single quote inside double quotes is copied as text.
TEST(RegionalSettings, QuotedTextInTheProgramsFormatsStandsAsItIs)
{
    std::string out;
    AppendTimeFormatted(out, "hh \"h\" nn 'min' ss \"s\"", 14, 5, 0);
    EXPECT_EQ(out, "14 h 05 min 00 s");
    out.clear();
    AppendDateFormatted(out, "dd\"'\"mm", 2026, 12, 7);
    EXPECT_EQ(out, "07'12");
}
