// Mouse input: a press places the cursor and captures the mouse; moves while
// the capture is held extend the selection from there (the view follows the
// moving end once per move); the release ends the capture and reports a
// click; a double click is only reported.
//
// The drag lasts exactly as long as the editor's window holds the host's
// mouse capture; captured moves arrive in screen coordinates.
//
// TEX_MOUSE adds click gestures: a double click selects the word under the
// pointer (and is still reported), a press at its point right after it (a
// triple click) selects the paragraph, line return included; a drag that
// follows either extends the selection by whole words or paragraphs from the
// one first selected. Shift+click moves the selection's other end to the
// pointer, and a drag from there goes on extending it. While the button is
// held outside the view a timer repeats the last move, so the view goes on
// scrolling towards the pointer, the further out the more per tick (the
// point it selects lies further beyond the edge).
#include <cstdlib>

#include "editor_internal.h"

namespace {

// A client point to content pixels, then to the cursor.
void place_at(mRedactor* self, int x, int y, BOOL isSel) {
    texteditor_client_to_view(self, &x, &y);
    _te_set_cursor_pos(self, x, y, isSel);
}

enum { UNIT_CHAR, UNIT_WORD, UNIT_PARA };
constexpr int kTripleSlop = 4;  // pixels a triple click's press may be away from the double click
constexpr int kScrollTimer = 0x7E5C;  // the drag's scroll timer
constexpr unsigned kScrollTickMs = 50;

bool gestures_on(const mRedactor* self) { return te_editor_ready(self) && (self->extensions & TEX_MOUSE); }

// The character under a client point: the one whose cell holds it.
int char_under(mRedactor* self, int x, int y) {
    texteditor_client_to_view(self, &x, &y);
    int px = x < 0 ? 0 : x, py = y < 0 ? 0 : y, h = 0, byte = 0;
    int t = TE_LCALL(self, getCharIndex, &px, &py, &h, &byte);
    if (t > 0 && px > x) --t;  // the nearest boundary is after the point
    if (t < self->title_text_idx) t = self->title_text_idx;
    return t < 0 ? 0 : t;
}

// The word or the paragraph that holds character `t`.
void unit_around(mRedactor* self, int unit, int t, int* begin, int* end) {
    if (unit == UNIT_WORD) {
        texteditor_word_around(self, t, begin, end);
    } else {
        int col = 0;
        int para = TE_LCALL(self, getParaByIndex, t, &col, TRUE);
        BOOL out = FALSE;
        *begin = t - col;
        *end = TE_LCALL(self, getIndexByPara, para + 1, 0, &out, TRUE);
        if (*end < *begin) *end = *begin;
    }
    if (*begin < self->title_text_idx) *begin = self->title_text_idx;
    if (*end < *begin) *end = *begin;
}

// The selection from `anchor` (the cursor) to `moving`, one TEN_SELCHANGED
// when it changed.
void select_span(mRedactor* self, int anchor, int moving) {
    const mTextLayout* l = self->textLayout;
    int cur0 = l->text_cursor, sel0 = l->text_sel_begin;
    TE_LCALL(self, setCursor, anchor, FALSE);
    TE_LCALL(self, setCursor, moving, TRUE);
    if (l->text_cursor != cur0 || l->text_sel_begin != sel0) texteditor_notify(self, TEN_SELCHANGED);
}

// A double or triple click: the unit under the point, and drags by it.
void select_unit(mRedactor* self, int unit, int x, int y) {
    auto& g = self->gesture;
    g.unit = unit;
    unit_around(self, unit, char_under(self, x, y), &g.anchor_begin, &g.anchor_end);
    select_span(self, g.anchor_begin, g.anchor_end);
}

// A drag by words or paragraphs: from the unit first selected to the one
// under the point, whole.
void extend_by_unit(mRedactor* self, int x, int y) {
    const auto& g = self->gesture;
    int b = 0, e = 0;
    int t = char_under(self, x, y);
    unit_around(self, g.unit, t, &b, &e);
    if (t >= g.anchor_begin)
        select_span(self, g.anchor_begin, e > g.anchor_end ? e : g.anchor_end);
    else
        select_span(self, g.anchor_end, b);
}

bool near_double(const mRedactor* self, int x, int y) {
    const auto& g = self->gesture;
    return g.after_double && abs(x - g.x) <= kTripleSlop && abs(y - g.y) <= kTripleSlop;
}

// A press with TEX_MOUSE: true when it was a gesture's (a triple click, or
// Shift+click).
bool gesture_press(mRedactor* self, int x, int y, DWORD keyFlags) {
    auto& g = self->gesture;
    bool triple = near_double(self, x, y);
    g.after_double = FALSE;
    g.unit = UNIT_CHAR;
    if (!triple && !(keyFlags & KS_SHIFT)) return false;
    if (GetCapture() == HWND_NULL) SetCapture(hwnd_of(self));
    if (triple)
        select_unit(self, UNIT_PARA, x, y);
    else
        place_at(self, x, y, TRUE);
    return true;
}

// The selection's moving end to a client point, by the gesture's unit.
void drag_to(mRedactor* self, int x, int y) {
    if (gestures_on(self) && self->gesture.unit != UNIT_CHAR)
        extend_by_unit(self, x, y);
    else
        place_at(self, x, y, TRUE);
}

void stop_scroll_timer(mRedactor* self) {
    if (!self->gesture.timer) return;
    KillTimer(hwnd_of(self), kScrollTimer);
    self->gesture.timer = FALSE;
}

// After a captured move with TEX_MOUSE: the timer runs while the point lies
// outside the view.
void follow_outside(mRedactor* self, int x, int y) {
    auto& g = self->gesture;
    g.px = x;
    g.py = y;
    RECT view;
    texteditor_get_view_rect(self, &view);
    bool outside = x < view.left || x >= view.right || y < view.top || y >= view.bottom;
    if (!outside)
        stop_scroll_timer(self);
    else if (!g.timer)
        g.timer = SetTimer(hwnd_of(self), kScrollTimer, kScrollTickMs) ? TRUE : FALSE;
}

}  // namespace

