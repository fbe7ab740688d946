// Painting: update regions, paint delivery, device contexts and their
// attributes, filling, dotted lines, pixels, pixel scrolling and the theme.
//
// A context handle is an id into a table; releasing a context or destroying
// its window removes the entry, so a stale handle finds nothing. The update
// region of a window is a short list of client rectangles; BeginPaint takes
// it over into the painting context, so what is invalidated while painting
// stays pending for the next round.
//
// Making a context may allocate (and fail: the call answers HDC_INVALID),
// though released contexts are kept for reuse, so that in the steady state
// it does not; releasing one, invalidating, delivering paints and scrolling
// pixels never allocate.
#include <algorithm>
#include <cstring>

#include "tvkbackend.h"
#include "tvkwindow.h"

namespace {

enum class DCKind { Client, Secondary, Paint };

struct DCEntry : TvkHeapRecord {
    TvkDC dc;
    DCKind kind = DCKind::Client;
    RECT base{};  // surface coordinates: the visible client area when made
};

using DCMap = TvkMap<HDC, std::unique_ptr<DCEntry>>;
DCMap g_dcs;
HDC g_next_dc = 0x100;

// Released entries with their map nodes, for the next contexts.
constexpr int kSpareDCs = 4;
DCMap::node_type g_spare[kSpareDCs];
int g_spares = 0;

// A map node holding a cleared entry: a spare one, or a new one (throws
// without memory).
DCMap::node_type take_node() {
    if (g_spares > 0) {
        DCMap::node_type node = std::move(g_spare[--g_spares]);
        DCEntry* e = node.mapped().get();
        TvkVector<RECT> rects = std::move(e->dc.paint_rects);  // keeps its room
        *e = DCEntry{};
        rects.clear();
        e->dc.paint_rects = std::move(rects);
        return node;
    }
    DCMap fresh;
    DCEntry* e = fresh.try_emplace(HDC_INVALID, std::make_unique<DCEntry>()).first->second.get();
    e->dc.paint_rects.reserve(kTvkMaxUpdateRects);  // a whole update region
    return fresh.extract(fresh.begin());
}

DCEntry* entry_of(HDC hdc) {
    auto it = g_dcs.find(hdc);
    if (it == g_dcs.end() || !tvk_window(it->second->dc.hwnd)) return nullptr;
    return it->second.get();
}

HDC new_dc_handle() {
    for (;;) {
        HDC h = g_next_dc++;
        if (g_next_dc <= 0) g_next_dc = 0x100;
        if (h > 0 && !g_dcs.count(h)) return h;
    }
}

constexpr size_t kMaxClipRects = 64;  // beyond: children are no longer cut out

// Appends the parts of `r` outside `hole` (up to four rectangles).
void subtract(const RECT& r, const RECT& hole, TvkVector<RECT>* out) {
    RECT h = tvk_rect_intersect(r, hole);
    if (tvk_rect_empty(h)) {
        out->push_back(r);
        return;
    }
    RECT parts[4] = {{r.left, r.top, r.right, h.top},
                     {r.left, h.bottom, r.right, r.bottom},
                     {r.left, h.top, h.left, h.bottom},
                     {h.right, h.top, r.right, h.bottom}};
    for (const RECT& p : parts)
        if (!tvk_rect_empty(p)) out->push_back(p);
}

// A window does not draw over its children: their window rectangles are cut
// out of what a context of the window may touch.
void cut_out_children(const TvkWindow* w, TvkVector<RECT>* rects) {
    for (HWND c : w->children) {
        const TvkWindow* child = tvk_window(c);
        if (!child || rects->size() > kMaxClipRects) continue;
        RECT hole = tvk_window_box(child);
        TvkVector<RECT> next;
        for (const RECT& r : *rects) subtract(r, hole, &next);
        rects->swap(next);
    }
}

// Sets the context's allowed rectangles (surface coordinates): the client
// rectangles `rects` within its base, less the children; an empty list then
// means nothing may be drawn.
template <class Rects>
void restrict_to(DCEntry* e, const Rects& rects, const TvkWindow* w) {
    TvkVector<RECT>& inside = e->dc.paint_rects;
    inside.clear();
    for (const RECT& r : rects) {
        RECT s = tvk_rect_intersect(tvk_rect_offset(r, e->dc.org_x, e->dc.org_y), e->base);
        if (!tvk_rect_empty(s)) inside.push_back(s);
    }
    cut_out_children(w, &inside);
    if (inside.empty()) e->base = e->dc.clip = RECT{0, 0, 0, 0};
}

// A new context of the window; a painting one is restricted to the update
// region. Throws (and nothing changed) without memory.
HDC make_dc(TvkWindow* w, DCKind kind) {
    TvkWindow* top = tvk_top(w);
    if (!top || !top->surface) return HDC_INVALID;
    DCMap::node_type node = take_node();
    DCEntry* e = node.mapped().get();
    e->kind = kind;
    e->dc.hwnd = w->hwnd;
    e->dc.surface = top->surface.get();
    tvk_client_origin(w, &e->dc.org_x, &e->dc.org_y);
    e->base = tvk_visible_clip(w);
    e->dc.clip = e->base;
    e->dc.font = w->font;
    if (kind == DCKind::Paint) {
        restrict_to(e, w->update, w);
    } else if (!w->children.empty()) {
        const RECT client[1] = {tvk_client_rect(w)};
        restrict_to(e, client, w);
    }
    node.key() = new_dc_handle();
    return g_dcs.insert(std::move(node)).position->first;
}

HDC new_dc(HWND hwnd, DCKind kind) {
    TvkWindow* w = tvk_window(hwnd);
    return w ? tvk_guard(HDC_INVALID, [&] { return make_dc(w, kind); }) : HDC_INVALID;
}

void release(HDC hdc) {
    auto it = g_dcs.find(hdc);
    if (it == g_dcs.end()) return;
    HWND owner = it->second->dc.hwnd;
    DCMap::node_type node = g_dcs.extract(it);
    if (g_spares < kSpareDCs) g_spare[g_spares++] = std::move(node);
    if (TvkWindow* w = tvk_window(owner)) tvk_surface_touched(tvk_top(w)->hwnd);
}

// The client rectangle of `rc` (null: the whole client area), clipped to it.
RECT client_part(const TvkWindow* w, const RECT* rc) {
    RECT client = tvk_client_rect(w);
    return rc ? tvk_rect_intersect(*rc, client) : client;
}

}  // namespace

