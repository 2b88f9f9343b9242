#pragma once

#include "FaceCatalogue.h"
#include "FontSystem.h"

#include <functional>
#include <utility>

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
    // Run by each read of the installed fonts on its thread before it
    // reads: a test holds the read up in it. Empty: nothing runs.
    static void setReadStarts(std::function<void()> hook) { FaceCatalogue::s_readStarts = std::move(hook); }
};
