// Word and document keys, the kept column and the caret's end: behaviours an
// application turns on with TEM_SETEXTENSIONS.
//
// TEX_WORDKEYS:
//  - Ctrl+Left and Ctrl+Right move to the previous or next stop (te_words.h:
//    a word's start, a line's end, an end of the text); with Shift they move
//    the selection's other end, as Left and Right do, from that end;
//  - Ctrl+Backspace and Ctrl+Delete remove from the cursor to the previous or
//    next stop, one step of the undo history; with a selection they remove it
//    as Backspace and Delete do; never into the title;
//  - Ctrl+Home and Ctrl+End go to the start of the text (after the title) and
//    to its end, Shift extending;
//  - Up, Down, Page Up and Page Down keep the x they started from across
//    shorter lines, until anything else moves the cursor or changes the text.
// TEX_CARETATEND: the caret stands at the selection's moving end, where the
// view already follows (editor_caret.cpp, and the caret-position messages).
// TEX_CLUSTERS: the steps of Left, Right, Backspace, Delete and overwriting
// go from one grapheme-cluster boundary to the next (texteditor_cluster_stop;
// the layout hit-tests and breaks lines by cluster itself).
//
// Stops and cluster boundaries are found in bytes and taken as characters of
// the layout, so one that falls inside a character of the font's charset
// (ICU and the font may read a malformed sequence differently) comes to the
// start of that character.
#include "editor_internal.h"
#include "te_words.h"

namespace {

bool word_keys_on(const mRedactor* self) { return (self->extensions & TEX_WORDKEYS) != 0; }

te_charset charset_of(mRedactor* self) {
    PLOGFONT font = GetWindowFont(hwnd_of(self));
    return te_charset_of(font ? font->charset : nullptr);
}

int char_of(mRedactor* self, int byte) { return TE_LCALL(self, textLen2Count, byte, 0, nullptr, nullptr, nullptr); }
int byte_of(mRedactor* self, int text_index) { return TE_LCALL(self, textCount2Len, text_index, 0, nullptr); }

// Byte `stop` (found after or before the character at `text_index`) as a
// character index at least one character away from it; -1 for a stop of -1.
int stop_index(mRedactor* self, int stop, int text_index, bool forward) {
    if (stop < 0) return -1;
    int t = char_of(self, stop);
    if (t < 0) return -1;
    if (forward && t <= text_index) t = text_index + 1;
    if (!forward && t >= text_index) t = text_index - 1;
    return t;
}

// The stop after or before the character at `text_index` (byte `at`), as a
// character index at least one character away from it (within the text);
// -1 when no boundaries can be had.
int word_stop(mRedactor* self, int at, int text_index, bool forward) {
    if (!self->words) self->words = te_words_new();
    const mTextBuffer* b = self->textBuffer;
    return stop_index(self, te_words_stop(self->words, charset_of(self), b->buffer, b->char_len, at, forward),
                      text_index, forward);
}

bool read_only(const mRedactor* self) { return (GetWindowStyle(hwnd_of(self)) & TES_READONLY) != 0; }

void move_by_word(mRedactor* self, bool forward, BOOL shift) {
    int from = TE_LCALL(self, getCursor, nullptr, nullptr, nullptr, shift);
    const mTextLayout* l = self->textLayout;
    int to = word_stop(self, shift ? l->sel_begin : l->cursor, from, forward);
    if (to >= 0) _te_set_cursor(self, to, shift);
}

// Removes from the cursor to the stop before or after it, one step.
void delete_word(mRedactor* self, bool forward) {
    if (read_only(self)) {
        Ping();
        return;
    }
    const mTextLayout* l = self->textLayout;
    if (l->cursor != l->sel_begin) {
        _remove_chars(self, forward ? FALSE : TRUE);
        return;
    }
    int to = word_stop(self, l->cursor, l->text_cursor, forward);
    if (to < 0) return;
    int at = l->cursor, stop = byte_of(self, to);
    if (stop < 0) return;
    if (self->title_idx > 0 && stop < self->title_idx) stop = self->title_idx;
    if (self->title_idx > 0 && at < self->title_idx) return;
    int begin = forward ? at : stop, end = forward ? stop : at;
    if (end <= begin) return;
    if (texteditor_replace(self, TE_EDIT_BLOCK, begin, end - begin, nullptr, 0) >= 0)
        texteditor_notify(self, TEN_CHANGE);
}

void document_end(mRedactor* self, bool end, BOOL shift) {
    _te_set_cursor(self, end ? textlayout_get_text_count(self->textLayout) : 0, shift);
}

}  // namespace

