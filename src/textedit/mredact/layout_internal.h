// Routines shared by the layout's translation units: the layout operations
// (one per ITextLayout slot), the search and walk routines over the line tree,
// the measuring routines, the dirty area and the selection marking.
//
// layout.cpp           class table, construct/destroy, newNode/newLeaf,
//                      onTextChanged, reset
// layout_context.cpp   the wrappers of every call to the context and the buffer
// layout_search.cpp    totals, first/last leaf, searches by byte, character, y
// layout_measure.cpp   measuring routines, calc_line, calc_node and its halves
// layout_relayout.cpp  textlayout_relayout
// layout_cursor.cpp    hit test, positions, cursor and selection
// layout_draw.cpp      draw, bound size, line height, line enumeration
// layout_convert.cpp   byte/character/line/paragraph conversions
// layout_seek.cpp      the descent by one of the tree's counts
// layout_query.cpp     what the editor asks of the tree (layout_query.h)
// layout_lineindex.cpp positions inside long unwrapped lines (layout_lineindex.h)
#pragma once

#include <climits>

#include "layout_query.h"
#include "mredact.h"
#include "../te_check.h"
#include "te_int.h"


// --- layout operations (the ITextLayout slots) ------------------------------------

BOOL mTextLayout_onTextChanged(mTextLayout* self, int begin, int delCount, int insertCount);
int mTextLayout_getCharIndex(mTextLayout* self, int* px, int* py, int* plineHeight, int* pstr_index);
int mTextLayout_getCharPos(mTextLayout* self, int index, int* px, int* py, int* plineHeight, BOOL bAsText);
BOOL mTextLayout_getTextBoundSize(mTextLayout* self, int* cx, int* cy);
BOOL mTextLayout_setCursor(mTextLayout* self, int text_index, BOOL isSel);
int mTextLayout_setCursorPos(mTextLayout* self, int x, int y, BOOL isSel);
int mTextLayout_getCursor(mTextLayout* self, int* px, int* py, int* pcursorHeight, BOOL isSel);
void mTextLayout_draw(mTextLayout* self, HDC hdc, int x, int y, int width, int height);
int mTextLayout_getLineHeight(mTextLayout* self, int textindex);
void mTextLayout_reset(mTextLayout* self);
int mTextLayout_textCount2Len(mTextLayout* self, int text_index, int text_count, int* plen);
int mTextLayout_textLen2Count(mTextLayout* self, int str_index, int str_len, int* ptext_count, int* poutstr_index,
                              int* poutstr_count);
void mTextLayout_foreachLine(mTextLayout* self, int x, int y, int maxWidth, int maxHeight, CB_LINE_PROC proc,
                             mObject* proc_owern, void* user_param);
void mTextLayout_travelNode(mTextLayout* self, CB_NODE_PROC proc, mObject* proc_owern, void* user_param);
PLOGFONT mTextLayout_getReleatedFont(mTextLayout* self, int idx, BOOL isText);
int mTextLayout_getParaByIndex(mTextLayout* self, int index, int* pcol, BOOL bText);
int mTextLayout_getLineByIndex(mTextLayout* self, int index, int* pcol, BOOL bText);
int mTextLayout_getIndexByPara(mTextLayout* self, int paraNo, int col, BOOL* outOfRange, BOOL bText);
int mTextLayout_getIndexByLine(mTextLayout* self, int lineIdx, int col, BOOL* outOfRange, BOOL bText);

// --- the context and the buffer, as the layout reaches them -------------------------

int textlayout_metrics(mTextLayout* self, int type);  // 0 without a context
HDC textlayout_get_dc(mTextLayout* self);
void textlayout_release_dc(mTextLayout* self, HDC hdc);
void textlayout_update_caret(mTextLayout* self);
void textlayout_update(mTextLayout* self, BOOL immediately);
int textlayout_buffer_count(mTextLayout* self);               // 0 without a buffer
ITextIterator* textlayout_iterator_at(mTextLayout* self, int index);  // null without a buffer

// --- the line tree --------------------------------------------------------------------

inline mTextLayoutNode* te_node(mCommArborNode* n) { return te_cast<mTextLayoutNode>(n); }

// An inner node's record (its level is above 0: newNode made it).
inline mTextLayoutInnerNode* textlayout_inner(mTextLayoutNode* n) { return reinterpret_cast<mTextLayoutInnerNode*>(n); }
inline const mTextLayoutInnerNode* textlayout_inner(const mTextLayoutNode* n) {
    return reinterpret_cast<const mTextLayoutInnerNode*>(n);
}
// The height of a line, or the sum of the heights below an inner node.
inline int64_t textlayout_node_height(const mTextLayoutNode* n) {
    return n->base.level == 0 ? n->height : textlayout_inner(n)->height;
}
// The lines (leaves) a node holds: 1 for a leaf.
inline long long textlayout_lines_of(const mTextLayoutNode* n) {
    return n->base.level == 0 ? 1 : (long long)n->base.numLeaves;
}
inline mTextLayoutNode* textlayout_root(mTextLayout* self) {
    return self && self->base.rootNode ? te_node(self->base.rootNode) : nullptr;
}

mTextLayoutNode* textlayout_get_first_node(mTextLayout* self);
mTextLayoutNode* textlayout_get_last_node(mTextLayout* self);

mTextLayoutNode* search_textlayout_node_by_strindex(mTextLayout* self, mTextLayoutNodeSearchInfo* info, int index,
                                                    int search_flags);
mTextLayoutNode* search_textlayout_node_by_textindex(mTextLayout* self, mTextLayoutNodeSearchInfo* info, int index,
                                                     int search_flags);
