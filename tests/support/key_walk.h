// Where repeated presses of a key take the cursor: the character indexes
// visited, for tests of caret moves (word keys, cluster steps).
#pragma once

#include <vector>

#include "editor_fixture.h"

// The character indexes that repeated presses of `code` (with `flags`) visit,
// until the cursor stops moving (at most `presses`): the cursor's, or with
// `moving_end` the selection's moving end.
inline std::vector<int> te_walk(TeEdit& e, int code, DWORD flags, bool moving_end = false, int presses = 40) {
    std::vector<int> seen;
    for (int i = 0; i < presses; ++i) {
        e.key(code, flags);
        int at = moving_end ? e.sel().second : e.sel().first;
        if (!seen.empty() && seen.back() == at) break;
        seen.push_back(at);
    }
    return seen;
}
