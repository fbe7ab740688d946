// Input state: the focus, the mouse capture, cursors, and the injection of
// mouse and key messages by a backend or a test.
#include <algorithm>

#include "tvkbackend.h"
#include "tvkwindow.h"

namespace {

constexpr int kSystemCursors = 8;
constexpr HCURSOR kCursorBase = 0x7C500;  // system cursor n is kCursorBase + n

HWND g_focus = 0;
HWND g_capture = 0;
HCURSOR g_cursor = 0;
HCURSOR g_default_cursor = 0;

}  // namespace

HWND g_tvk_active_caret = 0;  // shared with the caret file

HWND SetFocus(HWND hwnd) noexcept {
    HWND old = GetFocus();
    if (hwnd != 0 && !tvk_window(hwnd)) return old;
    if (hwnd == old) return old;
    g_focus = hwnd;
    if (old) SendMessage(old, HM_KILLFOCUS, (WPARAM)hwnd, 0);
    // The old window may have moved the focus elsewhere meanwhile.
    if (hwnd && g_focus == hwnd) SendMessage(hwnd, HM_SETFOCUS, (WPARAM)old, 0);
    return old;
}

HWND GetFocus(void) noexcept { return tvk_window(g_focus) ? g_focus : 0; }

HCURSOR GetSystemCursor(int id) noexcept { return id >= 0 && id < kSystemCursors ? kCursorBase + (HCURSOR)id : 0; }

HCURSOR SetCursorEx(HCURSOR cursor, BOOL setDefault) noexcept {
    HCURSOR old = g_cursor;
    g_cursor = cursor;
    if (setDefault) g_default_cursor = cursor;
    return old;
}

HCURSOR GetCurrentCursor(void) noexcept { return g_cursor; }

HWND SetCapture(HWND hwnd) noexcept {
    HWND old = GetCapture();
    if (hwnd == 0 || tvk_window(hwnd)) g_capture = hwnd;
    return old;
}

HWND GetCapture(void) noexcept { return tvk_window(g_capture) ? g_capture : 0; }

void ReleaseCapture(void) noexcept { g_capture = 0; }

void tvk_forget_window_input(HWND hwnd) {
    if (g_focus == hwnd) g_focus = 0;
    if (g_capture == hwnd) g_capture = 0;
    if (g_tvk_active_caret == hwnd) g_tvk_active_caret = 0;
}

void tvk_reset_input() {
    g_focus = g_capture = 0;
    g_cursor = g_default_cursor = 0;
    g_tvk_active_caret = 0;
}

// --- injection ----------------------------------------------------------------------------

static bool window_holds(const TvkWindow* w, int sx, int sy) {
    RECT wr = tvk_window_box(w);
    return sx >= wr.left && sx < wr.right && sy >= wr.top && sy < wr.bottom;
}

HWND tvkWindowFromPoint(HWND top, int x, int y) {
    TvkWindow* w = tvk_window(top);
    if (!w || w->parent || !window_holds(w, x, y)) return 0;
    // Later siblings lie on top of earlier ones.
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
            TvkWindow* c = tvk_window(*it);
            RECT clip = c ? tvk_visible_clip(w) : RECT{};
            if (c && window_holds(c, x, y) && x >= clip.left && x < clip.right && y >= clip.top &&
                y < clip.bottom) {
                w = c;
                deeper = true;
                break;
            }
        }
    }
    return w->hwnd;
}

static LPARAM pack_point(int x, int y) {
    return (LPARAM)(((uint32_t)(uint16_t)(int16_t)std::clamp(y, -32768, 32767) << 16) |
                    (uint32_t)(uint16_t)(int16_t)std::clamp(x, -32768, 32767));
}

HWND tvkInjectMouse(HWND top, int message, int x, int y, DWORD keyFlags) {
    TvkWindow* t = tvk_window(top);
    if (!t || t->parent) return 0;
    HWND target = GetCapture();
    int cx = tvk_clamp_coord((long long)x + t->rect.left), cy = tvk_clamp_coord((long long)y + t->rect.top);
    if (!target) {
        target = tvkWindowFromPoint(top, x, y);
        if (!target) return 0;
        SendMessage(target, HM_SETCURSOR, 0, 0);
        // A press gives the focus to the window pressed, unless it is disabled.
        if (message == HM_LBUTTONDOWN && !(GetWindowStyle(target) & HWS_DISABLED) && GetFocus() != target)
            SetFocus(target);
        if (!tvk_window(target)) return 0;
    }
    // Only moves of a captured mouse stay in screen coordinates.
    if (message != HM_MOUSEMOVE || GetCapture() != target) ScreenToClient(target, &cx, &cy);
    SendMessage(target, message, (WPARAM)keyFlags, pack_point(cx, cy));
    return target;
}

BOOL tvkInjectKey(int message, WPARAM code, DWORD keyFlags) {
    HWND f = GetFocus();
    if (!f) return FALSE;
    SendMessage(f, message, code, (LPARAM)keyFlags);
    return TRUE;
}
