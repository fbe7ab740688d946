// Scroll bars: two per window, non-client. A shown bar takes
// TVK_SCROLLBAR_SIZE pixels from the client area (the vertical one at the
// right, the horizontal one at the bottom); showing or hiding one changes the
// client area and sends HM_SIZECHANGED at once. The bars are drawn into the
// surface's non-client strips: a track and a thumb. Around them (and the
// client area) lies the border of a window with HWS_BORDER, drawn with them.
#include <algorithm>

#include "tvkbackend.h"
#include "tvkwindow.h"

namespace {

constexpr gal_pixel kTrack = 0xE0E0E0, kThumb = 0x909090, kThumbDisabled = 0xC0C0C0;

TvkScrollBar* bar_of(TvkWindow* w, int bar) {
    if (!w) return nullptr;
    return bar == HSB_HORZ ? &w->hbar : bar == HSB_VERT ? &w->vbar : nullptr;
}

void log_bar(TvkEv kind, HWND hwnd, int bar, int a, BOOL flag, const SCROLLINFO* info = nullptr) {
    TvkEvent e{};
    e.kind = kind;
    e.hwnd = hwnd;
    e.bar = bar;
    e.a = a;
    e.flag = flag;
    if (info) e.info = *info;
    tvk_log(e);
}

// Keeps page and position within the range.
void clamp_bar(TvkScrollBar* b) {
    long long span = (long long)b->nMax - b->nMin + 1;
    if (span < 1) span = 0;
    if ((long long)b->nPage > span) b->nPage = (unsigned)span;
    long long hi = std::max<long long>(b->nMin, (long long)b->nMax - (b->nPage ? b->nPage - 1 : 0));
    b->nPos = (int)std::clamp<long long>(b->nPos, b->nMin, hi);
}

void fill_surface(TvkSurface* s, const RECT& r, gal_pixel c) {
    RECT x = tvk_rect_intersect(r, RECT{0, 0, s->width, s->height});
    for (int y = x.top; y < x.bottom; ++y)
        std::fill_n(s->pixels.begin() + (ptrdiff_t)y * s->width + x.left, x.right - x.left, c);
}

// Draws one bar into `strip` (surface coordinates), clipped to `clip`.
void draw_bar(TvkSurface* s, const TvkScrollBar& b, RECT strip, const RECT& clip, bool vertical) {
    fill_surface(s, tvk_rect_intersect(strip, clip), kTrack);
    long long len = vertical ? strip.bottom - strip.top : strip.right - strip.left;
    long long span = (long long)b.nMax - b.nMin + 1;
    if (len <= 0 || span <= 0) return;
    long long page = b.nPage ? b.nPage : 1;
    long long thumb = std::max<long long>(6, len * page / span);
    thumb = std::min(thumb, len);
    long long at = (len - thumb) * ((long long)b.nPos - b.nMin) / std::max<long long>(1, span - page);
    at = std::clamp<long long>(at, 0, len - thumb);
    RECT t = strip;
    if (vertical) {
        t.top = (int)(strip.top + at);
        t.bottom = (int)(t.top + thumb);
    } else {
        t.left = (int)(strip.left + at);
        t.right = (int)(t.left + thumb);
    }
    fill_surface(s, tvk_rect_intersect(RECT{t.left + 2, t.top + 2, t.right - 2, t.bottom - 2}, clip),
                 b.enabled ? kThumb : kThumbDisabled);
}

// The frame of `width` pixels just inside `box`.
void draw_frame(TvkSurface* s, const RECT& box, int width, const RECT& clip, gal_pixel c) {
    const RECT edges[] = {{box.left, box.top, box.right, box.top + width},
                          {box.left, box.bottom - width, box.right, box.bottom},
                          {box.left, box.top + width, box.left + width, box.bottom - width},
                          {box.right - width, box.top + width, box.right, box.bottom - width}};
    for (const RECT& e : edges) fill_surface(s, tvk_rect_intersect(e, clip), c);
}

}  // namespace