bool texteditor_word_key(mRedactor* self, int scancode, DWORD keyFlags) {
    if (!te_editor_ready(self) || !word_keys_on(self) || !(keyFlags & KS_CTRL)) return false;
    BOOL shift = (keyFlags & KS_SHIFT) ? TRUE : FALSE;
    switch (scancode) {
        case SCANCODE_LEFT:
        case SCANCODE_RIGHT:
            move_by_word(self, scancode == SCANCODE_RIGHT, shift);
            return true;
        case SCANCODE_BACKSPACE:
        case SCANCODE_DELETE:
            delete_word(self, scancode == SCANCODE_DELETE);
            return true;
        case SCANCODE_HOME:
        case SCANCODE_END:
            document_end(self, scancode == SCANCODE_END, shift);
            return true;
        default:
            return false;
    }
}

// --- the kept column ---------------------------------------------------------------------

int texteditor_column_x(mRedactor* self, int x) {
    if (!te_editor_ready(self) || !word_keys_on(self)) return x;
    auto& c = self->column;
    const mTextLayout* l = self->textLayout;
    if (c.set && c.cursor == l->cursor && c.sel == l->sel_begin && c.serial == self->lastChange.serial) return c.x;
    c.set = TRUE;
    c.x = x;
    c.cursor = c.sel = -1;  // held once the move is made
    return x;
}

void texteditor_column_keep(mRedactor* self) {
    if (!te_editor_ready(self) || !word_keys_on(self) || !self->column.set) return;
    auto& c = self->column;
    c.cursor = self->textLayout->cursor;
    c.sel = self->textLayout->sel_begin;
    c.serial = self->lastChange.serial;
}

void texteditor_word_around(mRedactor* self, int text_index, int* begin, int* end) {
    *begin = *end = text_index;
    if (!te_editor_ready(self)) return;
    if (!self->words) self->words = te_words_new();
    int at = byte_of(self, text_index);
    if (at < 0) return;
    const mTextBuffer* b = self->textBuffer;
    int bb = at, be = at;
    te_words_segment(self->words, charset_of(self), b->buffer, b->char_len, at, &bb, &be);
    int tb = char_of(self, bb), te = char_of(self, be);
    if (tb < 0 || te < tb) return;
    *begin = tb;
    *end = te;
}

void texteditor_words_release(mRedactor* self) {
    if (!self || !self->words) return;
    te_words_free(self->words);
    self->words = nullptr;
}

// --- grapheme clusters -------------------------------------------------------------------

int texteditor_cluster_stop(mRedactor* self, int at, int text_index, bool forward) {
    if (!te_editor_ready(self) || !(self->extensions & TEX_CLUSTERS)) return -1;
    const mTextBuffer* b = self->textBuffer;
    int count = textlayout_get_text_count(self->textLayout);
    if (at < 0 || at > b->char_len || text_index < 0 || text_index > count) return -1;
    if (forward ? text_index >= count : text_index <= 0) return -1;
    int stop = te_clusters_edge(textlayout_clusters(self->textLayout), charset_of(self), b->buffer, b->char_len, at,
                                forward ? TE_EDGE_AFTER : TE_EDGE_BEFORE);
    int t = stop_index(self, stop, text_index, forward);
    return t < 0 ? -1 : t > count ? count : t;
}
