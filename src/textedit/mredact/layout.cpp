// The text layout: the tree of the visual lines of one buffer, observer of
// that buffer. Its leaves are mTextLayoutNode lines and its root carries the
// totals of the whole text; it keeps the cursor and the selection, and the
// dirty area of content rectangles that the editor repaints.
//
// Invariants between relayouts (checked by textlayout_check):
//  - the leaves, in order, are the visual lines in text order and cover every
//    byte of the content; a line return is always the last byte of its line;
//  - null-key leaves (no bytes) occur only after the last line holding text;
//    if the text ends with a line return, the last leaf is the empty last line
//    with the context's default line height; any other null-key leaf has
//    height 0 and width 0.
// relayout_pending marks the exception: a reset could not finish for want of
// memory or a device context, the lines are those of the layout before it,
// and the next change lays out the whole text.
//
// The buffer calls onTextChanged after every replace (the layout's
// ITextLayout pointer is the buffer's observer); reset lays out the whole
// text again, when the font or the wrapping width changed.
//
// A change is taken whole or not at all: onTextChanged holds one text
// iterator and device context for the relayout, the placing of the cursor
// and the context's caret update, so that past the relayout nothing can fail;
// when the relayout cannot finish, the lines, the cursor and the selection
// stay as they were, the context is not told, and the answer FALSE makes the
// buffer undo the change.
#include "layout_scope.h"
#include "layout_lineindex.h"
#include "te_words.h"

#include <cstdint>

mTextLayoutClass gmTextLayoutClass = te_class_table<mTextLayoutClass>(mTextLayoutClassConstructor);

// Inner nodes sum the heights in 64 bits (mTextLayoutInnerNode); leaves are
// plain line records. Both come from the layout's pool of node blocks (the tree frees them with
// marbor_free_node).
static mCommArborNode* pooled_node(mTextLayout* self, const mObjectClass* cls) {
    if (!self->node_pool) self->node_pool = marbor_pool_new();
    return marbor_pool_make(self->node_pool, cls);
}
static mCommArborNode* mTextLayout_newNode(mTextLayout* self) {
    return pooled_node(self, tvk_root_table(&gmTextLayoutInnerNodeClass));
}
static mCommArborNode* mTextLayout_newLeaf(mTextLayout* self) {
    return pooled_node(self, tvk_root_table(&gmTextLayoutNodeClass));
}

static void mTextLayout_construct(mTextLayout* self, DWORD_PTR addData) {
    gmCommArborClass.base.construct(te_obj(self), addData);
    _tolvik_vorParseConstructParams(addData, "pp", &self->text_buffer, &self->context);
    self->old_height = -1;
}

static void mTextLayout_destroy(mTextLayout* self) {
    textlayout_index_drop_all(self);
    te_words_free(self->line_breaks);
    self->line_breaks = nullptr;
    if (self->dirty_area) {
        DestroyClipRgn(self->dirty_area);
        self->dirty_area = nullptr;
    }
    gmCommArborClass.base.destroy(te_obj(self));
    marbor_pool_delete(self->node_pool);  // the tree's nodes are gone
    self->node_pool = nullptr;
}

BOOL mTextLayout_onTextChanged(mTextLayout* self, int begin, int delCount, int insertCount) {
    if (!self) return FALSE;
    te_text_scope sc(self, 0);
    te_scope_hold hold(self, &sc);
    if (!sc.ready() || !textlayout_relayout(self, begin, delCount, insertCount)) return FALSE;
    if (self->sel_begin != self->cursor) textlayout_updateselection(self);
    int64_t c = (int64_t)begin + insertCount;
    int total = textlayout_get_str_count(self);
    self->cursor = c < 0 ? 0 : c > total ? total : (int)c;
    self->text_cursor =
        mTextLayout_getCharPos(self, self->cursor, &self->cursor_x, &self->cursor_y, &self->cursor_height, FALSE);
    textlayout_resetsel(self);
    textlayout_update_caret(self);
    return TRUE;
}

// The first character boundary at or after byte `index` (clamped to the
// text). A reset after a font change may group the bytes differently, so a
// position that stood inside a character of the new font moves past it:
// forward, so that a position after a prefix (the editor's title) stays
// after it.
static int char_boundary(mTextLayout* self, int index) {
    int total = textlayout_get_str_count(self);
    if (index <= 0) return 0;
    if (index >= total) return total;
    int used = index;
    int c = mTextLayout_textLen2Count(self, index, 0, nullptr, &used, nullptr);
    if (c < 0 || used >= index) return index;
    int next = mTextLayout_textCount2Len(self, c + 1, 0, nullptr);
    return next > index && next <= total ? next : index;
}

