// Decimal text to int the way the C library's atoi reads it.
#pragma once

#include <string_view>

// Leading white space, an optional sign, then decimal digits up to the first
// other character; no digits gives 0. Values beyond int are clamped to
// INT_MIN / INT_MAX instead of the undefined overflow of atoi.
int Atoi(std::string_view text);
