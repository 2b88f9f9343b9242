#pragma once

#include "FontSystem.h"

// For tests only: the font system's lookups ahead, waited for and counted,
// so that a test can show which thread ran fontconfig's matches.
class FontSystemTestAccess {
public:
    // Until every lookup handed over has run.
    static void waitForLookAhead(FontSystem &fonts);
    // fontconfig matches run on this thread so far.
    static int matchesHere(const FontSystem &fonts);
    // Faces whose metrics were read from their files rather than the
    // metrics cache so far.
    static int metricsReadFromFiles(const FontSystem &fonts);
};
