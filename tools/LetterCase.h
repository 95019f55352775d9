#pragma once
// Letter case of the program's 8-bit text: comparing without regard to case,
// and the ASCII letters turned to one case.

#include "tools/AnsiText.h"

// True when `a` and `b` are the same text, letter case ignored (accented
// letters of the code page included: "é" matches "É").
bool AnsiSameText(const AnsiString& a, const AnsiString& b);
// `text` with the ASCII letters turned to upper or to lower case; every other
// byte (accented letters included) unchanged.
AnsiString AsciiUpperCase(AnsiString text);
AnsiString AsciiLowerCase(AnsiString text);
