#pragma once
// Small shared functions: cutting and filling texts to a width, the
// executable's folder, an INI read that writes missing defaults back, a
// registry read with a default, a date-time stamp for file names.

#include "tools/AnsiText.h"

#include <QDateTime>

#include <array>
#include <cstdint>

enum class RegistryRoot;

// The weekday names, Monday first: the utility unit's own copy of the
// weekday labels of Constantes.h (same seven names, same order).
extern const std::array<AnsiString, 7> WeekdayNames;

AnsiString RightChars(const AnsiString& text, int n);
AnsiString LeftChars(const AnsiString& text, int n);
AnsiString RepeatChar(uint16_t count, char c);
AnsiString PadRightTo(const AnsiString& text, uint16_t width, char fill);
AnsiString PadLeftTo(const AnsiString& text, uint16_t width, char fill);

// The folder of the running executable, ending with "/".
AnsiString ExeDirectory();
AnsiString ExeRelativePath(const AnsiString& name);

// yyyy.mm.dd_hh"H"nn of `t`, or of the current local time when `t` is null
// (the null QDateTime stands for the date-time value 0).
AnsiString DateTimeStamp(const QDateTime& t = QDateTime());

// The string value `name` of `key` under `root`, or `defaultValue` when the key
// cannot be opened with full access, the value is missing or empty, or any error
// occurs.
AnsiString ReadRegistryString(RegistryRoot root, const AnsiString& key, const AnsiString& name,
                              const AnsiString& defaultValue);

// The value of `key` in `section` of the profile file `file`; a missing key is
// written into the file with `defaultValue` first. An empty value gives
// `defaultValue`. A failed write raises "Impossible d'écrire dans <file>".
AnsiString ReadIniValue(const AnsiString& file, const AnsiString& section, const AnsiString& key,
                        const AnsiString& defaultValue);
