#pragma once
// The value text of a field: the one rule that turns a stored value into the
// text shown by the report and written to CSV files, under the operator's
// regional settings (tools/RegionalSettings.h). Every function appends to
// `out`, so that a whole line is built without one allocation per value.

#include "tools/AnsiText.h"

#include <cstdint>
#include <string_view>

// Whole numbers: decimal digits, "-" for negatives, no grouping.
void AppendIntegerText(AnsiString& out, int64_t value);
// FLOAT and DOUBLE PRECISION: general format with at most 15 significant
// digits, exponent form ("1E15", "1,5E-6") past 15 integer digits or below
// 0.00001 in magnitude.
void AppendFloatText(AnsiString& out, double value);
// NUMERIC and DECIMAL: `value` / 10^scale in its shortest decimal form.
void AppendScaledText(AnsiString& out, int64_t value, int scale);
// Dates are days since 17 November 1858 (the server's day numbers); times are
// ten-thousandths of a second since midnight.
void AppendDateText(AnsiString& out, int32_t days);
void AppendTimeText(AnsiString& out, uint32_t time);
// The date, and the time after a space unless it is 00:00:00 (fractions of a
// second are not counted).
void AppendTimeStampText(AnsiString& out, int32_t days, uint32_t time);
// CHAR and VARCHAR: the characters up to the first NUL.
void AppendCharText(AnsiString& out, std::string_view value);
// BOOLEAN: "True" or "False".
void AppendBooleanText(AnsiString& out, bool value);

// Calendar date of a server day number.
void DecodeServerDate(int32_t days, int& year, int& month, int& day);
int32_t EncodeServerDate(int year, int month, int day);
