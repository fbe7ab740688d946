// The undo history's storage and its checker (see undo_history.h).
#include "undo_history.h"

#include <cstdio>
#include <cstring>

#include "tolvik/tvkobject.h"

// The fixed size of the record counts too, so even a one-byte step costs sizeof(te_undo_step) + 1.
// The checker sums this same function over the live steps, so every change of a step's byte counts
// must change the history's total by as much.
size_t te_history_step_cost(const te_undo_step* s) {
    return sizeof(te_undo_step) + (size_t)s->removed + (size_t)s->inserted;
}

// The pointer leads into the steps array, so it goes stale once that array is moved, reallocated
// or freed.
te_undo_step* te_history_top(te_history* h) {
    return h && h->applied > 0 ? &h->steps[h->first + h->applied - 1] : nullptr;
}

te_undo_step* te_history_next(te_history* h) {
    return h && h->applied < h->count ? &h->steps[h->first + h->applied] : nullptr;
}

// --- storage -----------------------------------------------------------------------

// Room for n more bytes past the arena's end: the dead prefix is reclaimed
// first, then the block doubles.
static bool arena_reserve(te_arena* a, size_t n) {
    if (a->cap - a->end >= n) return true;
    size_t live = a->end - a->begin;
    // Sliding in place is chosen only when the dead prefix is at least as long as the live bytes,
    // so the two ranges never overlap and each move is paid for by bytes already dropped. With cap
    // 64, begin 40, end 60 and n 10, the 20 live bytes move to the front and end becomes 20.
    if (a->begin > 0 && a->cap - live >= n && a->begin >= live) {
        memmove(a->data, a->data + a->begin, live);
        // The origin rises by what the bytes moved down, so data[x - origin] still finds the same
        // byte and no step's stored offset needs rewriting.
        a->origin += (long long)a->begin;
        a->end = live;
        a->begin = 0;
        return true;
    }
    // The search starts at the present capacity, so the new block may be no larger: cap 64, begin
    // 10, end 60 and n 10 need 60 bytes, and a fresh 64-byte block just sheds the prefix.
    size_t want = live + n, cap = a->cap ? a->cap : 64;
    while (cap < want) cap *= 2;
    char* block = static_cast<char*>(tvkMalloc(cap));
    if (!block) return false;
    if (live) memcpy(block, a->data + a->begin, live);
    tvkFree(a->data);
    a->data = block;
    a->origin += (long long)a->begin;
    a->cap = cap;
    a->begin = 0;
    a->end = live;
    return true;
}

// The next origin is passed in so that absolute offsets run on after the storage is gone.
static void arena_free(te_arena* a, long long next_origin) {
    tvkFree(a->data);
    *a = te_arena{};
    a->origin = next_origin;
}

static long long arena_end(const te_arena* a) { return a->origin + (long long)a->end; }

static bool steps_reserve(te_history* h) {
    if (h->first + h->count < h->cap) return true;
    // Same rule as for the arenas. Since count and applied are relative to first, only first
    // changes when the steps move.
    if (h->first > 0 && h->first >= h->count) {
        memmove(h->steps, h->steps + h->first, (size_t)h->count * sizeof(te_undo_step));
        h->first = 0;
        return true;
    }
    int cap = h->cap ? h->cap : 16;
    while (cap < h->count + 1) cap *= 2;
    if (cap <= h->count) return false;
    auto block = static_cast<te_undo_step*>(tvkMalloc((size_t)cap * sizeof(te_undo_step)));
    if (!block) return false;
    if (h->count) memcpy(block, h->steps + h->first, (size_t)h->count * sizeof(te_undo_step));
    tvkFree(h->steps);
    h->steps = block;
    h->cap = cap;
    h->first = 0;
    return true;
}

// A later failure may leave an earlier array already enlarged; its contents and offsets are still
// intact.
bool te_history_reserve(te_history* h, bool new_step, int removed, int inserted) {
    if (removed < 0 || inserted < 0) return false;
    if (new_step && !steps_reserve(h)) return false;
    return arena_reserve(&h->rem, (size_t)removed) && arena_reserve(&h->ins, (size_t)inserted);
}

