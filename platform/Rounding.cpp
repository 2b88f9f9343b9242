/*
 * Works in 64-bit integers throughout and settles a half by whether the floored quotient is odd.
 */
#include "Rounding.h"

#include <algorithm>
#include <climits>

int roundHalfEven(std::int64_t numerator, std::int64_t denominator)
{
    if (denominator == 0)
        return 0;
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    // Floor division, so the remainder is never negative.
    std::int64_t whole = numerator / denominator;
    std::int64_t rest = numerator % denominator;
    if (rest < 0) {
        --whole;
        rest += denominator;
    }
    // 605 / 10 leaves 60 rest 5, an even tie that stays 60; 615 / 10 goes up to 62.
    if (2 * rest > denominator || (2 * rest == denominator && whole % 2 != 0))
        ++whole;
    return int(std::clamp<std::int64_t>(whole, INT_MIN, INT_MAX));
}