TvkDC* tvk_get_dc(HDC hdc) {
    DCEntry* e = entry_of(hdc);
    return e ? &e->dc : nullptr;
}

void tvk_forget_window_dcs(HWND hwnd) {
    for (auto it = g_dcs.begin(); it != g_dcs.end();)
        it = it->second->dc.hwnd == hwnd ? g_dcs.erase(it) : std::next(it);
}

void tvk_reset_dcs() {
    while (g_spares > 0) g_spare[--g_spares] = DCMap::node_type{};
}

void tvk_surface_touched(HWND top) {
    if (TvkWindow* w = tvk_window(top)) ++w->surfaceVersion;
}

unsigned long tvkSurfaceVersion(HWND top) {
    TvkWindow* w = tvk_window(top);
    return w ? w->surfaceVersion : 0;
}

// --- update regions ---------------------------------------------------------------------

void tvk_invalidate(TvkWindow* w, const RECT& rc, bool erase) {
    RECT r = tvk_rect_intersect(rc, tvk_client_rect(w));
    if (tvk_rect_empty(r)) return;
    w->erase = w->erase || erase;
    auto& u = w->update;
    for (const RECT& x : u)
        if (tvk_rect_contains(x, r)) return;
    u.erase(std::remove_if(u.begin(), u.end(), [&](const RECT& x) { return tvk_rect_contains(r, x); }), u.end());
    u.push_back(r);  // within the room reserved at creation
    if (u.size() > kTvkMaxUpdateRects) {
        RECT bound = u[0];
        for (const RECT& x : u) bound = tvk_rect_union(bound, x);
        u.assign(1, bound);
    }
}

BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    if (!w) return FALSE;
    TvkEvent ev{};
    ev.kind = TvkEv::Invalidate;
    ev.hwnd = hwnd;
    ev.rc = rc ? *rc : tvk_client_rect(w);
    ev.flag = erase ? TRUE : FALSE;
    tvk_log(ev);
    tvk_invalidate(w, client_part(w, rc), erase != 0);
    return TRUE;
}

BOOL tvkGetUpdateRegion(HWND hwnd, std::vector<RECT>* rects, BOOL* erase) {
    TvkWindow* w = tvk_window(hwnd);
    if (!w) return FALSE;
    if (rects) rects->assign(w->update.begin(), w->update.end());
    if (erase) *erase = w->erase ? TRUE : FALSE;
    return TRUE;
}

