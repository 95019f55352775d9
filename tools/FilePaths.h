#pragma once
// File paths as the program's messages and settings spell them.

#include "tools/AnsiText.h"

#include <QString>

// The directory and the name with one "/" between them; an empty directory
// gives the name, an empty name the directory unchanged.
AnsiString JoinPathName(const AnsiString& directory, const AnsiString& name);

// The absolute path of `path` (resolved against the current folder), in the
// program's 8-bit text, as file error messages show it.
AnsiString FullPath(const QString& path);
