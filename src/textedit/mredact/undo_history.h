// The undo history of one editor: a list of steps, each one change of the
// text (where, the bytes removed, the bytes inserted, and the cursor and the
// selection before and after), of which the first `applied` are in the text
// and the rest can be redone.
//
// Storage: the steps live in one growable array, their bytes in two growable
// byte arenas (removed bytes, inserted bytes), each step's bytes at the end of
// what the steps before it hold. Only the changed bytes are stored. A typed
// character, joined to the step before it, appends to the end of an arena and
// to nothing else: amortized O(1), and no allocation while the arena has room
// (capacities double). Dropping the oldest steps moves the arrays' live start
// forward; the dead prefix is reclaimed when an array has to grow.
//
// Positions: `position` counts the steps applied since the history began
// (absolute: dropping the oldest steps does not change it), and the save point
// is such a position. Byte offsets into an arena are absolute too.
//
// Nothing here knows the editor: the editor records, applies and joins steps
// (editor_undo.cpp); this file keeps them and checks them.
#pragma once

#include <cstddef>
#include <cstdint>

enum te_edit_kind : uint8_t {
    TE_EDIT_NONE = 0,   // not a step: a change the history does not record
    TE_EDIT_TYPE,       // a typed character at the caret (insert mode, or over a selection)
    TE_EDIT_OVERTYPE,   // a typed character over the one under the caret
    TE_EDIT_BACK,       // Backspace: the character before the caret
    TE_EDIT_DELETE,     // Delete: the character after the caret
    TE_EDIT_BLOCK,      // one step each: insertion, paste, cut, a deleted selection
    TE_EDIT_RESET,      // the whole text replaced: the history is emptied
    TE_EDIT_TITLE,      // the title replaced: the history is emptied
};

struct te_undo_step {
    int at;                     // byte index of the change (title included)
    int removed;                // bytes removed there
    int inserted;               // bytes inserted there
    long long rem_at, ins_at;   // absolute offsets of those bytes in the arenas
    int cur_before, sel_before;  // cursor and selection's other end, character indexes
    int cur_after, sel_after;
    uint8_t kind;               // te_edit_kind
    bool reversed;              // the removed bytes are stored last byte first (a Backspace run)
    bool closed;                // no later keystroke joins this step
};

// A growable byte block whose live bytes are [begin, end); the byte at
// absolute offset x lives at data[x - origin].
struct te_arena {
    char* data;
    size_t cap;
    size_t begin, end;  // invariant: begin <= end <= cap
    long long origin;
};

struct te_history {
    te_undo_step* steps;  // live steps: steps[first .. first + count)
    int cap;              // invariant: first + count <= cap
    int first;
    int count;
    int applied;          // invariant: 0 <= applied <= count; the steps in the text
    long long base;       // position of the state before steps[first]
    te_arena rem, ins;    // removed and inserted bytes
    size_t bytes;         // invariant: the sum of te_history_step_cost over the live steps
    size_t limit;         // bytes kept at most; the oldest steps go first
    bool save_set;        // the application has marked a save point
    long long save_pos;   // the save point's position, -1 when no state can reach it
};

// What one step counts against the limit.
size_t te_history_step_cost(const te_undo_step* s);

inline long long te_history_position(const te_history* h) { return h->base + h->applied; }
// The step that undo would revert, and the one that redo would apply; null when none.
te_undo_step* te_history_top(te_history* h);
te_undo_step* te_history_next(te_history* h);
inline char* te_history_rem_bytes(te_history* h, const te_undo_step* s) {
    return h->rem.data + (s->rem_at - h->rem.origin);
}
inline char* te_history_ins_bytes(te_history* h, const te_undo_step* s) {
    return h->ins.data + (s->ins_at - h->ins.origin);
}

// Room for a new step (when `new_step`) and for `removed` and `inserted` more
// bytes past the arenas' ends; false when the memory cannot be had (nothing
// is lost then). The room stays until the next change of the history.
bool te_history_reserve(te_history* h, bool new_step, int removed, int inserted);
// Drops the steps that could be redone. A save point among them can no longer
// be reached.
void te_history_drop_redo(te_history* h);
// A new step after the applied ones (room reserved, no redo steps left), its
// bytes empty at the arenas' ends.
te_undo_step* te_history_push(te_history* h, const te_undo_step& s);
// n more bytes for the top step's removed or inserted bytes, at the end of
// their arena (room reserved): where to write them.
char* te_history_grow_rem(te_history* h, te_undo_step* s, int n);
char* te_history_grow_ins(te_history* h, te_undo_step* s, int n);
// Drops the oldest steps while the history holds more than its limit; a save
// point before them can no longer be reached.
void te_history_trim(te_history* h);
// Undo and redo move `applied` by one step.
void te_history_step_back(te_history* h);
void te_history_step_forward(te_history* h);
// Empties the history and frees its storage. With `same_state` the text is
// still the one of the current position, so a save point there stays
// reachable; otherwise no state reaches it any more.
void te_history_clear(te_history* h, bool same_state);
// Marks the current state as saved.
void te_history_set_save_point(te_history* h);
// True when a save point is set and the current state is not it.
inline bool te_history_off_save_point(const te_history* h) {
    return h->save_set && h->save_pos != te_history_position(h);
}

// Checks the history from scratch: the counts and bounds, each step's bytes
// lying in the live part of their arena right after the step before, the
// byte total, the save point. With `text` (n bytes: the content the applied
// steps produced), the top step's inserted bytes and the next step's removed
// bytes must stand in it where the steps say. False with the first fault in
// `why` (wn bytes).
bool te_history_check(const te_history* h, const char* text, int n, char* why, size_t wn);
