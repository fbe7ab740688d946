// The layout's access to its context (the editor: metrics, device contexts,
// caret and view updates) and to its buffer (count, iterators). Every call
// the layout makes to either goes through one of these wrappers, so this is
// the one place to check or trace them; each tolerates a layout without a
// context or a buffer and answers as if nothing were there.
#include "layout_internal.h"

int textlayout_metrics(mTextLayout* self, int type) {
    return self && self->context ? TE_ICALL(self->context, getMetrics, type) : 0;
}

HDC textlayout_get_dc(mTextLayout* self) {
    return self && self->context ? TE_ICALL(self->context, getDC) : HDC_INVALID;
}

void textlayout_release_dc(mTextLayout* self, HDC hdc) {
    if (self && self->context && IsDCValid(hdc)) TE_ICALL(self->context, releaseDC, hdc);
}

void textlayout_update_caret(mTextLayout* self) {
    if (self && self->context) TE_ICALL(self->context, updateCaret);
}

void textlayout_update(mTextLayout* self, BOOL immediately) {
    if (self && self->context) TE_ICALL(self->context, update, immediately);
}

int textlayout_buffer_count(mTextLayout* self) {
    if (!self || !self->text_buffer) return 0;
    int n = TE_ICALL(self->text_buffer, getCount);
    return n > 0 ? n : 0;
}

ITextIterator* textlayout_iterator_at(mTextLayout* self, int index) {
    return self && self->text_buffer ? TE_ICALL(self->text_buffer, getAt, index) : nullptr;
}
