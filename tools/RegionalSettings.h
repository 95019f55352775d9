#pragma once
// The operator's regional settings: decimal separator, short date format and
// long time format, read once from the system locale at start-up and used by
// every value text of the program.
//
// Formats use the tokens d, dd, m, mm, yy, yyyy (date) and h, hh, n, nn, s, ss,
// AM/PM (time); text between double or single quotes, and any other
// character, stands as it is. With AM/PM the hour is on a 12-hour clock.
//
// fr_FR, en_US and C have fixed settings; every other locale's come from Qt's
// formats, with their quoted text kept as text and the fields the program does
// not show (time zone, names) left out.

#include "tools/AnsiText.h"

struct RegionalSettings
{
    char decimalSeparator = '.';
    AnsiString shortDateFormat = "yyyy-mm-dd";
    AnsiString longTimeFormat = "hh:nn:ss";
};

// The settings for a locale name such as "fr_FR.UTF-8", "en_US", "C" or "".
RegionalSettings RegionalSettingsForLocale(const std::string& localeName);
// The settings of this process: on first use they are read from the
// environment (LC_ALL, then LC_NUMERIC or LC_TIME, then LANG).
const RegionalSettings& Regional();
// Replaces the settings of this process (start-up and tests).
void SetRegional(const RegionalSettings& settings);

// Value texts under the current settings, appended to `out` (hot paths).
void AppendShortDate(AnsiString& out, int year, int month, int day);
void AppendLongTime(AnsiString& out, int hour, int minute, int second);

// The same under an explicit format (see the tokens above).
void AppendDateFormatted(AnsiString& out, const AnsiString& format, int year, int month, int day);
void AppendTimeFormatted(AnsiString& out, const AnsiString& format, int hour, int minute, int second);
