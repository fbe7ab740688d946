// The extensions' switch, undo and redo, the save point and the record of the
// last change.
//
// Every change of the text that the editor makes passes through
// texteditor_replace, which hands it to the buffer's replace and, around it,
// keeps the record of the last change (always) and, with TEX_UNDO, records
// the change as a step of the history (undo_history.h) or joins it to the
// step before:
//  - typing at the caret joins while the caret stays where the last character
//    left it; a typed line return, and a space after a non-space (the end of
//    a word), close the step after them;
//  - a run of Backspace, or of Delete, joins the same way;
//  - typing in overwrite mode joins with typing in overwrite mode only;
//  - insertion, paste, cut and a deleted selection are one step each;
//  - the whole text replaced, or the title, empties the history;
//  - no step joins a step that was undone or redone, nor one whose end is the
//    save point (the saved state must stay reachable).
// When the memory for a step cannot be had, the change still happens and the
// history is emptied: nothing older could be undone correctly past it.
//
// Undo and redo apply a step's bytes through the same replace, restore the
// cursor and the selection and notify as an edit does; they refuse (the
// alert) on a read-only control and when the text would exceed the limit
// (TEN_MAXTEXT), and change nothing when the buffer cannot grow.
#include <climits>
#include <cstdio>
#include <cstring>

#include "editor_internal.h"
#include "undo_history.h"

// A default that keeps the steps of a long session of typing and a few large
// pastes.
constexpr size_t kDefaultUndoLimit = 8u << 20;

static bool undo_on(const mRedactor* self) { return self && (self->extensions & TEX_UNDO) && self->history; }
static int title_bytes(const mRedactor* self) { return self->title_idx > 0 ? self->title_idx : 0; }
static int title_chars(const mRedactor* self) {
    return self->title_idx > 0 && self->title_text_idx > 0 ? self->title_text_idx : 0;
}

void texteditor_extensions_init(mRedactor* self) { self->undoLimit = kDefaultUndoLimit; }

static void free_history(mRedactor* self) {
    if (!self->history) return;
    te_history_clear(self->history, false);
    tvkFree(self->history);
    self->history = nullptr;
}

void texteditor_extensions_free(mRedactor* self) {
    free_history(self);
    texteditor_mouse_timer(self, -1);
    texteditor_words_release(self);
}

// --- the switch ------------------------------------------------------------------------

// The bits that change where lines break: the layout keeps its copy of the
// set, and a wrapping view lays its text out again when one of them changes.
static constexpr DWORD kLayoutBits = TEX_WORDWRAP;

static void follow_layout_bits(mRedactor* self, DWORD old, DWORD want) {
    if (!self->textLayout) return;
    self->textLayout->extensions = want;
    if (!((old ^ want) & kLayoutBits) || !(GetWindowStyle(hwnd_of(self)) & TES_AUTOWRAP)) return;
    _update_content_view(self, TRUE);
    InvalidateRect(hwnd_of(self), nullptr, TRUE);
}

// Turns the bits of `mask` to `values`; a bit whose state cannot be had (no
// memory for the history) stays off. Returns the previous set.
static DWORD set_extensions(mRedactor* self, DWORD mask, DWORD values) {
    DWORD old = self->extensions;
    if (self->changeDepth > 0) return old;  // a step is being recorded
    DWORD want = ((old & ~mask) | (values & mask)) & TEX_ALL;
    if ((want & TEX_UNDO) && !self->history) {
        self->history = static_cast<te_history*>(tvkCalloc(1, sizeof(te_history)));
        if (self->history) {
            self->history->limit = self->undoLimit;
            self->history->save_pos = -1;
        } else {
            want &= ~TEX_UNDO;
        }
    }
    if (!(want & TEX_UNDO)) free_history(self);
    if (!(want & (TEX_WORDKEYS | TEX_MOUSE))) texteditor_words_release(self);
    self->extensions = want;
    follow_layout_bits(self, old, want);
    return old;
}

// --- the content-changed state ------------------------------------------------------------

// With a save point, VOR_TEF_CONTCHANGED says whether the text differs from it.
static void follow_save_point(mRedactor* self) {
    if (!undo_on(self) || !self->history->save_set) return;
    if (te_history_off_save_point(self->history))
        self->flags |= VOR_TEF_CONTCHANGED;
    else
        self->flags &= ~VOR_TEF_CONTCHANGED;
}

// --- the last change ------------------------------------------------------------------------

static void note_change(mRedactor* self, int at, int removed, int inserted, int chars_before) {
    auto& c = self->lastChange;
    ++c.serial;
    c.start = at - title_bytes(self);
    if (c.start < 0) c.start = 0;
    c.removed = removed;
    c.inserted = inserted;
    c.char_delta = chars_before - textlayout_get_text_count(self->textLayout);
}

