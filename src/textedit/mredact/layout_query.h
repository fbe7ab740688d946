// What the editor may ask of the layout's line tree: the lines and the
// paragraphs by number, the line holding a byte, where a visible run ends,
// how many lines there are, the totals, the selection marking the page move
// needs, and the checkers. Everything else of the layout (its descents, its
// measuring, the zero-byte count of its nodes) stays behind this face.
//
// Every lookup descends the tree by its counts, never walking the leaves from
// the first one: O(log lines), plus the bytes read where a run is scanned.
// A line ends with a line return exactly when its para_count is 1, and a zero
// byte is a one-byte line of its own (the layout's checker holds both against
// the buffer).
#pragma once

#include <cstddef>
#include <cstdint>

#include "mredact.h"
#include "te_int.h"

// Which of two lines a descent takes where they meet: a count that is the
// end of one line and the start of the next (the end of a wrapped line by
// bytes or characters, the bottom of a line by y).
enum te_bias {
    TE_BIAS_RIGHT,  // the line that starts there
    // The line that ends there: where a position placed at the end of a
    // wrapped line stays (see the cursor's invariant in mredact.h).
    TE_BIAS_LEFT,
};

// A visual line found by a descent, with the sums of the lines before it.
struct te_line_ref {
    mTextLayoutNode* line;  // null when no line qualifies; the sums are then the totals
    long long lines;        // lines before it
    long long paras;        // line returns before it
    long long str_start;    // bytes before it
    long long text_start;   // characters before it
    long long y;            // content y of its top
    long long zeros;        // lines before it that may be a zero byte's
};

// Visual line `n`, counted from 0.
te_line_ref textlayout_line(mTextLayout* self, long long n);
// The line that holds byte `b`; with TE_BIAS_LEFT, the line that ends at `b`.
te_line_ref textlayout_line_at(mTextLayout* self, long long b, te_bias bias = TE_BIAS_RIGHT);
// The line that closes paragraph `p`: the (p+1)-th line ending with a line return.
te_line_ref textlayout_para_close(mTextLayout* self, long long p);

// Paragraph `p` (>= 0) as the tree has it: where it starts and the line that
// closes it, found by two descents that share their way down.
struct te_para_ref {
    long long str_start, text_start;  // its first byte and character (the totals past the last paragraph)
    long long zeros;                  // lines before it that may be a zero byte's
    te_line_ref close;                // the line ending with its line return; null for the last paragraph
    long long str_end, text_end;      // the end of the close line, or the totals
    long long zeros_end;              // lines before str_end that may be a zero byte's
};
te_para_ref textlayout_para(mTextLayout* self, long long p);
// The paragraph that holds byte `b`.
te_para_ref textlayout_para_at(mTextLayout* self, long long b);

// The end of the visible run from byte `from` of paragraph `para` (at or
// after its start): the paragraph's line return, its first zero byte at or
// after `from`, or `limit`, whichever comes first. A text iterator that
// cannot be made answers `from`.
long long textlayout_visible_end(mTextLayout* self, const te_para_ref& para, long long from, long long limit);

// The visual lines from the one holding byte `b` (a `b` past the last byte:
// from the first line after the text) to the end. The null-key lines after
// the text count while they have a height (the empty last line after a final
// line return); the rest of them are the tree's and no line of the text.
long long textlayout_lines_from(mTextLayout* self, long long b);

// The lines match the text: no relayout of the whole text is left pending.
inline bool textlayout_current(const mTextLayout* self) { return self && !self->relayout_pending; }

int textlayout_get_str_count(mTextLayout* self);
int textlayout_get_text_count(mTextLayout* self);
// The line returns of the text: paragraphs less one.
long long textlayout_para_count(mTextLayout* self);
int64_t textlayout_get_total_height(mTextLayout* self);

// Marks the selection's area dirty from the stored ends; puts the selection's
// other end on the cursor (no selection).
void textlayout_updateselection(mTextLayout* self);
void textlayout_resetsel(mTextLayout* self);

// --- checking -------------------------------------------------------------------------

// Recomputes the layout's invariants from scratch, never through the
// incremental paths: the tree's shape and counts (marbor_validate), every inner
// node's key against its children (sums of bytes, characters, heights and
// paragraph ends, the widest width), and the leaves against the buffer's
// content: they cover it in order, a line return only ends a line, paragraph
// ends are where the line returns are, null-key leaves only follow the last
// text line, the empty last line after a final line return has the default
// line height and every other null-key leaf is 0 by 0. Answers true when all
// holds; otherwise false with the first fault described in `why`.
bool textlayout_check(mTextLayout* self, char* why, size_t n);
// The tree part of textlayout_check alone (shape, counts and inner keys), for
// layouts without a buffer.
bool textlayout_check_keys(mTextLayout* self, char* why, size_t n);
// Recomputes the cursor and the selection begin from their byte indexes on
// the current lines and holds the stored fields against them (the invariant
// on mTextLayout's position fields in mredact.h). Answers true when it holds;
// otherwise false with the first fault described in `why`.
bool textlayout_check_cursor(mTextLayout* self, char* why, size_t n);