// Repaints the border and the non-client strips of the window's shown bars.
void tvk_draw_nonclient(TvkWindow* w) {
    TvkWindow* top = tvk_top(w);
    if (!top || !top->surface) return;
    int ox, oy;
    tvk_client_origin(w, &ox, &oy);
    RECT clip{0, 0, top->surface->width, top->surface->height};
    if (w->parent) {
        TvkWindow* p = tvk_window(w->parent);
        if (p) clip = tvk_visible_clip(p);
    }
    if (int b = tvk_border(w))
        draw_frame(top->surface.get(), tvk_window_box(w), b, clip, GetWindowElementPixelEx(w->hwnd, HDC_INVALID, HWE_BORDER));
    int cw = tvk_client_w(w), ch = tvk_client_h(w);
    if (w->vbar.shown) draw_bar(top->surface.get(), w->vbar, RECT{ox + cw, oy, ox + cw + TVK_SCROLLBAR_SIZE, oy + ch}, clip, true);
    if (w->hbar.shown) draw_bar(top->surface.get(), w->hbar, RECT{ox, oy + ch, ox + cw, oy + ch + TVK_SCROLLBAR_SIZE}, clip, false);
    if (w->vbar.shown && w->hbar.shown)
        fill_surface(top->surface.get(),
                     tvk_rect_intersect(RECT{ox + cw, oy + ch, ox + cw + TVK_SCROLLBAR_SIZE, oy + ch + TVK_SCROLLBAR_SIZE}, clip),
                     kTrack);
    tvk_surface_touched(top->hwnd);
}

static bool same_bar(const TvkScrollBar& a, const TvkScrollBar& b) {
    return a.shown == b.shown && a.enabled == b.enabled && a.nMin == b.nMin && a.nMax == b.nMax &&
           a.nPage == b.nPage && a.nPos == b.nPos;
}

// Redraws the bars when one of them changed: the control sets its bars after
// every keystroke, mostly to what they already show.
static void redraw_if_changed(TvkWindow* w, const TvkScrollBar& before, const TvkScrollBar& now) {
    if (!same_bar(before, now)) tvk_draw_nonclient(w);
}

BOOL SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    TvkScrollBar* b = bar_of(w, bar);
    if (!b || !info) return FALSE;
    log_bar(TvkEv::ScrollInfo, hwnd, bar, 0, redraw ? TRUE : FALSE, info);
    const TvkScrollBar before = *b;
    if (info->fMask & SIF_RANGE) {
        b->nMin = info->nMin;
        b->nMax = info->nMax;
    }
    if (info->fMask & SIF_PAGE) b->nPage = info->nPage;
    if (info->fMask & SIF_POS) b->nPos = info->nPos;
    clamp_bar(b);
    redraw_if_changed(w, before, *b);
    return TRUE;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) noexcept {
    TvkScrollBar* b = bar_of(tvk_window(hwnd), bar);
    if (!b || !info) return FALSE;
    DWORD mask = info->fMask ? info->fMask : SIF_ALL;
    if (mask & SIF_RANGE) {
        info->nMin = b->nMin;
        info->nMax = b->nMax;
    }
    if (mask & SIF_PAGE) info->nPage = b->nPage;
    if (mask & SIF_POS) info->nPos = b->nPos;
    return TRUE;
}

BOOL SetScrollPos(HWND hwnd, int bar, int pos) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    TvkScrollBar* b = bar_of(w, bar);
    if (!b) return FALSE;
    log_bar(TvkEv::ScrollPos, hwnd, bar, pos, FALSE);
    const TvkScrollBar before = *b;
    b->nPos = pos;
    clamp_bar(b);
    redraw_if_changed(w, before, *b);
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, int bar, BOOL enable) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    TvkScrollBar* b = bar_of(w, bar);
    if (!b) return FALSE;
    log_bar(TvkEv::ScrollEnable, hwnd, bar, 0, enable ? TRUE : FALSE);
    const TvkScrollBar before = *b;
    b->enabled = enable != 0;
    redraw_if_changed(w, before, *b);
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    TvkScrollBar* b = bar_of(w, bar);
    if (!b) return FALSE;
    log_bar(TvkEv::ScrollShow, hwnd, bar, 0, show ? TRUE : FALSE);
    if (b->shown == (show != 0)) return TRUE;
    b->shown = show != 0;
    tvk_draw_nonclient(w);
    // A strip given back to the client area has no valid pixels yet.
    if (!b->shown) {
        RECT c = tvk_client_rect(w);
        tvk_invalidate(w, bar == HSB_VERT ? RECT{c.right - TVK_SCROLLBAR_SIZE, 0, c.right, c.bottom}
                                          : RECT{0, c.bottom - TVK_SCROLLBAR_SIZE, c.right, c.bottom},
                       true);
    }
    tvk_client_changed(hwnd);
    return TRUE;
}

BOOL GetScrollBarState(HWND hwnd, int bar, TVKSCROLLBARINFO* info) noexcept {
    TvkScrollBar* b = bar_of(tvk_window(hwnd), bar);
    if (!b || !info) return FALSE;
    *info = TVKSCROLLBARINFO{b->shown, b->enabled, b->nMin, b->nMax, b->nPage, b->nPos};
    return TRUE;
}
