#pragma once
// Profile (INI) files of 8-bit text, read and written one value at a time with
// the rules the suite's programs rely on: section and key names match without
// regard to letter case; a value read is at most 2047 characters; a key exists
// when the section's key list (read into 16384 bytes) names it; a write
// replaces the key's value, or adds the key at the end of its section, or the
// section at the end of the file. Writes keep the file's line endings (a new
// file gets CR LF) and go through the program's file writer (FileWrite.h).
// Nothing is cached.
//
// A line ends with CR LF, LF or a CR alone. A file that starts with the UTF-8
// byte-order mark holds UTF-8 text: it is read in the program's 8-bit text,
// and its mark and encoding are kept when it is written back.
//
// File paths are 8-bit texts, turned into the system's file names as
// FileNames.h says.

#include "tools/AnsiText.h"

#include <optional>
#include <vector>

constexpr int kProfileValueMax = 2047;
constexpr int kProfileKeyListBuffer = 16384;

// The value of `key` in `section`, or `defaultValue` when the file, the section
// or the key is missing. Cut to kProfileValueMax characters.
AnsiString ProfileReadString(const AnsiString& file, const AnsiString& section, const AnsiString& key,
                             const AnsiString& defaultValue);

// The value of `key` in `section` as ProfileReadString reads it, or none when
// the file, the section or the key is missing or the key line has no "=".
std::optional<AnsiString> ProfileFindValue(const AnsiString& file, const AnsiString& section,
                                           const AnsiString& key);

// The key names of `section`, as far as they fit in kProfileKeyListBuffer bytes
// (each name followed by a NUL, the list by a second NUL).
std::vector<AnsiString> ProfileKeyNames(const AnsiString& file, const AnsiString& section);

// True when `key` is among ProfileKeyNames(file, section), letter case ignored.
bool ProfileKeyExists(const AnsiString& file, const AnsiString& section, const AnsiString& key);

// Writes `value` as the value of `key` in `section`. Raises EMirvaneError with
// "Impossible d'écrire dans " followed by the file path when it fails.
void ProfileWriteString(const AnsiString& file, const AnsiString& section, const AnsiString& key,
                        const AnsiString& value);