// HM_PAINT carries the update region as a clip region that lives for the
// message: a copy, linked in place.
struct RegionCopy {
    CLIPRECT nodes[kTvkMaxUpdateRects];
    CLIPRGN rgn{};
    explicit RegionCopy(const TvkVector<RECT>& rects) {
        size_t n = std::min(rects.size(), kTvkMaxUpdateRects);
        for (size_t i = 0; i < n; ++i) {
            nodes[i].rc = rects[i];
            nodes[i].next = i + 1 < n ? &nodes[i + 1] : nullptr;
            rgn.rcBound = i == 0 ? rects[i] : tvk_rect_union(rgn.rcBound, rects[i]);
        }
        rgn.head = n ? &nodes[0] : nullptr;
        rgn.tail = n ? &nodes[n - 1] : nullptr;
    }
};

static void deliver_paint(HWND hwnd) {
    TvkWindow* w = tvk_window(hwnd);
    if (!w || w->update.empty()) return;
    RegionCopy copy(w->update);
    SendMessage(hwnd, HM_PAINT, 0, (LPARAM)&copy.rgn);
}

BOOL UpdateWindow(HWND hwnd) noexcept {
    if (!tvk_window(hwnd)) return FALSE;
    return tvk_guard(FALSE, [&] {
        for (HWND h : tvk_subtree(hwnd)) deliver_paint(h);
        return TRUE;
    });
}

// The first window (in creation order) with a pending paint, or 0.
HWND tvk_next_paint() {
    for (HWND h : tvk_all_windows()) {
        TvkWindow* w = tvk_window(h);
        if (w && !w->update.empty()) return h;
    }
    return 0;
}

void tvk_dispatch_paint(HWND hwnd) { deliver_paint(hwnd); }

HDC BeginPaint(HWND hwnd) noexcept {
    HDC hdc = new_dc(hwnd, DCKind::Paint);
    TvkWindow* w = tvk_window(hwnd);
    if (!w || !entry_of(hdc)) return HDC_INVALID;
    bool erase = w->erase;
    w->update.clear();
    w->erase = false;
    if (erase) SendMessage(hwnd, HM_ERASEBKGND, (WPARAM)hdc, 0);
    return hdc;
}

void EndPaint(HWND hwnd, HDC hdc) noexcept {
    auto it = g_dcs.find(hdc);
    if (it == g_dcs.end() || it->second->kind != DCKind::Paint || it->second->dc.hwnd != hwnd) return;
    release(hdc);
}

HDC GetClientDC(HWND hwnd) noexcept { return new_dc(hwnd, DCKind::Client); }

void ReleaseDC(HDC hdc) noexcept {
    auto it = g_dcs.find(hdc);
    if (it != g_dcs.end() && it->second->kind == DCKind::Client) release(hdc);
}

HDC GetSecondaryClientDC(HWND hwnd) noexcept { return new_dc(hwnd, DCKind::Secondary); }

void ReleaseSecondaryDC(HWND hwnd, HDC hdc) noexcept {
    auto it = g_dcs.find(hdc);
    if (it != g_dcs.end() && it->second->kind == DCKind::Secondary && it->second->dc.hwnd == hwnd) release(hdc);
}

// --- attributes ---------------------------------------------------------------------------

DWORD SetDCAttr(HDC hdc, int attr, DWORD value) noexcept {
    TvkDC* dc = tvk_get_dc(hdc);
    if (!dc) return 0;
    DWORD old = GetDCAttr(hdc, attr);
    switch (attr) {
        case HDCA_BKCOLOR: dc->bk_color = value & 0xFFFFFF; break;
        case HDCA_PENCOLOR: dc->pen_color = value & 0xFFFFFF; break;
        case HDCA_BRUSHCOLOR: dc->brush_color = value & 0xFFFFFF; break;
        case HDCA_TEXTCOLOR: dc->text_color = value & 0xFFFFFF; break;
        case HDCA_BKMODE: dc->bk_mode = value == HBM_TRANSPARENT ? HBM_TRANSPARENT : HBM_OPAQUE; break;
        default: return 0;
    }
    return old;
}

DWORD GetDCAttr(HDC hdc, int attr) noexcept {
    TvkDC* dc = tvk_get_dc(hdc);
    if (!dc) return 0;
    switch (attr) {
        case HDCA_BKCOLOR: return dc->bk_color;
        case HDCA_PENCOLOR: return dc->pen_color;
        case HDCA_BRUSHCOLOR: return dc->brush_color;
        case HDCA_TEXTCOLOR: return dc->text_color;
        case HDCA_BKMODE: return (DWORD)dc->bk_mode;
        default: return 0;
    }
}

gal_pixel GetWindowBkColor(HWND hwnd) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    return w ? w->bkColor : 0;
}

