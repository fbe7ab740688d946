// Positions inside a long unwrapped line without measuring it from its start.
//
// A line that is not wrapped is one leaf however long it is, and every
// position inside it (a caret step, a hit, a character count, the part of it
// that a paint shows) used to be found by measuring from the line's first
// byte. A line of at least TE_INDEXED_LINE visible bytes laid out without a
// width limit gets an index instead: its visible bytes cut into chunks of
// about TE_CHUNK_BYTES, each made of whole characters, with a balanced tree of
// summaries over them (bytes, characters and the advance of the pen across
// them), kept up to date by the relayout. A position is then found by one
// descent and the measuring of at most one chunk.
//
// Tabs. A tab advances the pen to the next multiple of the tab stop T (the
// advance of a tab measured on its own), counted from where the measuring
// starts, so a chunk's advance depends on the pen it starts at. A chunk (and
// any run of chunks) is therefore kept as the function it applies to the pen:
// x + pre without a tab, else stop(x + pre) + post, where pre is the advance
// before the first tab, post the advance after it measured from a tab stop
// and stop(x) the next multiple of T above x. These functions compose, and
// measuring a line in one call from its start is their composition, so the
// index answers what measuring from the start answers, exactly.
//
// Invariants (checked by textlayout_index_check):
//  - an index belongs to one leaf of its layout and is used only while the
//    leaf's bytes, characters and width are those it was made for;
//  - its chunks cover the leaf's visible bytes (all but a final line return)
//    in order, each one ends at a character boundary as the font groups the
//    bytes from the line's start, and holds TE_CHUNK_BYTES * 2 bytes at most;
//  - every summary is what measuring its bytes answers, every inner summary
//    the composition of its children's;
//  - the leaf's width is the composition applied to 0 and fits the width limit.
//
// Out of memory: an index that cannot be made or grown is dropped; the line is
// then measured from its start as before, which answers the same. A relayout
// reads the lines' indexes and makes new ones (copies, for the updated ones),
// which it attaches only once the change stands (layout_relayout.cpp): a
// change refused leaves every index as it was, matching its line.
#pragma once

#include "layout_internal.h"

enum {
    TE_CHUNK_BYTES = 2048,                 // the size chunks are cut to
    TE_INDEXED_LINE = 8 * TE_CHUNK_BYTES,  // the visible bytes from which a line is indexed
};

struct te_line_index;

// --- the layout's indexes ---------------------------------------------------------------

// The index of `line`, or null (none, or one made for another key of it).
te_line_index* textlayout_index_of(mTextLayout* self, const mTextLayoutNode* line);
// Drops the index of `line`, if any: before the leaf is removed or laid out anew.
void textlayout_index_drop(mTextLayout* self, const mTextLayoutNode* line);
// Drops every index of the layout (and the table).
void textlayout_index_drop_all(mTextLayout* self);
// Gives `index` (made by textlayout_measure_long_line, or taken from another
// leaf) to `line`, whose key it describes (an index the line has already
// takes its summaries and stays); an index that cannot be kept is freed.
void textlayout_index_attach(mTextLayout* self, mTextLayoutNode* line, te_line_index* index);
// Moves the index of `from` (if any) to `to`, which takes over from's old key.
void textlayout_index_move(mTextLayout* self, const mTextLayoutNode* from, mTextLayoutNode* to);
// Takes the index of `line` (if any) out of the layout: the caller owns it.
te_line_index* textlayout_index_take(mTextLayout* self, const mTextLayoutNode* line);

// --- laying out -------------------------------------------------------------------------

// The old lines around a relayout's change whose chunks a new line may take:
// the one holding the byte before the change and the one holding the first
// byte after the deleted ones (each with its index, if it has one). Their
// bytes other than the changed ones are in the new text still, so a new line
// that starts where the first one starts, or runs on into the second one,
// takes their chunks as they are and measures only the bytes between (a line
// split by a line return, two lines joined, a paste of several lines).
struct te_index_source {
    const te_line_index* index;  // null: none
    int first;                   // the old line's first byte (old byte index)
    bool lr;                     // the old line ends with a line return
};
struct te_splice {
    int begin, del, ins;  // del bytes at begin replaced by ins bytes
    te_index_source head, tail;
};

