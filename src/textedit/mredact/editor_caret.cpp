// The caret: the host's caret of the editor window shows the layout's cursor.
//
// Two positions take part: the caret is drawn at the cursor, while the view is
// made to follow the selection's other end (the end a selecting move moves).
// After every cursor move, text change or relayout the layout calls
// updateCaret: the caret is re-measured (1 pixel wide, or in overwrite mode as
// wide as the character under it), the view is scrolled to the moving end,
// and the caret is placed, or hidden when it would stick out of the view even
// by one pixel. With TEX_CARETATEND the caret is drawn at the moving end too.
//
// Invariant: the caret is shown only while the editor has the focus and the
// application has not disabled it ((flags & 0x3) == VOR_TEF_FOCUS).
#include "editor_internal.h"


static bool caret_may_show(const mRedactor* self) {
    return (self->flags & (VOR_TEF_FOCUS | VOR_TEF_NOCARET)) == VOR_TEF_FOCUS;
}

void mRedactor_updateCaret(mRedactor* self) {
    if (!te_editor_ready(self)) return;
    texteditor_refresh_title(self);
    _update_caret(self, _make_caret_visible);
}

BOOL mRedactor_enableCaret(mRedactor* self, BOOL enable) {
    if (!te_editor_ready(self)) return FALSE;
    if (enable) {
        if (!(self->flags & VOR_TEF_NOCARET)) return FALSE;
        self->flags &= ~VOR_TEF_NOCARET;
        TE_CCALL(self, updateCaret);
        return TRUE;
    }
    if (self->flags & VOR_TEF_NOCARET) return FALSE;
    self->flags |= VOR_TEF_NOCARET;
    HideCaretEx(hwnd_of(self), TRUE);
    return TRUE;
}

void _update_caret(mRedactor* self, te_caret_visible_proc callback) {
    if (!te_editor_ready(self)) return;
    _update_caret_size(self);

    // The view follows the moving end of the selection.
    int x = 0, y = 0, h = 0;
    TE_LCALL(self, getCursor, &x, &y, &h, TRUE);
    if (callback) callback(self, x, y, self->caretWidth, h);

    // The caret itself stands at the cursor (at the moving end with TEX_CARETATEND).
    x = y = 0;
    TE_LCALL(self, getCursor, &x, &y, nullptr, texteditor_caret_end(self));
    texteditor_compose_caret(self, &x, &y);  // inside a composition: at its cursor
    texteditor_view_to_client(self, &x, &y);
    RECT view;
    texteditor_get_view_rect(self, &view);
    HWND hwnd = hwnd_of(self);
    if (x < view.left || (long long)x + self->caretWidth > view.right || y < view.top ||
        (long long)y + self->caretHeight > view.bottom) {
        HideCaretEx(hwnd, TRUE);
        return;
    }
    SetCaretPos(hwnd, x, y);
    _change_caret_size(self);
}

void _update_caret_size(mRedactor* self) {
    if (!te_editor_ready(self)) return;
    mTextLayout* layout = self->textLayout;
    int w = 0, h = 0, measured = 0;
    ITextIterator* it = TE_BCALL(self, getAt, texteditor_caret_end(self) ? layout->sel_begin : layout->cursor);
    if (it) {
        ITextRender* render = TE_ICALL(it, getTextRender);
        HDC hdc = GetClientDC(hwnd_of(self));
        bool dc_ok = IsDCValid(hdc);
        if (render && dc_ok) measured = TE_ICALL(render, getCaretSize, hdc, it, &w, &h);
        if (dc_ok) ReleaseDC(hdc);
    }
    if (!measured) {
        w = 1;
        h = self->caretHeight;
    } else if (!(self->flags & VOR_TEF_OVERWRITE) || layout->cursor != layout->sel_begin) {
        w = 1;
    }
    self->caretWidth = w;
    self->caretHeight = h;
    if (it) TE_ICALL(it, releaseIterator);
}

void _change_caret_size(mRedactor* self) {
    if (!self) return;
    HWND hwnd = hwnd_of(self);
    if (!ChangeCaretSize(hwnd, self->caretWidth, self->caretHeight)) {
        DestroyCaret(hwnd);
        CreateCaret(hwnd, nullptr, self->caretWidth, self->caretHeight);
    }
    if (caret_may_show(self)) {
        ActiveCaret(hwnd);
        ShowCaretEx(hwnd, TRUE);
    }
}
