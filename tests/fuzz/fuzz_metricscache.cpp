// libFuzzer target over the metrics cache's reader: whatever the bytes, it
// never reads out of bounds, and a file it accepts is written back byte for
// byte. Each input is also tried with its header's length and checksum set
// right, so that mutations reach the entries rather than stopping at the
// checksum.
#include "text/MetricsCache.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(std::span<const unsigned char> bytes)
{
    const std::optional<std::vector<MetricsCache::Record>> records
        = MetricsCache::decode(bytes, MetricsCache::freeTypeVersion());
    if (!records)
        return;
    std::vector<const MetricsCache::Record *> pointers;
    for (const MetricsCache::Record &r : *records)
        pointers.push_back(&r);
    const std::vector<unsigned char> again = MetricsCache::encode(pointers, MetricsCache::freeTypeVersion());
    if (again.size() != bytes.size() || std::memcmp(again.data(), bytes.data(), bytes.size()) != 0)
        std::abort();
}

void putLE(unsigned char *p, std::uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    check({data, size});
    // The header: magic, three versions, count, payload bytes at 20, FNV-1a
    // of the payload at 24.
    constexpr std::size_t Header = 32;
    if (size >= Header) {
        std::vector<unsigned char> fixed(data, data + size);
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (std::size_t i = Header; i < size; ++i) {
            h ^= fixed[i];
            h *= 0x100000001b3ull;
        }
        putLE(fixed.data() + 20, size - Header, 4);
        putLE(fixed.data() + 24, h, 8);
        check(fixed);
    }
    return 0;
}
