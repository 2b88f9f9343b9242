/*
 * Walks a layout table from its script list through each language system to feature indices, and
 * turns those into tags by way of the feature list. One budget is shared by the whole walk, so
 * overlapping offsets cannot multiply the work. Results gather in a local list and are then merged
 * into the caller's, so a table rejected at the header or list checks leaves that untouched.
 */
#include "LayoutFeatures.h"

#include <algorithm>

namespace {

// Feature indices read at most from one table: real fonts have a few
// thousand; a table pointing its records at the same long lists again and
// again stops here.
constexpr std::size_t IndexBudget = 1 << 18;

// The entries sorted by script, those of one script merged into one.
void merge(std::vector<ScriptFeatures> &list)
{
    // Brings equal scripts side by side, which the loop below relies on: latn {liga}, cyrl {kern},
    // latn {kern, liga} end as cyrl {kern}, latn {kern, liga}.
    std::stable_sort(list.begin(), list.end(),
                     [](const ScriptFeatures &a, const ScriptFeatures &b) { return a.script < b.script; });
    std::vector<ScriptFeatures> out;
    for (ScriptFeatures &s : list) {
        if (out.empty() || out.back().script != s.script)
            out.push_back({s.script, {}});
        out.back().features.insert(out.back().features.end(), s.features.begin(), s.features.end());
    }
    for (ScriptFeatures &s : out) {
        std::sort(s.features.begin(), s.features.end());
        s.features.erase(std::unique(s.features.begin(), s.features.end()), s.features.end());
    }
    list = std::move(out);
}

} // namespace

void readLayoutFeatures(ByteView t, std::vector<ScriptFeatures> &into)
{
    if (!t.has(0, 10) || t.u16(0) != 1)
        return;
    const ByteView scripts = t.from(t.u16(4));
    const ByteView featureList = t.from(t.u16(6));
    const std::size_t featureCount = featureList.u16(0);
    // With the whole record array checked here, an index below featureCount is enough for the tag
    // reads further down: index 3 reads at byte 20.
    if (!featureList.has(2, 6 * featureCount))
        return;
    const std::size_t scriptCount = scripts.u16(0);
    if (!scripts.has(2, 6 * scriptCount))
        return;
    std::size_t budget = IndexBudget;
    std::vector<std::uint32_t> found;
    std::vector<ScriptFeatures> read;
    const auto readLangSys = [&](ByteView langSys) {
        if (!langSys.has(0, 6))
            return;
        const std::uint16_t required = langSys.u16(2);
        // 0xFFFF means no required feature.
        if (required != 0xFFFF && required < featureCount)
            found.push_back(featureList.u32(2 + 6 * std::size_t(required)));
        // The clamp keeps the unsigned budget from wrapping: with 10 left, a list of 500 gives its
        // first 10 indices, and the zero then ends both outer loops.
        const std::size_t n = std::min<std::size_t>(langSys.u16(4), budget);
        budget -= n;
        for (std::size_t k = 0; k < n && langSys.has(6 + 2 * k, 2); ++k)
            if (const std::size_t f = langSys.u16(6 + 2 * k); f < featureCount)
                found.push_back(featureList.u32(2 + 6 * f));
    };
    for (std::size_t i = 0; i < scriptCount && budget > 0; ++i) {
        --budget;
        const std::uint32_t tag = scripts.u32(2 + 6 * i);
        const ByteView script = scripts.from(scripts.u16(6 + 6 * i));
        if (!script.has(0, 4))
            continue;
        found.clear();
        // Offset 0 means no default language system; following it would read the script table
        // itself as one.
        if (const std::uint16_t def = script.u16(0); def != 0)
            readLangSys(script.from(def));
        const std::size_t langCount = script.u16(2);
        for (std::size_t k = 0; k < langCount && script.has(4 + 6 * k, 6) && budget > 0; ++k) {
            --budget;   // a record costs one, so that empty ones end too (budget > 0 here)
            readLangSys(script.from(script.u16(8 + 6 * k)));
        }
        // A script without features still gets an entry.
        read.push_back({tag, found});
    }
    into.insert(into.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    merge(into);
}