gal_pixel SetWindowBkColor(HWND hwnd, gal_pixel color) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    if (!w) return 0;
    gal_pixel old = w->bkColor;
    w->bkColor = color & 0xFFFFFF;
    return old;
}

// The theme: one colour per window element, the same for every window.
gal_pixel GetWindowElementPixelEx(HWND, HDC, int element) noexcept {
    switch (element) {
        case HWE_TEXT_NORMAL: return 0x000000;
        case HWE_TEXT_SELECTED: return 0xFFFFFF;
        case HWE_TEXT_DISABLED: return 0x808080;
        case HWE_BACK_WINDOW: return 0xFFFFFF;
        case HWE_BACK_SELECTED: return 0x3366CC;
        case HWE_BACK_SELECTED_NOFOCUS: return 0xC8C8C8;
        case HWE_BORDER: return 0x7F8794;
        default: return 0xFF00FF;  // stands out in a screenshot
    }
}

// --- drawing ---------------------------------------------------------------------------------

static RECT client_box(int x, int y, long long w, long long h) {
    return RECT{tvk_clamp_coord(x), tvk_clamp_coord(y), tvk_clamp_coord(x + w), tvk_clamp_coord(y + h)};
}

void FillBox(HDC hdc, int x, int y, int w, int h) noexcept {
    TvkDC* dc = tvk_get_dc(hdc);
    if (!dc || w <= 0 || h <= 0) return;
    tvk_dc_fill_rect(dc, client_box(x, y, w, h), dc->brush_color);
}

void ClipRectIntersect(HDC hdc, const RECT* rc) noexcept {
    TvkDC* dc = tvk_get_dc(hdc);
    if (!dc || !rc) return;
    dc->clip = tvk_rect_intersect(dc->clip, tvk_rect_offset(*rc, dc->org_x, dc->org_y));
}

void SelectClipRect(HDC hdc, const RECT* rc) noexcept {
    DCEntry* e = entry_of(hdc);
    if (!e) return;
    e->dc.clip = rc ? tvk_rect_intersect(e->base, tvk_rect_offset(*rc, e->dc.org_x, e->dc.org_y)) : e->base;
}

void DrawHVDotLine(HDC hdc, int x, int y, int w_h, BOOL horizontal) noexcept {
    TvkDC* dc = tvk_get_dc(hdc);
    if (!dc || w_h <= 0) return;
    // Only the part that can reach the clip rectangle is walked.
    long long from = 0, to = w_h;
    long long lo = horizontal ? (long long)dc->clip.left - dc->org_x - x : (long long)dc->clip.top - dc->org_y - y;
    long long hi = horizontal ? (long long)dc->clip.right - dc->org_x - x : (long long)dc->clip.bottom - dc->org_y - y;
    from = std::max(from, lo);
    to = std::min(to, hi);
    if (from & 1) ++from;
    for (long long i = from; i < to; i += 2) {
        if (horizontal)
            tvk_dc_set_pixel(dc, (int)(x + i), y, dc->pen_color);
        else
            tvk_dc_set_pixel(dc, x, (int)(y + i), dc->pen_color);
    }
}

void SetPixel(HDC hdc, int x, int y, gal_pixel color) noexcept { tvk_dc_set_pixel(tvk_get_dc(hdc), x, y, color); }

gal_pixel GetPixel(HDC hdc, int x, int y) noexcept {
    TvkDC* dc = tvk_get_dc(hdc);
    if (!dc || !dc->surface) return 0;
    long long sx = (long long)x + dc->org_x, sy = (long long)y + dc->org_y;
    if (sx < dc->clip.left || sx >= dc->clip.right || sy < dc->clip.top || sy >= dc->clip.bottom) return 0;
    if (sx < 0 || sy < 0 || sx >= dc->surface->width || sy >= dc->surface->height) return 0;
    return dc->surface->pixels[(size_t)sy * (size_t)dc->surface->width + (size_t)sx];
}

gal_pixel tvkGetClientPixel(HWND hwnd, int x, int y) {
    TvkWindow* w = tvk_window(hwnd);
    if (!w) return 0;
    TvkWindow* top = tvk_top(w);
    int ox, oy;
    tvk_client_origin(w, &ox, &oy);
    long long sx = (long long)x + ox, sy = (long long)y + oy;
    const TvkSurface* s = top->surface.get();
    if (!s || sx < 0 || sy < 0 || sx >= s->width || sy >= s->height) return 0;
    return s->pixels[(size_t)sy * (size_t)s->width + (size_t)sx];
}

