// libFuzzer target over the sfnt metrics reader: whatever the bytes, reading
// every face index never reads out of bounds, and what it accepts is sane.
#include "text/SfntMetrics.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const unsigned char> bytes(data, size);
    for (int index : {0, 1, 2, 0x10000, -1}) {
        SfntMetrics m;
        if (readSfntMetrics(bytes, index, m) && (m.upem < 16 || m.upem > 16384))
            std::abort();
    }
    return 0;
}