// The character index of byte `at` in the layout.
static int char_at(mRedactor* self, int at) { return TE_LCALL(self, textLen2Count, at, 0, nullptr, nullptr, nullptr); }

static unsigned get_last_change(mRedactor* self, TECHANGEINFO* out) {
    const auto& c = self->lastChange;
    if (!out) return c.serial;
    *out = TECHANGEINFO{};
    out->serial = c.serial;
    if (c.serial == 0 || !te_editor_ready(self)) return c.serial;
    out->start = c.start;
    out->removed = c.removed;
    out->inserted = c.inserted;
    int at = title_bytes(self) + c.start;
    int first = char_at(self, at);
    int inserted = char_at(self, at + c.inserted) - first;
    out->start_char = first - title_chars(self) > 0 ? first - title_chars(self) : 0;
    out->inserted_chars = inserted > 0 ? inserted : 0;
    int removed = out->inserted_chars + c.char_delta;
    out->removed_chars = removed > 0 ? removed : 0;
    return c.serial;
}

// --- recording ------------------------------------------------------------------------------

static bool is_space(char c) { return c == ' ' || c == '\t'; }

// The open step that a change of `kind` at `at` (removing `count` bytes,
// inserting `ins`) continues, or null.
static te_undo_step* joinable(mRedactor* self, int kind, int at, int count, int ins) {
    te_history* h = self->history;
    te_undo_step* s = te_history_top(h);
    if (!s || s->closed || s->kind != kind || h->applied != h->count) return nullptr;
    if (h->save_set && h->save_pos == te_history_position(h)) return nullptr;
    const mTextLayout* l = self->textLayout;
    if (l->text_cursor != s->cur_after || l->text_sel_begin != s->sel_after || l->cursor != l->sel_begin)
        return nullptr;
    switch (kind) {
        case TE_EDIT_TYPE: return count == 0 && at == s->at + s->inserted ? s : nullptr;
        case TE_EDIT_OVERTYPE: return at == s->at + s->inserted ? s : nullptr;
        case TE_EDIT_DELETE: return ins == 0 && at == s->at ? s : nullptr;
        case TE_EDIT_BACK: return ins == 0 && at + count == s->at ? s : nullptr;
        default: return nullptr;
    }
}

// What a change about to be made has put aside for its step.
struct te_pending {
    te_undo_step* join;  // the step it continues, or null for a new one
    char* removed;       // its removed bytes, copied past the arena's end
    bool reserved;       // the room for the step could be had
};

static te_pending prepare_step(mRedactor* self, int kind, int at, int count, int ins) {
    te_pending p{};
    te_history* h = self->history;
    p.join = joinable(self, kind, at, count, ins);
    p.reserved = te_history_reserve(h, p.join == nullptr, count, ins);
    if (!p.reserved) return p;
    p.removed = h->rem.data + h->rem.end;
    if (count == 0) return p;
    const char* text = self->textBuffer->buffer + at;
    if (kind == TE_EDIT_BACK)
        for (int i = 0; i < count; ++i) p.removed[i] = text[count - 1 - i];
    else
        memcpy(p.removed, text, (size_t)count);
    return p;
}

static void commit_step(mRedactor* self, const te_pending& p, int kind, int at, int count, int ins, int cur0,
                        int sel0) {
    te_history* h = self->history;
    te_undo_step* s = p.join;
    if (!s) {
        te_history_drop_redo(h);
        te_undo_step fresh{};
        fresh.at = at;
        fresh.cur_before = cur0;
        fresh.sel_before = sel0;
        fresh.kind = (uint8_t)kind;
        fresh.reversed = kind == TE_EDIT_BACK;
        s = te_history_push(h, fresh);
    }
    bool had_inserted = s->inserted > 0;
    char last = had_inserted ? te_history_ins_bytes(h, s)[s->inserted - 1] : '\0';
    // Dropping the redo steps may have moved the arena's end below the
    // bytes put aside.
    char* rem = te_history_grow_rem(h, s, count);
    if (count > 0 && rem != p.removed) memmove(rem, p.removed, (size_t)count);
    if (ins > 0) memcpy(te_history_grow_ins(h, s, ins), self->textBuffer->buffer + at, (size_t)ins);
    if (kind == TE_EDIT_BACK) s->at = at;
    const mTextLayout* l = self->textLayout;
    s->cur_after = l->text_cursor;
    s->sel_after = l->text_sel_begin;
    if (kind == TE_EDIT_BLOCK) s->closed = true;
    if ((kind == TE_EDIT_TYPE || kind == TE_EDIT_OVERTYPE) && ins > 0) {
        char c = self->textBuffer->buffer[at + ins - 1];
        if (c == '\n' || (is_space(c) && had_inserted && !is_space(last))) s->closed = true;
    }
    te_history_trim(h);
}