const TvkSurface* tvkGetSurface(HWND top) {
    TvkWindow* w = tvk_window(top);
    return w && !w->parent ? w->surface.get() : nullptr;
}

// --- pixel scrolling ------------------------------------------------------------------------

// Moves the pixels of the surface rectangle `s` by (dx, dy) in place, row by
// row in the order that reads every row before it is written; what would
// come from outside `s` is left as it was.
static void move_pixels(TvkSurface* surf, const RECT& s, int dx, int dy) {
    int w = s.right - s.left, h = s.bottom - s.top;
    int x0 = std::max(0, dx), x1 = std::min(w, w + dx);
    int y0 = std::max(0, dy), y1 = std::min(h, h + dy);
    if (x0 >= x1 || y0 >= y1) return;
    auto row = [&](int y) { return surf->pixels.data() + (ptrdiff_t)(s.top + y) * surf->width + s.left; };
    for (int i = 0; i < y1 - y0; ++i) {
        int y = dy > 0 ? y1 - 1 - i : y0 + i;
        memmove(row(y) + x0, row(y - dy) + (x0 - dx), (size_t)(x1 - x0) * sizeof(gal_pixel));
    }
}

// The update region follows the pixels: what lay inside the scrolled
// rectangle moves with them (and is clipped to it); a rectangle that lies
// partly outside also stays where it is, which only repaints a little more.
static void move_update_region(TvkWindow* w, const RECT& r, int dx, int dy) {
    RECT next[2 * kTvkMaxUpdateRects + 2];
    size_t n = 0;
    for (const RECT& u : w->update) {
        RECT in = tvk_rect_intersect(u, r);
        if (tvk_rect_empty(in) || !tvk_rect_contains(r, u)) next[n++] = u;
        if (tvk_rect_empty(in)) continue;
        RECT moved = tvk_rect_intersect(tvk_rect_offset(in, dx, dy), r);
        if (!tvk_rect_empty(moved)) next[n++] = moved;
    }
    w->update.clear();
    for (size_t i = 0; i < n; ++i) tvk_invalidate(w, next[i], false);
}

// The parts of `r` that no pixel of `r` moved onto.
static void invalidate_uncovered(TvkWindow* w, const RECT& r, int dx, int dy) {
    RECT band = r;
    if (dy > 0) band.bottom = std::min(r.bottom, r.top + dy);
    if (dy < 0) band.top = std::max(r.top, r.bottom + dy);
    if (dy != 0) tvk_invalidate(w, band, true);
    RECT rest = r;
    if (dy > 0) rest.top = std::min(r.bottom, r.top + dy);
    if (dy < 0) rest.bottom = std::max(r.top, r.bottom + dy);
    if (dx > 0) rest.right = std::min(r.right, r.left + dx);
    if (dx < 0) rest.left = std::max(r.left, r.right + dx);
    if (dx != 0) tvk_invalidate(w, rest, true);
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    if (!w) return FALSE;
    TvkEvent ev{};
    ev.kind = TvkEv::ScrollWindow;
    ev.hwnd = hwnd;
    ev.a = dx;
    ev.b = dy;
    ev.rc = scroll ? *scroll : tvk_client_rect(w);
    tvk_log(ev);

    RECT r = client_part(w, scroll);
    if (clip) r = tvk_rect_intersect(r, *clip);
    int ox, oy;
    tvk_client_origin(w, &ox, &oy);
    r = tvk_rect_intersect(r, tvk_rect_offset(tvk_visible_clip(w), -ox, -oy));
    if (tvk_rect_empty(r) || (dx == 0 && dy == 0)) return TRUE;
    dx = std::clamp(dx, -(r.right - r.left), r.right - r.left);
    dy = std::clamp(dy, -(r.bottom - r.top), r.bottom - r.top);
    TvkWindow* top = tvk_top(w);
    move_pixels(top->surface.get(), tvk_rect_offset(r, ox, oy), dx, dy);
    move_update_region(w, r, dx, dy);
    invalidate_uncovered(w, r, dx, dy);
    tvk_surface_touched(top->hwnd);
    return TRUE;
}

std::string tvk_check_dcs() {
    for (auto& [h, e] : g_dcs) {
        if (h <= 0) return "context handle not positive";
        TvkWindow* w = tvk_window(e->dc.hwnd);
        if (!w) continue;  // its window is going; the entry goes with it
        if (e->dc.surface != tvk_top(w)->surface.get()) return "context draws into another surface";
        if (!tvk_rect_contains(e->base, e->dc.clip) && !tvk_rect_empty(e->dc.clip))
            return "context clip outside its base";
    }
    return "";
}