void mTextLayout_reset(mTextLayout* self) {
    if (!self) return;
    self->overflow_stopped = FALSE;
    // The font or the width may have changed: no index describes the lines
    // any more (a line without one is measured from its start).
    textlayout_index_drop_all(self);
    te_text_scope sc(self, 0);
    te_scope_hold hold(self, &sc);
    if (!sc.ready() || !textlayout_relayout(self, 0, textlayout_get_str_count(self), textlayout_buffer_count(self))) {
        // The lines stay those of the old font or width, and so do the
        // positions measured on them; they are current still when the
        // relayout stopped on an overflow, before changing anything.
        if (!self->overflow_stopped) self->relayout_pending = TRUE;
        return;
    }
    self->cursor = char_boundary(self, self->cursor);
    self->sel_begin = char_boundary(self, self->sel_begin);
    self->text_cursor =
        mTextLayout_getCharPos(self, self->cursor, &self->cursor_x, &self->cursor_y, &self->cursor_height, FALSE);
    if (self->sel_begin == self->cursor)
        textlayout_resetsel(self);
    else
        self->text_sel_begin = mTextLayout_getCharPos(self, self->sel_begin, &self->sel_begin_x, &self->sel_begin_y,
                                                      &self->sel_begin_height, FALSE);
    textlayout_update_caret(self);
}

mObjectClass* mTextLayoutClassConstructor(mObjectClass* table) {
    gmCommArborClass.base.classConstructor(table);
    mTextLayoutClass* t = te_table<mTextLayoutClass>(table);
    t->base.base.super = te_table<mObjectClass>(&gmCommArborClass);
    t->base.base.typeName = "mTextLayout";
    t->base.base.objSize = sizeof(mTextLayout);
    t->base.base.intfOffset = offsetof(mTextLayoutClass, ITextLayout);
    t->base.base.construct = TE_THUNK(mObject, mTextLayout_construct);
    t->base.base.destroy = TE_THUNK(mObject, mTextLayout_destroy);
    t->base.newNode = TE_THUNK(mCommArbor, mTextLayout_newNode);
    t->base.newLeaf = TE_THUNK(mCommArbor, mTextLayout_newLeaf);

    ITextLayoutVTable& i = t->ITextLayout;
    i._ITextLayout_obj_offset = offsetof(mTextLayout, ITextLayout_);
    i._ITextLayout_next_offset = 0;
    i.onTextChanged = TE_THUNK(mObject, mTextLayout_onTextChanged);
    i.getCharIndex = TE_THUNK(mObject, mTextLayout_getCharIndex);
    i.getCharPos = TE_THUNK(mObject, mTextLayout_getCharPos);
    i.getTextBoundSize = TE_THUNK(mObject, mTextLayout_getTextBoundSize);
    i.setCursor = TE_THUNK(mObject, mTextLayout_setCursor);
    i.setCursorPos = TE_THUNK(mObject, mTextLayout_setCursorPos);
    i.getCursor = TE_THUNK(mObject, mTextLayout_getCursor);
    i.draw = TE_THUNK(mObject, mTextLayout_draw);
    i.getLineHeight = TE_THUNK(mObject, mTextLayout_getLineHeight);
    i.reset = TE_THUNK(mObject, mTextLayout_reset);
    i.textCount2Len = TE_THUNK(mObject, mTextLayout_textCount2Len);
    i.textLen2Count = TE_THUNK(mObject, mTextLayout_textLen2Count);
    i.foreachLine = TE_THUNK(mObject, mTextLayout_foreachLine);
    i.travelNode = TE_THUNK(mObject, mTextLayout_travelNode);
    i.getReleatedFont = TE_THUNK(mObject, mTextLayout_getReleatedFont);
    i.getParaByIndex = TE_THUNK(mObject, mTextLayout_getParaByIndex);
    i.getLineByIndex = TE_THUNK(mObject, mTextLayout_getLineByIndex);
    i.getIndexByPara = TE_THUNK(mObject, mTextLayout_getIndexByPara);
    i.getIndexByLine = TE_THUNK(mObject, mTextLayout_getIndexByLine);
    return table;
}

static_assert(std::is_standard_layout_v<mTextLayout> && offsetof(mTextLayout, ITextLayout_) == sizeof(mCommArbor));
