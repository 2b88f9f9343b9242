#include "ScriptCoverage.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>

std::vector<ScriptCount> scriptCoverage(const std::vector<CodeRange> &ranges)
{
    // A lookup per code point: a few milliseconds even for a last-resort
    // font mapping all of Unicode.
    std::vector<std::uint64_t> counts(std::size_t(USCRIPT_CODE_LIMIT) + 1, 0);
    for (const CodeRange &r : ranges) {
        for (char32_t c = r.first; c <= r.last && c <= 0x10FFFF; ++c) {
            UErrorCode status = U_ZERO_ERROR;
            const int script = int(uscript_getScript(UChar32(c), &status));
            ++counts[U_SUCCESS(status) && script >= 0 && script < USCRIPT_CODE_LIMIT ? std::size_t(script)
                                                                                     : std::size_t(USCRIPT_UNKNOWN)];
            if (c == r.last)
                break;   // a range ending at 0xFFFFFFFF would never end the loop
        }
    }
    std::vector<ScriptCount> out;
    for (int code = 0; code < USCRIPT_CODE_LIMIT; ++code)
        if (counts[std::size_t(code)])
            out.push_back({QString::fromLatin1(uscript_getName(UScriptCode(code))), counts[std::size_t(code)]});
    std::sort(out.begin(), out.end(), [](const ScriptCount &a, const ScriptCount &b) {
        return a.count != b.count ? a.count > b.count : a.script < b.script;
    });
    return out;
}
