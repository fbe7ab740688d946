// Cursor placement: the two routines through which every cursor move of the
// editor passes (by character index and by content point). Both keep the
// cursor out of the title and tell the parent when the selection changed.
#include <climits>

#include "editor_internal.h"

// TEN_SELCHANGED after a cursor move: a plain move that removed a selection,
// or a selecting move whose moving end landed elsewhere. (A move the layout
// could not measure for want of memory changed nothing.)
static void notify_sel_change(mRedactor* self, int oldSel, int oldCur, BOOL isSel) {
    int sel = TE_LCALL(self, getCursor, nullptr, nullptr, nullptr, TRUE);
    bool changed;
    if (isSel)
        changed = sel != oldSel;
    else
        changed = oldSel != oldCur && sel == TE_LCALL(self, getCursor, nullptr, nullptr, nullptr, FALSE);
    if (changed) texteditor_notify(self, TEN_SELCHANGED);
}

void _te_set_cursor(mRedactor* self, int pos, BOOL isSel) {
    if (!te_editor_ready(self)) return;
    int oldSel = TE_LCALL(self, getCursor, nullptr, nullptr, nullptr, TRUE);
    int oldCur = TE_LCALL(self, getCursor, nullptr, nullptr, nullptr, FALSE);
    if (pos < self->title_text_idx) pos = self->title_text_idx;
    TE_LCALL(self, setCursor, pos, isSel);
    notify_sel_change(self, oldSel, oldCur, isSel);
}

// Keeps a content point out of the title's area and inside the text.
static void clamp_point(mRedactor* self, int* px, int* py) {
    long long tx = self->title_x > 0 ? self->title_x : 0;
    long long ty = self->title_y > 0 ? self->title_y : 0;
    long long th = self->title_last_height > 0 ? self->title_last_height : 0;
    long long x = *px, y = *py > 0 ? *py : 0;
    long long H = textlayout_get_total_height(self->textLayout);
    int W = 0, cy = 0;
    TE_LCALL(self, getTextBoundSize, &W, &cy);

    if (y <= ty) {
        x = tx, y = ty + th;
    } else {
        if (x < 0) x = 0;
        if (y <= ty + th && x < tx)
            x = tx, y = ty + th;
        else if (y > H) {
            if (x < tx && ty + th == H)
                x = tx, y = ty + th;
            else
                x = W, y = H;
        }
    }
    *px = x > INT_MAX ? INT_MAX : (int)x;
    *py = y > INT_MAX ? INT_MAX : (int)y;
}

void _te_set_cursor_pos(mRedactor* self, int x, int y, BOOL isSel) {
    if (!te_editor_ready(self)) return;
    clamp_point(self, &x, &y);
    int oldSel = TE_LCALL(self, getCursor, nullptr, nullptr, nullptr, TRUE);
    int oldCur = TE_LCALL(self, getCursor, nullptr, nullptr, nullptr, FALSE);
    TE_LCALL(self, setCursorPos, x, y, isSel);
    // The point just after the title can still hit inside it: the selection
    // hit test keeps x within the wrap width, and a character wider than the
    // view makes a wider line. Such a hit stands for the title's end.
    if (self->title_idx > 0 &&
        TE_LCALL(self, getCursor, nullptr, nullptr, nullptr, isSel) < self->title_text_idx)
        TE_LCALL(self, setCursor, self->title_text_idx, isSel);
    notify_sel_change(self, oldSel, oldCur, isSel);
}
