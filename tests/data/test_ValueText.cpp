// The value text of each kind of value under French and C regional settings.
#include "data/ValueText.h"
#include "tools/RegionalSettings.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>

namespace {

struct Case
{
    const char* name;
    std::function<void(AnsiString&)> append;
    const char* french;
    const char* plain;
};

class ValueTextTest : public ::testing::Test
{
protected:
    void TearDown() override { SetRegional(RegionalSettingsForLocale("C")); }
};

TEST_F(ValueTextTest, EveryKindUnderFrenchAndCSettings)
{
    // Day number counted by the server; per the cases below, day 0 is 1858-11-17.
    const int32_t day = EncodeServerDate(2026, 12, 7);
    // Times count ten-thousandths of a second: (14 × 3600 + 5 × 60) × 10000 = 507,000,000 for
    // 14:05:00.
    const uint32_t twoPm = (14 * 3600 + 5 * 60) * 10000u;
    // Adding 1239 to the time (0.1239 s) is dropped from the text. Adding 90000 is 9 s, giving
    // 14:05:09. Adding 5000 to midnight is half a second, so that timestamp reads as a date alone.
    // Scaled values drop trailing zeros: 12500 at scale 3 reads 12.5.
    const Case cases[] = {
        {"zero", [](AnsiString& o) { AppendIntegerText(o, 0); }, "0", "0"},
        {"negative int64", [](AnsiString& o) { AppendIntegerText(o, std::numeric_limits<int64_t>::min()); },
         "-9223372036854775808", "-9223372036854775808"},
        {"float half", [](AnsiString& o) { AppendFloatText(o, 3.5); }, "3,5", "3.5"},
        {"float 15 digits", [](AnsiString& o) { AppendFloatText(o, 1.0 / 3); }, "0,333333333333333",
         "0.333333333333333"},
        {"float rounding", [](AnsiString& o) { AppendFloatText(o, 0.1 + 0.2); }, "0,3", "0.3"},
        {"float 15 integer digits", [](AnsiString& o) { AppendFloatText(o, 123456789012345.0); },
         "123456789012345", "123456789012345"},
        {"float 16 integer digits", [](AnsiString& o) { AppendFloatText(o, 1e15); }, "1E15", "1E15"},
        {"float big mantissa", [](AnsiString& o) { AppendFloatText(o, -2.5e20); }, "-2,5E20", "-2.5E20"},
        {"float 0.00001", [](AnsiString& o) { AppendFloatText(o, 0.00001); }, "0,00001", "0.00001"},
        {"float below 0.00001", [](AnsiString& o) { AppendFloatText(o, -0.0000015); }, "-1,5E-6", "-1.5E-6"},
        {"float tiny", [](AnsiString& o) { AppendFloatText(o, 1e-300); }, "1E-300", "1E-300"},
        {"float whole", [](AnsiString& o) { AppendFloatText(o, -1200.0); }, "-1200", "-1200"},
        {"float zero", [](AnsiString& o) { AppendFloatText(o, -0.0); }, "0", "0"},
        {"float infinity",
         [](AnsiString& o) { AppendFloatText(o, -std::numeric_limits<double>::infinity()); }, "-INF", "-INF"},
        {"numeric", [](AnsiString& o) { AppendScaledText(o, -105, 2); }, "-1,05", "-1.05"},
        {"numeric trailing zeros", [](AnsiString& o) { AppendScaledText(o, 12500, 3); }, "12,5", "12.5"},
        {"numeric whole", [](AnsiString& o) { AppendScaledText(o, 700, 2); }, "7", "7"},
        {"numeric zero", [](AnsiString& o) { AppendScaledText(o, 0, 2); }, "0", "0"},
        {"numeric small negative", [](AnsiString& o) { AppendScaledText(o, -1, 4); }, "-0,0001", "-0.0001"},
        {"numeric int64 min",
         [](AnsiString& o) { AppendScaledText(o, std::numeric_limits<int64_t>::min(), 4); },
         "-922337203685477,5808", "-922337203685477.5808"},
        {"numeric scale 18", [](AnsiString& o) { AppendScaledText(o, 5, 18); }, "0,000000000000000005",
         "0.000000000000000005"},
        {"date", [day](AnsiString& o) { AppendDateText(o, day); }, "07/12/2026", "2026-12-07"},
        {"first date", [](AnsiString& o) { AppendDateText(o, EncodeServerDate(1, 1, 1)); }, "01/01/0001",
         "0001-01-01"},
        {"server day zero", [](AnsiString& o) { AppendDateText(o, 0); }, "17/11/1858", "1858-11-17"},
        {"time", [twoPm](AnsiString& o) { AppendTimeText(o, twoPm + 1239); }, "14:05:00", "14:05:00"},
        {"timestamp midnight", [day](AnsiString& o) { AppendTimeStampText(o, day, 0); }, "07/12/2026",
         "2026-12-07"},
        {"timestamp fraction only", [day](AnsiString& o) { AppendTimeStampText(o, day, 5000); }, "07/12/2026",
         "2026-12-07"},
        {"timestamp", [day, twoPm](AnsiString& o) { AppendTimeStampText(o, day, twoPm + 90000); },
         "07/12/2026 14:05:09", "2026-12-07 14:05:09"},
        {"char with blanks", [](AnsiString& o) { AppendCharText(o, "ab   "); }, "ab   ", "ab   "},
        {"char up to NUL", [](AnsiString& o) { AppendCharText(o, std::string_view("a\0b", 3)); }, "a", "a"},
        {"boolean", [](AnsiString& o) { AppendBooleanText(o, false); }, "False", "False"},
    };
    // Each case is run under both settings; the fixture's TearDown restores C afterwards.
    for (const char* locale : {"fr_FR", "C"}) {
        SetRegional(RegionalSettingsForLocale(locale));
        for (const Case& c : cases) {
            // The "x;" prefix checks that each Append function adds to the end and keeps what was
            // already there.
            AnsiString out = "x;"; // appends keep what was there
            c.append(out);
            EXPECT_EQ(out, std::string("x;") + (locale[0] == 'f' ? c.french : c.plain))
                << c.name << " " << locale;
        }
    }
}

TEST_F(ValueTextTest, ServerDatesRoundTripAcrossCenturies)
{
    // Steps of 997 days across years 0001 to 9999. Each day number must survive decoding and
    // encoding unchanged.
    for (int32_t days = -700000; days <= 2973483; days += 997) { // years 0001 to 9999
        int y = 0, m = 0, d = 0;
        DecodeServerDate(days, y, m, d);
        ASSERT_EQ(EncodeServerDate(y, m, d), days) << y << "-" << m << "-" << d;
    }
    int y = 0, m = 0, d = 0;
    // A leap day must round-trip to the same year, month and day.
    DecodeServerDate(EncodeServerDate(2024, 2, 29), y, m, d);
    EXPECT_EQ((std::array<int, 3>{y, m, d}), (std::array<int, 3>{2024, 2, 29}));
}

} // namespace