mTextLayoutNode* search_textlayout_node_by_pos(mTextLayout* self, mTextLayoutNodeSearchInfo* info, int x, int y,
                                               int search_flags);

// Whether a node is a leaf that may be a zero byte's line: one byte, no width
// and no line return (a zero byte is laid out as such a line of its own; a
// one-byte character of no width alone on a line looks the same). For an
// inner node, how many of its leaves are.
inline int textlayout_zero_candidate(const mTextLayoutNode* n) {
    if (n->base.level != 0) return n->zero_count;
    return n->str_count == 1 && n->width == 0 && n->para_count == 0 ? 1 : 0;
}

// --- descents by the tree's counts ----------------------------------------------------

// What a descent counts and seeks by: lines (numLeaves), line returns
// (para_count), bytes (str_count), characters (text_count), content y
// (height) or lines that may be a zero byte's (textlayout_zero_candidate).
enum te_dim { TE_DIM_LINE, TE_DIM_PARA, TE_DIM_STR, TE_DIM_TEXT, TE_DIM_Y, TE_DIM_ZERO };

// Sums over the lines before the leaf a descent found, in every dimension.
struct te_sums {
    long long line, para, str, text, y, zero;
};

// The way down to the leaf a descent found: each node on it with the sums of
// the lines before it. A later descent given the same path starts from the
// lowest node on the way whose lines hold its target, so lookups of two
// nearby leaves (a line and the start of its paragraph) share most of the way.
struct te_path {
    static constexpr int kMax = 64;  // far above any height an int count of leaves allows
    int depth = 0;
    mTextLayoutNode* node[kMax];
    te_sums before[kMax];
};

// The first leaf at which the running total of `dim`, the leaf's own count
// included, exceeds `target` (TE_BIAS_RIGHT) or reaches it (TE_BIAS_LEFT);
// `sums` receives the totals of the lines before it. Null when no line holds
// the target: one below 0 (with the left bias, 0 and below; sums all 0), or
// one the whole layout does not reach (sums then hold the totals of the lines
// seen). `path`, when given, is reused from an earlier descent and left
// describing this one (empty after a miss). O(height) node visits.
mTextLayoutNode* textlayout_seek(mTextLayout* self, te_dim dim, long long target, te_sums* sums,
                                 te_path* path = nullptr, te_bias bias = TE_BIAS_RIGHT);

// A leaf iterator over the layout, placed on `leaf` (null: the first leaf).
mCommArborLeafIterator textlayout_leaf_iterator(mTextLayout* self, mTextLayoutNode* leaf);

// --- measuring ------------------------------------------------------------------------

int textlayout_get_text_byte_length(ITextIterator* txtit, HDC hdc, int text_count);
int textlayout_get_text_count_by_length(ITextIterator* txtit, HDC hdc, int str_len, int* pstr_len);
int textlayout_get_text_width_by_strindex(mTextLayout* self, mTextLayoutNode* node, HDC hdc, ITextIterator* txtit,
                                          int* pstr_index, int* ptext_index);
int calc_line(ITextIterator* txtit, HDC hdc, int str_len, int* ptext_count, const RECT* prcLimit, RECT* prcBound);

// A line's own key (a leaf's height is one measured line: an int).
struct te_line_key {
    int str_count, text_count, width, height, para_count;
};
te_line_key textlayout_line_key(const mTextLayoutNode* leaf);
// Gives a leaf the key and passes the change up the tree.
void textlayout_set_line_key(mTextLayoutNode* leaf, const te_line_key& key);
// Measures the line that starts at the iterator (at most str_len bytes, -1:
// no limit) within rcLimit's width and moves the iterator past it; a key of
// 0 bytes when the text has ended.
te_line_key textlayout_measure_line(ITextIterator* txtit, HDC hdc, int str_len, const RECT* rcLimit, int linespace);
// Lines end at words: TEX_WORDWRAP in a view that wraps at `limit`'s width.
inline bool textlayout_word_wrapping(const mTextLayout* self, const RECT* limit) {
    return self && (self->extensions & TEX_WORDWRAP) && limit && limit->right > 0 && limit->right < TE_NO_WRAP;
}
// textlayout_measure_line with the layout's line-breaking extensions: with
// TEX_WORDWRAP a line cut by the width limit ends at a word (see
// layout_measure.cpp). The one way the relayout measures a line.
te_line_key textlayout_measure_text_line(mTextLayout* self, ITextIterator* txtit, HDC hdc, int str_len,
                                         const RECT* rcLimit, int linespace);
// Gives an existing leaf a measured line (a null-key leaf that gets no bytes
// is left as it is).
void textlayout_store_line(mTextLayoutNode* node, const te_line_key& key);
// Re-lays one existing line in place: the two above.
void calc_node(mTextLayoutNode* node, ITextIterator* txtit, HDC hdc, const RECT* rcLimit, int linespace);

// --- relayout, dirty area, selection --------------------------------------------------

// Brings the lines up to date after the buffer replaced delCount bytes at
// `begin` by insertCount bytes (layout_relayout.cpp), measuring with the
// layout's held scope when there is one. False when it could not finish (no
// text iterator, device context or memory for a line): the lines, the dirty
// area aside, are then exactly as they were, and the context was not told.
bool textlayout_relayout(mTextLayout* self, int begin, int delCount, int insertCount);
void append_updaterc(mTextLayout* self, const RECT* rc);

// A position triple: x, y of the line's top, the line's height.
struct te_pos_triple {
    int x, y, height;
};
void textlayout_update_selection_ex(mTextLayout* self, const te_pos_triple* begin, const te_pos_triple* end);
// Width of `len` bytes from byte `str_index`, the first byte of line `node`.
int _get_str_width(mTextLayout* self, mTextLayoutNode* node, int str_index, int len);