// --- changes ---------------------------------------------------------------------------

void te_history_drop_redo(te_history* h) {
    if (h->applied == h->count) return;
    // Positions past the current one belong to redo steps. With base 3 and applied 2, a save point
    // at 6 is lost and one at 5 stays.
    if (h->save_pos > te_history_position(h)) h->save_pos = -1;
    const te_undo_step& first_dropped = h->steps[h->first + h->applied];
    // Redo bytes form the tail of each arena, so cutting at the first dropped step's offsets
    // removes them all.
    h->rem.end = (size_t)(first_dropped.rem_at - h->rem.origin);
    h->ins.end = (size_t)(first_dropped.ins_at - h->ins.origin);
    for (int i = h->applied; i < h->count; ++i) h->bytes -= te_history_step_cost(&h->steps[h->first + i]);
    h->count = h->applied;
}

te_undo_step* te_history_push(te_history* h, const te_undo_step& s) {
    te_undo_step* p = &h->steps[h->first + h->count];
    *p = s;
    // The counts copied from the caller are zeroed because growing the step adds them back;
    // keeping them would count those bytes twice.
    p->removed = p->inserted = 0;
    p->rem_at = arena_end(&h->rem);
    p->ins_at = arena_end(&h->ins);
    ++h->count;
    ++h->applied;
    h->bytes += te_history_step_cost(p);
    return p;
}

// Appends n bytes (reserved before) to a store, counted in the step's `len`.
static char* grow_store(te_history* h, te_arena* a, int* len, int n) {
    char* at = a->data + a->end;
    a->end += (size_t)n;
    *len += n;
    // The total grows together with the step's length, which keeps it equal to the sum of the step
    // costs.
    h->bytes += (size_t)n;
    return at;
}

char* te_history_grow_rem(te_history* h, te_undo_step* s, int n) { return grow_store(h, &h->rem, &s->removed, n); }
char* te_history_grow_ins(te_history* h, te_undo_step* s, int n) { return grow_store(h, &h->ins, &s->inserted, n); }

void te_history_trim(te_history* h) {
    // A single step costing more than the limit is dropped as well, leaving the history empty.
    while (h->count > 0 && h->bytes > h->limit) {
        const te_undo_step& s = h->steps[h->first];
        h->bytes -= te_history_step_cost(&s);
        h->rem.begin = (size_t)(s.rem_at + s.removed - h->rem.origin);
        h->ins.begin = (size_t)(s.ins_at + s.inserted - h->ins.origin);
        // This must run before base moves: the state in front of the dropped step is the one being
        // lost. With base 5, a save point at 5 goes and one at 6 stays.
        if (h->save_pos >= 0 && h->save_pos <= h->base) h->save_pos = -1;
        ++h->first;
        --h->count;
        ++h->base;
        if (h->applied > 0) {
            // Base has just gone up by one, so this keeps the current position unchanged.
            --h->applied;
        } else {
            // The oldest step is one to redo: without it none of the redo
            // steps can be reached; the history starts afresh at the text.
            te_history_clear(h, true);
            return;
        }
    }
    if (h->count == 0 && h->steps) te_history_clear(h, true);
}

// Only the counter moves; the step and its bytes stay stored for redo, and changing the text is
// left to the caller.
void te_history_step_back(te_history* h) {
    if (h->applied > 0) --h->applied;
}

void te_history_step_forward(te_history* h) {
    if (h->applied < h->count) ++h->applied;
}

void te_history_clear(te_history* h, bool same_state) {
    // Read before the fields are zeroed; it becomes the new base, so the position survives the
    // clearing.
    long long pos = te_history_position(h);
    if (!same_state || h->save_pos != pos) h->save_pos = -1;
    arena_free(&h->rem, arena_end(&h->rem));
    arena_free(&h->ins, arena_end(&h->ins));
    tvkFree(h->steps);
    h->steps = nullptr;
    h->cap = h->first = h->count = h->applied = 0;
    h->base = pos;
    h->bytes = 0;
}

void te_history_set_save_point(te_history* h) {
    h->save_set = true;
    h->save_pos = te_history_position(h);
}