bool texteditor_mouse_timer(mRedactor* self, int id) {
    if (self && id == -1) {
        stop_scroll_timer(self);
        return true;
    }
    if (!self || id != kScrollTimer) return false;
    if (!gestures_on(self) || GetCapture() != hwnd_of(self)) {
        // The drag ended without its release reaching the editor.
        KillTimer(hwnd_of(self), kScrollTimer);
        self->gesture.timer = FALSE;
        return true;
    }
    drag_to(self, self->gesture.px, self->gesture.py);
    return true;
}

int mRedactor_onLButtonDown(mRedactor* self, int x, int y, DWORD keyFlags) {
    if (!self) return 0;
    if (gestures_on(self) && gesture_press(self, x, y, keyFlags)) return 0;
    if (GetCapture() == HWND_NULL) SetCapture(hwnd_of(self));
    place_at(self, x, y, FALSE);
    return 0;
}

int mRedactor_onMouseMove(mRedactor* self, int x, int y, DWORD) {
    if (!self) return 0;
    bool captured = GetCapture() == hwnd_of(self);
    if (captured) ScreenToClient(hwnd_of(self), &x, &y);
    if (self->gesture.after_double && !near_double(self, x, y)) self->gesture.after_double = FALSE;
    if (!captured) return 0;
    drag_to(self, x, y);
    if (gestures_on(self)) follow_outside(self, x, y);
    return 0;
}

int mRedactor_onLButtonUp(mRedactor* self, int, int, DWORD) {
    if (!self) return 0;
    if (GetCapture() == hwnd_of(self)) ReleaseCapture();
    stop_scroll_timer(self);
    texteditor_notify(self, TEN_CLICKED);
    return 0;
}

int mRedactor_onLButtonDBClk(mRedactor* self, int x, int y, DWORD) {
    if (!self) return 0;
    if (gestures_on(self)) {
        select_unit(self, UNIT_WORD, x, y);
        self->gesture.after_double = TRUE;
        self->gesture.x = x;
        self->gesture.y = y;
    }
    texteditor_notify(self, TEN_DBLCLK);
    return 0;
}