int texteditor_replace(mRedactor* self, int kind, int at, int count, const char* str, int len) {
    int total = te_buffer_count(self);
    if (at < 0 || at > total) at = total;
    if (count < 0) count = 0;
    if (count > total - at) count = total - at;
    // Nothing is inserted through a count of 0 or less: the buffer would read
    // it as "up to the zero byte".
    if (len <= 0) str = nullptr;
    int ins = str ? len : 0;

    bool outer = self->changeDepth == 0;
    if (outer) self->changeNested = FALSE;
    else self->changeNested = TRUE;
    bool steps = outer && undo_on(self) && kind >= TE_EDIT_TYPE && kind <= TE_EDIT_BLOCK && ins >= 0 &&
                 (count > 0 || ins > 0);
    const mTextLayout* l = self->textLayout;
    int cur0 = l->text_cursor, sel0 = l->text_sel_begin;
    int chars0 = textlayout_get_text_count(self->textLayout);
    te_pending p{};
    if (steps) p = prepare_step(self, kind, at, count, ins);

    ++self->changeDepth;
    int result = TE_BCALL(self, replace, at, count, str, len);
    --self->changeDepth;

    // The buffer refuses a change it cannot make (its growth, or the layout's
    // taking it) and changes nothing.
    bool refused = ins > 0 ? result <= 0 : count > 0 && te_buffer_count(self) == total;
    if (refused) return -1;
    const int inserted = ins > 0 ? result : 0;
    bool changed = count > 0 || ins > 0;
    if (changed && kind != TE_EDIT_TITLE) note_change(self, at, count, ins, chars0);
    if (!undo_on(self) || !outer) return inserted;
    te_history* h = self->history;
    if (self->changeNested) {
        // The buffer's observers changed the text again while it changed:
        // the step would not describe the text.
        te_history_clear(h, false);
    } else if (kind == TE_EDIT_RESET || kind == TE_EDIT_TITLE) {
        te_history_clear(h, kind == TE_EDIT_TITLE || !changed);
    } else if (steps) {
        if (p.reserved)
            commit_step(self, p, kind, at, count, ins, cur0, sel0);
        else
            te_history_clear(h, false);
    }
    if (changed) follow_save_point(self);
    return inserted;
}

// --- undo and redo --------------------------------------------------------------------------

// Sets the cursor and the selection's other end (character indexes), kept
// out of the title.
static void place_selection(mRedactor* self, int cur, int sel) {
    int t = title_chars(self);
    TE_LCALL(self, setCursor, cur > t ? cur : t, FALSE);
    TE_LCALL(self, setCursor, sel > t ? sel : t, TRUE);
}

// The characters that `n` bytes at p count in the editable text.
static int chars_of(mRedactor* self, int at, const char* p, int n) {
    return n > 0 ? texteditor_get_text_count(self, at, FALSE, p, n) : 0;
}

static bool fits_limit(mRedactor* self, const te_undo_step* s, const char* put, int putn, int take) {
    if (self->hardLimit == -1) return true;
    long long now = (long long)textlayout_get_text_count(self->textLayout) - title_chars(self);
    long long after = now - chars_of(self, s->at, self->textBuffer->buffer + s->at, take) +
                      chars_of(self, s->at, put, putn);
    return after <= self->hardLimit || after <= now;
}

BOOL texteditor_undo(mRedactor* self, bool redo) {
    if (!undo_on(self) || !te_editor_ready(self) || self->changeDepth > 0) return FALSE;
    te_history* h = self->history;
    te_undo_step* s = redo ? te_history_next(h) : te_history_top(h);
    if (!s) return FALSE;
    if (GetWindowStyle(self->base.hwnd) & TES_READONLY) {
        Ping();
        return FALSE;
    }
    if (s->reversed) {
        char* b = te_history_rem_bytes(h, s);
        for (int i = 0, j = s->removed - 1; i < j; ++i, --j) {
            char c = b[i];
            b[i] = b[j];
            b[j] = c;
        }
        s->reversed = false;
    }
    s->closed = true;
    const char* put = redo ? te_history_ins_bytes(h, s) : te_history_rem_bytes(h, s);
    int putn = redo ? s->inserted : s->removed;
    int take = redo ? s->removed : s->inserted;
    if (s->at < 0 || (long long)s->at + take > te_buffer_count(self)) return FALSE;
    if (!fits_limit(self, s, put, putn, take)) {
        Ping();
        texteditor_notify(self, TEN_MAXTEXT);
        return FALSE;
    }
    const mTextLayout* l = self->textLayout;
    int cur0 = l->text_cursor, sel0 = l->text_sel_begin;
    int chars0 = textlayout_get_text_count(self->textLayout);
    int total = te_buffer_count(self);
    self->changeNested = FALSE;
    ++self->changeDepth;
    int result = TE_BCALL(self, replace, s->at, take, putn > 0 ? put : nullptr, putn);
    --self->changeDepth;
    // Refused for want of memory: the text is as it was, and so is the history.
    if (putn > 0 ? result <= 0 : take > 0 && te_buffer_count(self) == total) return FALSE;
    note_change(self, s->at, take, putn, chars0);
    if (self->changeNested) {
        // Changed again while it changed: the steps no longer describe the text.
        te_history_clear(h, false);
        texteditor_notify(self, TEN_CHANGE);
        return TRUE;
    }
    int cur = redo ? s->cur_after : s->cur_before, sel = redo ? s->sel_after : s->sel_before;
    if (redo)
        te_history_step_forward(h);
    else
        te_history_step_back(h);
    place_selection(self, cur, sel);
    if (h->save_set)
        follow_save_point(self);
    else
        _set_cont_changed(self, TRUE);
    bool selection_changed = (cur0 != sel0 || l->text_cursor != l->text_sel_begin) &&
                             (cur0 != l->text_cursor || sel0 != l->text_sel_begin);
    texteditor_notify(self, TEN_CHANGE);
    if (selection_changed) texteditor_notify(self, TEN_SELCHANGED);
    return TRUE;
}

