#pragma once
// Whole files on disk: read at once, and replaced at once so that a reader
// never sees a half-written file; and the closer of a C stream.

#include "tools/AnsiText.h"

#include <QString>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

// Closes a C stream held by a std::unique_ptr.
struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole content of `path`; false when it cannot be read (missing, a folder, ...).
bool ReadFileBytes(const AnsiString& path, std::string& bytes);
// Replaces `path` whole with `bytes`: a temporary file in the same folder,
// renamed over the old one, which keeps its permissions. The folder must
// exist. When a step fails the old file is unchanged and the result tells
// which step: the file could not be made (with the system's error number), or
// its bytes could not be written out (disk full, size limit).
struct FileReplaceFailure
{
    bool creating = true;
    int errorNumber = 0;
};
std::optional<FileReplaceFailure> TryReplaceFile(const QString& path, std::string_view bytes);
// The same for an 8-bit path; false when any step fails.
bool ReplaceFileBytes(const AnsiString& path, const std::string& bytes);
