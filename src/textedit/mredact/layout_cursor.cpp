// Placeholder: hit-testing, cursor and selection answer their failure values
// until they land.
#include "layout_internal.h"

int mTextLayout_getCharIndex(mTextLayout*, int*, int*, int*, int*) { return -1; }
int mTextLayout_getCharPos(mTextLayout*, int, int*, int*, int*, BOOL) { return -1; }
BOOL mTextLayout_setCursor(mTextLayout*, int, BOOL) { return TRUE; }
int mTextLayout_setCursorPos(mTextLayout* self, int, int, BOOL isSel) {
    return self ? (isSel ? self->text_sel_begin : self->text_cursor) : 0;
}
int mTextLayout_getCursor(mTextLayout* self, int* px, int* py, int* ph, BOOL isSel) {
    if (!self) return 0;
    if (px) *px = isSel ? self->sel_begin_x : self->cursor_x;
    if (py) *py = isSel ? self->sel_begin_y : self->cursor_y;
    if (ph) *ph = isSel ? self->sel_begin_height : self->cursor_height;
    return isSel ? self->text_sel_begin : self->text_cursor;
}
void textlayout_update_selection_ex(mTextLayout*, const te_pos_triple*, const te_pos_triple*) {}
void textlayout_updateselection(mTextLayout*) {}
void textlayout_resetsel(mTextLayout* self) {
    if (!self) return;
    self->sel_begin = self->cursor;
    self->sel_begin_x = self->cursor_x;
    self->sel_begin_y = self->cursor_y;
    self->sel_begin_height = self->cursor_height;
    self->text_sel_begin = self->text_cursor;
}
