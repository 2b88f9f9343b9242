#pragma once

#include <cstdint>
#include <span>

// FNV-1a over 64 bits, fed a unit or a run of bytes at a time: a quick hash
// for the metrics cache's checksum and for names kept by their hash.
inline constexpr std::uint64_t Fnv1aBasis = 0xcbf29ce484222325ull;

inline std::uint64_t fnv1aStep(std::uint64_t h, std::uint64_t unit)
{
    return (h ^ unit) * 0x100000001b3ull;
}

inline std::uint64_t fnv1a(std::uint64_t h, std::span<const unsigned char> bytes)
{
    for (const unsigned char b : bytes)
        h = fnv1aStep(h, b);
    return h;
}
