// Mouse input: a press places the cursor and captures the mouse; moves while
// the capture is held extend the selection from there (the view follows the
// moving end once per move); the release ends the capture and reports a
// click; a double click is only reported.
//
// The drag lasts exactly as long as the editor's window holds the host's
// mouse capture; captured moves arrive in screen coordinates.
#include "editor_internal.h"


// A client point to content pixels, then to the cursor.
static void place_at(mRedactor* self, int x, int y, BOOL isSel) {
    texteditor_client_to_view(self, &x, &y);
    _te_set_cursor_pos(self, x, y, isSel);
}

int mRedactor_onLButtonDown(mRedactor* self, int x, int y, DWORD) {
    if (!self) return 0;
    if (GetCapture() == HWND_NULL) SetCapture(hwnd_of(self));
    place_at(self, x, y, FALSE);
    return 0;
}

int mRedactor_onMouseMove(mRedactor* self, int x, int y, DWORD) {
    if (!self || GetCapture() != hwnd_of(self)) return 0;
    ScreenToClient(hwnd_of(self), &x, &y);
    place_at(self, x, y, TRUE);
    return 0;
}

int mRedactor_onLButtonUp(mRedactor* self, int, int, DWORD) {
    if (!self) return 0;
    if (GetCapture() == hwnd_of(self)) ReleaseCapture();
    texteditor_notify(self, TEN_CLICKED);
    return 0;
}

int mRedactor_onLButtonDBClk(mRedactor* self, int, int, DWORD) {
    if (self) texteditor_notify(self, TEN_DBLCLK);
    return 0;
}
