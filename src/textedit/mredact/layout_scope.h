// A text iterator and a measuring device context taken for one layout
// operation and given back when the operation's scope ends, on every path.
#pragma once

#include "layout_internal.h"

struct te_text_scope {
    mTextLayout* self;
    ITextIterator* it;  // null without a buffer
    HDC hdc;            // taken lazily by dc(); 0 until then

    te_text_scope(mTextLayout* layout, int index) : self(layout), it(textlayout_iterator_at(layout, index)), hdc(0) {}
    ~te_text_scope() {
        if (hdc) textlayout_release_dc(self, hdc);
        if (it) TE_ICALL(it, releaseIterator);
    }
    te_text_scope(const te_text_scope&) = delete;
    te_text_scope& operator=(const te_text_scope&) = delete;

    HDC dc() {
        if (!hdc) hdc = textlayout_get_dc(self);
        return hdc;
    }
    // Moves the iterator to `index`; false when it does not get there.
    bool seek(int index) { return it && TE_ICALL(it, reset, index) == index; }
    int index() { return it ? TE_ICALL(it, index) : 0; }
};