// textlayout_measure_line for the line that starts at the iterator: a line
// of at least TE_INDEXED_LINE visible bytes (ending within str_len, -1: no
// limit) within a limit of no wrapping is assembled from the splice's
// sources (when given and they hold its bytes) or measured chunk by chunk,
// and its index is handed out through *made (the caller attaches it to the
// leaf that takes the key, or frees it with textlayout_index_free);
// otherwise *made is null and the line is measured as usual.
te_line_key textlayout_measure_long_line(mTextLayout* self, ITextIterator* txtit, HDC hdc, int str_len,
                                         const RECT* rcLimit, int linespace, const te_splice* splice,
                                         te_line_index** made);
void textlayout_index_free(te_line_index* index);

// The relayout's change, the buffer's `del` bytes at `begin` replaced by `ins`
// bytes, for the indexed line `line` that starts at byte `first` (in the old
// and in the new text): when the change lies within the line's visible bytes
// and brings neither a line return nor a zero byte, the chunks it touches are
// measured again, *key is the line's new key and *made its new index (a
// copy: the line's index stays as it is until the caller attaches the new
// one); the iterator is left after the line. False (no index made, the
// iterator where it was) otherwise.
bool textlayout_index_update(mTextLayout* self, mTextLayoutNode* line, int first, ITextIterator* txtit, HDC hdc,
                             const RECT* rcLimit, int begin, int del, int ins, te_line_key* key,
                             te_line_index** made);

// --- positions inside a line (with an index or without) -------------------------------------
//
// `line` starts at byte `first`; `txtit` is any text iterator of the layout's
// buffer (moved freely); hdc the measuring device context.

// The bytes of the line's first `text_count` characters (which may run past
// its end: textlayout_get_text_byte_length from its start).
int textlayout_line_bytes(mTextLayout* self, mTextLayoutNode* line, int first, ITextIterator* txtit, HDC hdc,
                          int text_count);
// The whole characters in the line's first `str_len` bytes, *covered the bytes
// they take (textlayout_get_text_count_by_length from its start).
int textlayout_line_chars(mTextLayout* self, mTextLayoutNode* line, int first, ITextIterator* txtit, HDC hdc,
                          int str_len, int* covered);
// The width of the line's bytes before byte index *target, which receives the
// position reached; *chars (if given) the characters passed
// (textlayout_get_text_width_by_strindex from its start).
int textlayout_line_width(mTextLayout* self, mTextLayoutNode* line, int first, ITextIterator* txtit, HDC hdc,
                          int* target, int* chars);

// A point X (> 0, less than the line's width) inside the line: the position
// before the first character that does not end within X, as bytes and
// characters from the line's start and its x. Answers false without an index.
struct te_line_hit {
    int x, bytes, chars;
};
bool textlayout_index_hit(mTextLayout* self, mTextLayoutNode* line, int first, ITextIterator* txtit, HDC hdc, int X,
                          te_line_hit* hit);

// Drawing: the piece of an indexed line from byte `from` (len visible bytes of
// it), drawn by one call whose pen starts at 0 at `from`, of which only the
// pens in [left, right) are seen. The piece's width (what drawing it whole
// answers), and the parts to draw instead (from, len, and the pen at from):
// at most two, the same pixels as the whole piece in the seen pens. Answers
// false without an index, or when the piece is better drawn whole.
struct te_draw_part {
    int from, len;
    long long x;
};
struct te_draw_plan {
    int width;
    int parts;
    te_draw_part part[2];
};
bool textlayout_index_draw_plan(mTextLayout* self, mTextLayoutNode* line, int first, ITextIterator* txtit, HDC hdc,
                                int from, int len, long long left, long long right, te_draw_plan* plan);

// --- checking ---------------------------------------------------------------------------

// Recomputes every index of the layout from the buffer (chunk boundaries,
// each chunk's measure, the composition, the leaf's key) and checks that its
// leaf is a leaf of the layout. `leaves` are the layout's leaves.
bool textlayout_index_check(mTextLayout* self, const mTextLayoutNode* const* leaves, size_t nleaves, char* why,
                            size_t n);
// How many indexes the layout keeps (tests and benchmarks).
int textlayout_index_count(mTextLayout* self);
