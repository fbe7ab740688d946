// Carets: one per window, an overlay that backends draw over the surface
// (never into it), so that a repaint and a pixel move see the same pixels.
#include <algorithm>

#include "tvkbackend.h"
#include "tvkwindow.h"

namespace {

// Larger sizes are cut, not refused: a width of 5000 is stored as 4096, while the log keeps the
// 5000 asked for.
constexpr int kMaxCaretSize = 1 << 12;

void log_caret(TvkEv kind, HWND hwnd, int a = 0, int b = 0, BOOL flag = FALSE) {
    TvkEvent e{};
    e.kind = kind;
    e.hwnd = hwnd;
    e.a = a;
    e.b = b;
    e.flag = flag;
    tvk_log(e);
}

// Null both for an invalid window and for one without a caret, so callers return FALSE before
// anything is logged or changed.
TvkWindow* with_caret(HWND hwnd) {
    TvkWindow* w = tvk_window(hwnd);
    return w && w->caret.exists ? w : nullptr;
}

}  // namespace

BOOL CreateCaret(HWND hwnd, const void*, int w, int h) noexcept {
    TvkWindow* win = tvk_window(hwnd);
    if (!win || w < 0 || h < 0) return FALSE;
    log_caret(TvkEv::CaretCreate, hwnd, w, h);
    // Starts from a fresh record, so creating a caret over an existing one drops its position and
    // shown state.
    win->caret = TvkCaret{};
    win->caret.exists = true;
    win->caret.w = std::min(w, kMaxCaretSize);
    win->caret.h = std::min(h, kMaxCaretSize);
    return TRUE;
}

BOOL DestroyCaret(HWND hwnd) noexcept {
    TvkWindow* w = with_caret(hwnd);
    if (!w) return FALSE;
    log_caret(TvkEv::CaretDestroy, hwnd);
    // The active handle is left alone; readers therefore test exists as well, and a caret created
    // again in this window is active without another ActiveCaret.
    w->caret = TvkCaret{};
    return TRUE;
}

BOOL ChangeCaretSize(HWND hwnd, int w, int h) noexcept {
    TvkWindow* win = tvk_window(hwnd);
    if (!win) return FALSE;
    // Unlike the other setters, a refused resize of a valid window is logged too, with the flag
    // FALSE.
    BOOL ok = win->caret.exists && w >= 0 && h >= 0;
    log_caret(TvkEv::CaretSize, hwnd, w, h, ok);
    if (!ok) return FALSE;
    win->caret.w = std::min(w, kMaxCaretSize);
    win->caret.h = std::min(h, kMaxCaretSize);
    return TRUE;
}

BOOL SetCaretPos(HWND hwnd, int x, int y) noexcept {
    TvkWindow* w = with_caret(hwnd);
    if (!w) return FALSE;
    log_caret(TvkEv::CaretPos, hwnd, x, y);
    w->caret.x = std::clamp(x, -kTvkMaxCoord, kTvkMaxCoord);
    w->caret.y = std::clamp(y, -kTvkMaxCoord, kTvkMaxCoord);
    return TRUE;
}

BOOL ShowCaretEx(HWND hwnd, BOOL) noexcept {
    TvkWindow* w = with_caret(hwnd);
    if (!w) return FALSE;
    log_caret(TvkEv::CaretShow, hwnd);
    w->caret.shown = true;
    return TRUE;
}

BOOL HideCaretEx(HWND hwnd, BOOL) noexcept {
    TvkWindow* w = with_caret(hwnd);
    if (!w) return FALSE;
    log_caret(TvkEv::CaretHide, hwnd);
    w->caret.shown = false;
    return TRUE;
}

BOOL ActiveCaret(HWND hwnd) noexcept {
    TvkWindow* w = with_caret(hwnd);
    if (!w) return FALSE;
    log_caret(TvkEv::CaretActive, hwnd);
    g_tvk_active_caret = hwnd;
    return TRUE;
}

BOOL GetCaretInfo(HWND hwnd, TVKCARETINFO* info) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    if (!w || !info) return FALSE;
    // A valid window without a caret still answers TRUE; shown and active are then reported as
    // false.
    const TvkCaret& c = w->caret;
    *info = TVKCARETINFO{c.exists, c.x, c.y, c.w, c.h, c.shown && c.exists,
                         g_tvk_active_caret == hwnd && c.exists};
    return TRUE;
}

BOOL tvkGetCaretOverlay(HWND top, RECT* rc) {
    TvkWindow* w = tvk_window(g_tvk_active_caret);
    if (!w || !w->caret.exists || !w->caret.shown || !rc) return FALSE;
    TvkWindow* t = tvk_top(w);
    if (!t || t->hwnd != top) return FALSE;
    int ox, oy;
    tvk_client_origin(w, &ox, &oy);
    const TvkCaret& c = w->caret;
    // Client position to surface: origin (10, 20) and a 2x16 caret at (5, 0) give (15, 20, 17,
    // 36), cut to the window's visible part. When nothing remains, the result is FALSE and *rc
    // stays untouched.
    RECT r = tvk_rect_intersect(RECT{ox + c.x, oy + c.y, ox + c.x + c.w, oy + c.y + c.h}, tvk_visible_clip(w));
    if (tvk_rect_empty(r)) return FALSE;
    *rc = r;
    return TRUE;
}
