// Integer helpers shared by the layout and the editor.
#pragma once

#include <climits>

// A wide value saturated to the int range: content y (the tree sums heights
// in 64 bits) where an operation answers in int, and wide intermediates.
inline int te_sat(long long v) {
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
}
