// libFuzzer target over the font information readers: whatever the bytes,
// reading every face index never reads out of bounds, ends soon, and what it
// returns holds together (code ranges sorted and apart, values in range).
#include "text/FontFileInfo.h"
#include "text/ScriptCoverage.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte *>(data), size);
    for (int index : {0, 1, 2, 0x10000, -1}) {
        const FontFileInfo info = readFontFileInfo(bytes, index);
        (void)info.formatText();
        if (info.unitsPerEm && (*info.unitsPerEm < 16 || *info.unitsPerEm > 16384))
            std::abort();
        for (const NamedInstance &n : info.instances)
            if (n.coordinates.size() != info.axes.size())
                std::abort();
        if (info.cmap) {
            const auto &r = info.cmap->ranges;
            for (std::size_t i = 0; i < r.size(); ++i)
                if (r[i].first > r[i].last || r[i].last > 0x10FFFF || (i > 0 && r[i].first <= r[i - 1].last + 1))
                    std::abort();
            // The script count walks every code point: only for what a
            // small input can map, so that one input stays quick.
            if (info.cmap->count() <= 0x20000)
                (void)scriptCoverage(r);
        }
        for (const ScriptFeatures &s : info.layout)
            for (std::size_t i = 1; i < s.features.size(); ++i)
                if (s.features[i - 1] >= s.features[i])
                    std::abort();
        if (info.fsType)
            (void)embeddingText(*info.fsType);
    }
    return 0;
}
