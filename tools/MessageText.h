#pragma once
// How the program's messages end when they are shown.

#include "tools/AnsiText.h"

// `message` with a full stop added when its last byte sorts after "."
// (letters, digits, accented letters, ...); an empty message stays empty.
AnsiString WithFullStop(const AnsiString& message);
