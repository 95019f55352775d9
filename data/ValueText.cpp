// The value text of a field; see ValueText.h.
#include "data/ValueText.h"

#include "tools/RegionalSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Day 0 of the server's day numbers (17 November 1858) counted from 1 January 1970.
constexpr int64_t kServerEpochFromUnix = -40587;

void AppendUnsigned(AnsiString& out, uint64_t value)
{
    // 24 bytes hold the 20 digits of any uint64_t, so to_chars cannot run out of room and r.ptr
    // marks the end.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

} // namespace

void AppendIntegerText(AnsiString& out, int64_t value)
{
    // 24 bytes hold a sign and the 19 digits of any int64_t.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

void AppendFloatText(AnsiString& out, double value)
{
    if (std::isnan(value)) {
        out += "NAN";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "INF" : "-INF";
        return;
    }
    if (value == 0) {
        out.push_back('0');
        return;
    }
    // 15 significant digits, rounded, as d.dddddddddddddde[+-]x.
    char buf[48];
    // Precision 14 means one digit before the point and 14 after, 15 significant digits rounded by
    // to_chars; 1234.5 gives "1.23450000000000e+03".
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const char* p = buf;
    const char* end = r.ptr;
    if (*p == '-') {
        out.push_back('-');
        ++p;
    }
    char digits[16];
    int count = 0;
    // Gathers the 15 digits without the point; they fit in digits[16].
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    int exponent = 0;
    // Skips the 'e' and an optional '+'; from_chars itself reads a leading '-'.
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
    // Trailing zeros are dropped, so 1234.5 leaves digits "12345" with count 5; at least one digit
    // always stays.
    while (count > 1 && digits[count - 1] == '0')
        --count;

    const char separator = Regional().decimalSeparator;
    // An exponent of 15 gives "1E15"; 0.0000015 has exponent -6 and, with a comma separator, gives
    // "1,5E-6".
    if (exponent >= 15 || exponent < -5) {
        out.push_back(digits[0]);
        if (count > 1) {
            out.push_back(separator);
            out.append(digits + 1, static_cast<size_t>(count - 1));
        }
        out.push_back('E');
        if (exponent < 0)
            out.push_back('-');
        AppendUnsigned(out, static_cast<uint64_t>(std::abs(exponent)));
    } else if (exponent >= 0) {
        // whole is the number of digits before the separator: 1234.5 has exponent 3 and whole 4,
        // giving "1234,5", while 1000 keeps only "1" and pads it to "1000".
        const int whole = exponent + 1;
        if (count <= whole) {
            out.append(digits, static_cast<size_t>(count));
            out.append(static_cast<size_t>(whole - count), '0');
        } else {
            out.append(digits, static_cast<size_t>(whole));
            out.push_back(separator);
            out.append(digits + whole, static_cast<size_t>(count - whole));
        }
    } else {
        // For 0.012 the exponent is -2, so one zero follows "0," and then the digits "12", giving
        // "0,012".
        out.push_back('0');
        out.push_back(separator);
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out.append(digits, static_cast<size_t>(count));
    }
}

void AppendScaledText(AnsiString& out, int64_t value, int scale)
{
    if (scale <= 0) {
        AppendIntegerText(out, value);
        return;
    }
    // With the scale capped, padding reaches at most 41 characters, which stays inside buf.
    scale = std::min(scale, 40); // the server's scales stop at 18
    // The magnitude is worked out in unsigned arithmetic, so the most negative int64_t negates
    // without overflow.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char buf[64];
    const auto r = std::to_chars(buf, buf + 24, magnitude);
    int length = static_cast<int>(r.ptr - buf);
    // Leading zeros so that there is at least one digit before the separator.
    if (length <= scale) {
        const int pad = scale + 1 - length;
        std::memmove(buf + pad, buf, static_cast<size_t>(length));
        std::memset(buf, '0', static_cast<size_t>(pad));
        length += pad;
    }
    const int whole = length - scale;
    int fractionEnd = length;
    while (fractionEnd > whole && buf[fractionEnd - 1] == '0')
        --fractionEnd;
    if (value < 0)
        out.push_back('-');
    out.append(buf, static_cast<size_t>(whole));
    if (fractionEnd > whole) {
        out.push_back(Regional().decimalSeparator);
        out.append(buf + whole, static_cast<size_t>(fractionEnd - whole));
    }
}

void DecodeServerDate(int32_t days, int& year, int& month, int& day)
{
    // Civil date from a count of days since 1970-01-01 (proleptic Gregorian).
    int64_t z = static_cast<int64_t>(days) + kServerEpochFromUnix + 719468;
    // z counts days from a year-0 March 1, so leap days fall at each year's end; era uses floor
    // division so that negative z works too. For days 40587, z is 719468 and era is 4.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The year within the 400-year era, corrected for leap days; in the 40587 example doe is
    // 135080 and yoe is 369.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months are counted from March; the example gives doy 306 and mp 10, which is January, day 1.
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next calendar year, so the example gives 369 + 1600 + 1 =
    // 1970.
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

int32_t EncodeServerDate(int year, int month, int day)
{
    // This is the inverse of DecodeServerDate: January and February count in the year before, so
    // 1970-01-01 gives y 1969, era 4 and doy 306.
    const int64_t y = year - (month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Moving the origin back gives 719468 - 719468 + 40587 = 40587, the server day number of
    // 1970-01-01.
    return static_cast<int32_t>(era * 146097 + doe - 719468 - kServerEpochFromUnix);
}

void AppendDateText(AnsiString& out, int32_t days)
{
    int y = 0, m = 0, d = 0;
    DecodeServerDate(days, y, m, d);
    AppendShortDate(out, y, m, d);
}

void AppendTimeText(AnsiString& out, uint32_t time)
{
    // Whole seconds only, with the fraction dropped: 37230000 is 3723 seconds, shown as 1:02:03.
    const uint32_t seconds = time / 10000;
    AppendLongTime(out, static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                   static_cast<int>(seconds % 60));
}

void AppendTimeStampText(AnsiString& out, int32_t days, uint32_t time)
{
    AppendDateText(out, days);
    // The test is on whole seconds, so a time below one second after midnight prints only the
    // date.
    if (time / 10000 != 0) {
        out.push_back(' ');
        AppendTimeText(out, time);
    }
}

void AppendCharText(AnsiString& out, std::string_view value)
{
    const size_t nul = value.find('\0');
    out.append(value.data(), nul == std::string_view::npos ? value.size() : nul);
}

void AppendBooleanText(AnsiString& out, bool value)
{
    // These are fixed English words, not affected by the regional settings.
    out += value ? "True" : "False";
}