// --- checker -----------------------------------------------------------------------------

static bool fail(char* why, size_t wn, const char* what, long long a = 0) {
    if (why && wn) snprintf(why, wn, "history: %s (%lld)", what, a);
    return false;
}

static bool arena_ok(const te_arena* a) { return a->begin <= a->end && a->end <= a->cap && (a->data || a->cap == 0); }

// The n bytes of a step as they stand in the text: forward, or last byte first.
static bool same_bytes(const char* text, const char* stored, int n, bool reversed) {
    // Backspacing over "abc" removes c, b, a and stores "cba", so text[0] is compared with
    // stored[2].
    for (int i = 0; i < n; ++i)
        if (text[i] != stored[reversed ? n - 1 - i : i]) return false;
    return true;
}

bool te_history_check(const te_history* h, const char* text, int n, char* why, size_t wn) {
    if (why && wn) why[0] = '\0';
    if (!h) return true;
    if (h->first < 0 || h->count < 0 || h->first + h->count > h->cap) return fail(why, wn, "steps out of the array", h->count);
    if (h->applied < 0 || h->applied > h->count) return fail(why, wn, "applied out of range", h->applied);
    if (!arena_ok(&h->rem) || !arena_ok(&h->ins)) return fail(why, wn, "arena bounds");
    if (h->save_pos < -1 || h->save_pos > h->base + h->count) return fail(why, wn, "save point beyond the steps", h->save_pos);
    // Together with the test above, this allows -1 or a position from base to base + count, the
    // latter only once a save point was set.
    if (h->save_pos >= 0 && (!h->save_set || h->save_pos < h->base)) return fail(why, wn, "save point", h->save_pos);
    // Running absolute offsets: each step must start exactly where the one before ended, which
    // rules out gaps and overlaps.
    long long rem = h->rem.origin + (long long)h->rem.begin, ins = h->ins.origin + (long long)h->ins.begin;
    size_t bytes = 0;
    for (int i = 0; i < h->count; ++i) {
        const te_undo_step& s = h->steps[h->first + i];
        if (s.kind < TE_EDIT_TYPE || s.kind > TE_EDIT_BLOCK) return fail(why, wn, "step of no kind", i);
        if (s.at < 0 || s.removed < 0 || s.inserted < 0) return fail(why, wn, "negative step", i);
        if (s.removed == 0 && s.inserted == 0) return fail(why, wn, "empty step", i);
        if (s.rem_at != rem || s.ins_at != ins) return fail(why, wn, "step's bytes not after the previous step's", i);
        if (s.reversed && s.kind != TE_EDIT_BACK) return fail(why, wn, "reversed bytes outside a Backspace run", i);
        rem += s.removed;
        ins += s.inserted;
        bytes += te_history_step_cost(&s);
    }
    if (rem != h->rem.origin + (long long)h->rem.end || ins != h->ins.origin + (long long)h->ins.end)
        return fail(why, wn, "arena end is not the last step's end");
    if (bytes != h->bytes) return fail(why, wn, "byte total", (long long)h->bytes);
    if (h->count > 0 && h->bytes > h->limit) return fail(why, wn, "over the limit", (long long)h->bytes);
    if (!text) return true;
    // Only the steps on either side of the current state can be compared with the text; the others
    // describe earlier or later states of it.
    if (const te_undo_step* top = h->applied ? &h->steps[h->first + h->applied - 1] : nullptr) {
        if ((long long)top->at + top->inserted > n) return fail(why, wn, "top step beyond the text", top->at);
        if (!same_bytes(text + top->at, h->ins.data + (top->ins_at - h->ins.origin), top->inserted, false))
            return fail(why, wn, "top step's inserted bytes are not in the text", top->at);
    }
    if (const te_undo_step* next = h->applied < h->count ? &h->steps[h->first + h->applied] : nullptr) {
        if ((long long)next->at + next->removed > n) return fail(why, wn, "next step beyond the text", next->at);
        if (!same_bytes(text + next->at, h->rem.data + (next->rem_at - h->rem.origin), next->removed, next->reversed))
            return fail(why, wn, "next step's removed bytes are not in the text", next->at);
    }
    return true;
}
