#pragma once

#include <cstdint>

// numerator / denominator to the nearest integer, a half going to the even
// neighbour; 0 for a zero denominator, clamped to the int range.
int roundHalfEven(std::int64_t numerator, std::int64_t denominator);
