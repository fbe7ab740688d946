// A text iterator and a measuring device context taken for one layout
// operation and given back when the operation's scope ends, on every path.
//
// A change of the text holds one scope for its whole length (te_scope_hold:
// the relayout, the placing of the cursor and the editor's caret and title
// updates that follow): every scope made meanwhile borrows its iterator and
// device context instead of taking its own, so that once the change has its
// two resources nothing it measures can fail for want of them. Borrowing
// scopes move the shared iterator; they are made one after the other, never
// while an outer one relies on the iterator's position.
#pragma once

#include "layout_internal.h"

struct te_text_scope {
    mTextLayout* self;
    ITextIterator* it;  // null without a buffer
    HDC hdc;            // taken lazily by dc(); 0 until then
    bool borrowed;      // `it` and `hdc` are the held scope's

    te_text_scope(mTextLayout* layout, int index) : self(layout), it(nullptr), hdc(0), borrowed(false) {
        te_text_scope* held = layout ? layout->held_scope : nullptr;
        if (held && held->it) {
            it = held->it;
            hdc = held->dc();
            borrowed = true;
            TE_ICALL(it, reset, index);
        } else {
            it = textlayout_iterator_at(layout, index);
        }
    }
    ~te_text_scope() {
        if (borrowed) return;
        if (hdc) textlayout_release_dc(self, hdc);
        if (it) TE_ICALL(it, releaseIterator);
    }
    te_text_scope(const te_text_scope&) = delete;
    te_text_scope& operator=(const te_text_scope&) = delete;

    HDC dc() {
        if (!hdc) hdc = textlayout_get_dc(self);
        return hdc;
    }
    // Both resources are at hand.
    bool ready() { return it && IsDCValid(dc()); }
    // Moves the iterator to `index`; false when it does not get there.
    bool seek(int index) { return it && TE_ICALL(it, reset, index) == index; }
    int index() { return it ? TE_ICALL(it, index) : 0; }
};

// Makes `sc` the layout's held scope until the holder ends.
struct te_scope_hold {
    mTextLayout* self;
    te_text_scope* prev;
    te_scope_hold(mTextLayout* layout, te_text_scope* sc) : self(layout), prev(layout->held_scope) {
        layout->held_scope = sc;
    }
    ~te_scope_hold() { self->held_scope = prev; }
    te_scope_hold(const te_scope_hold&) = delete;
    te_scope_hold& operator=(const te_scope_hold&) = delete;
};
