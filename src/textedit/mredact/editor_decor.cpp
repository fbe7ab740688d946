// Ruled lines (style TES_BASELINE): a dotted line under every visual line and,
// below the end of the text, under empty lines of the default line height down
// to the bottom of the view, like ruled paper. Drawn on every paint before the
// text, in the device context's current colours; stateless, recomputed from
// the layout's line enumeration and the editor's view and title fields.
//
// The title's lines get no rule except its last one, on which the rule starts
// where the title ends.
#include <climits>

#include "editor_internal.h"

BOOL mRedactor_needLineDecorative(mRedactor* self) {
    return self ? (BOOL)(GetWindowStyle(self->base.hwnd) & TES_BASELINE) : FALSE;
}

void mRedactor_lineDecorative(mRedactor* self, int, int y, int, int h, int, HDC hdc) {
    if (!self || y < self->title_y) return;
    long long start = 0;
    if ((long long)y < (long long)self->title_y + self->title_last_height) {
        long long end = (long long)self->title_x - self->offX;
        start = end > 0 ? end : 0;
    }
    RECT view;
    texteditor_get_view_rect(self, &view);
    // The line's bottom pixel row, in client coordinates.
    long long ly = (long long)y - self->offY + self->margins.top + h - 1;
    if (ly < view.top || ly >= view.bottom) return;
    // The odd term keeps the dots fixed to the content under horizontal
    // scrolling; the line is shortened by it so that no dot falls into the
    // right margin, which scrolling the view does not repaint.
    long long shift = self->offX % 2;
    long long x = start + self->margins.left + shift;
    DrawHVDotLine(hdc, te_sat(x), (int)ly, te_sat((long long)self->visWidth - start - shift), TRUE);
}

// The layout's line procedure: the owner is the editor, the user data the
// device context.
static void decor_line_proc(mObject* owner, int x, int y, int w, int h, int lineNo, void* user) {
    mRedactor* self = te_cast<mRedactor>(owner);
    klass(self)->lineDecorative(self, x, y, w, h, lineNo, reinterpret_cast<HDC>(user));
}

void TextEditorDrawLinesDecorative(mRedactor* self, HDC hdc, int, int y, int w, int h) {
    if (!self || !klass(self)->needLineDecorative(self) || !self->textLayout) return;
    if (w <= 0 || h <= 0) {
        w = self->visWidth;
        h = self->visHeight;
    }
    TE_LCALL(self, foreachLine, 0, y, w, h, decor_line_proc, te_obj(self), reinterpret_cast<void*>(hdc));
}
