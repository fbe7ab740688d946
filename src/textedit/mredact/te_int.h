// Integer helpers shared by the layout and the editor.
#pragma once

#include <climits>
#include <cstring>

// A wide value saturated to the int range: content y (the tree sums heights
// in 64 bits) where an operation answers in int, and wide intermediates.
inline int te_sat(long long v) {
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
}

// strlen, clamped to what an int can count (0 for no string).
inline int te_strlen(const char* s) {
    if (!s) return 0;
    size_t n = strlen(s);
    return n > (size_t)INT_MAX ? INT_MAX : (int)n;
}