bool texteditor_undo_key(mRedactor* self, int scancode, DWORD keyFlags) {
    if (!undo_on(self) || !(keyFlags & KS_CTRL)) return false;
    if (scancode == SCANCODE_Z) {
        texteditor_undo(self, (keyFlags & KS_SHIFT) != 0);
        return true;
    }
    if (scancode == SCANCODE_Y) {
        texteditor_undo(self, true);
        return true;
    }
    return false;
}

// --- messages ---------------------------------------------------------------------------------

bool texteditor_extension_message(mRedactor* self, int message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    te_history* h = undo_on(self) ? self->history : nullptr;
    switch (message) {
        case TEM_SETEXTENSIONS:
            *result = set_extensions(self, (DWORD)wParam, (DWORD)lParam);
            return true;
        case TEM_GETEXTENSIONS:
            *result = self->extensions;
            return true;
        case TEM_UNDO:
        case TEM_REDO:
            *result = texteditor_undo(self, message == TEM_REDO);
            return true;
        case TEM_CANUNDO:
            *result = te_history_top(h) != nullptr;
            return true;
        case TEM_CANREDO:
            *result = te_history_next(h) != nullptr;
            return true;
        case TEM_EMPTYUNDOBUFFER:
            if (h && self->changeDepth == 0) te_history_clear(h, true);
            *result = h != nullptr;
            return true;
        case TEM_SETUNDOLIMIT: {
            *result = (LRESULT)self->undoLimit;
            if ((LPARAM)wParam < 0 || self->changeDepth > 0) return true;
            self->undoLimit = (size_t)wParam;
            if (h) {
                h->limit = self->undoLimit;
                te_history_trim(h);
            }
            return true;
        }
        case TEM_SETSAVEPOINT:
            if (h) {
                te_history_set_save_point(h);
                follow_save_point(self);
            }
            *result = h != nullptr;
            return true;
        case TEM_GETCONTCHANGED:
            *result = (self->flags & VOR_TEF_CONTCHANGED) ? TRUE : FALSE;
            return true;
        case TEM_GETLASTCHANGE:
            *result = get_last_change(self, reinterpret_cast<TECHANGEINFO*>(lParam));
            return true;
        default:
            return texteditor_convert_message(self, message, wParam, lParam, result);
    }
}

// --- checking ----------------------------------------------------------------------------------

static bool check_fail(char* why, size_t n, const char* what) {
    if (why && n) snprintf(why, n, "%s", what);
    return false;
}

bool texteditor_check_history(mRedactor* self, char* why, size_t n) {
    if (self->extensions & ~TEX_ALL) return check_fail(why, n, "extension bits this build does not have");
    if (self->textLayout && (self->textLayout->extensions & kLayoutBits) != (self->extensions & kLayoutBits))
        return check_fail(why, n, "the layout's extension bits are not the editor's");
    bool on = (self->extensions & TEX_UNDO) != 0;
    if (on != (self->history != nullptr)) return check_fail(why, n, "TEX_UNDO and the history disagree");
    if (!on) return true;
    if (self->history->limit != self->undoLimit) return check_fail(why, n, "the history's limit is not the editor's");
    if (self->changeDepth != 0) return check_fail(why, n, "a change left in progress");
    const mTextBuffer* b = self->textBuffer;
    return te_history_check(self->history, b ? b->buffer : nullptr, b ? b->char_len : 0, why, n);
}
