// Windows: the handle table, classes, creation and (deferred) destruction,
// synchronous messages, the default procedures, window data, styles,
// captions, fonts, rectangles and coordinates.
#include "tvkwindow.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "tvkbackend.h"

namespace {

constexpr HWND kFirstHandle = 0x10001;
constexpr int kMaxDepth = 64;          // nesting of child windows
constexpr int kMaxTopLevelSize = 4096; // a top-level surface is at most this wide and tall
constexpr int kMaxSizeRounds = 8;      // HM_SIZECHANGED repeats for one change

// Each class sits in its own allocation, so the plain pointers that windows keep in cls stay valid
// while the vector grows.
TvkVector<std::unique_ptr<TvkClass>> g_classes;
// Owns every window record. A window procedure may destroy windows, so code that calls one keeps
// the handle and looks the record up again afterwards.
TvkMap<HWND, std::unique_ptr<TvkWindow>> g_windows;
HWND g_next_handle = kFirstHandle;
// Roots waiting for their subtree to be idle, in the order they were
// destroyed; room for every window is reserved when one is created.
TvkVector<HWND> g_pending_destroy;
// Set while run_pending_destructions works through the list, so that a nested call only leaves its
// root queued.
bool g_tearing_down = false;

// Finds a record in any state. Destruction works on windows already marked Dying, which tvk_window
// hides, so it has to look them up here.
TvkWindow* any_window(HWND h) {
    auto it = g_windows.find(h);
    return it == g_windows.end() ? nullptr : it->second.get();
}

const TvkClass* find_class(const char* name) {
    if (!name) return nullptr;
    for (auto& c : g_classes)
        if (strcasecmp(c->name.c_str(), name) == 0) return c.get();
    return nullptr;
}

HWND new_handle() {
    for (;;) {
        HWND h = g_next_handle++;
        // Zero means no window, so the counter jumps over it when it wraps.
        if (g_next_handle == 0) g_next_handle = kFirstHandle;
        // After a wrap an old window may still hold the number, so taken handles are skipped.
        if (h != 0 && !g_windows.count(h)) return h;
    }
}

// Allocates with tvkMalloc because SetWindowCaption releases the old caption with tvkFree. A null
// source gives an empty string; a null result means that memory ran out.
char* copy_string(const char* s) {
    if (!s) s = "";
    size_t n = strlen(s);
    char* p = static_cast<char*>(tvkMalloc(n + 1));
    if (p) memcpy(p, s, n + 1);
    return p;
}

}  // namespace

// --- rectangles and coordinates -----------------------------------------------------

int tvk_clamp_coord(long long v) {
    // The argument is long long so that callers can add offsets to ints without overflow before
    // the result is brought back into range.
    return (int)std::clamp<long long>(v, -(long long)kTvkMaxCoord * 4, (long long)kTvkMaxCoord * 4);
}

RECT tvk_rect_intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Disjoint rectangles cross over: {0,0,10,10} and {20,0,30,10} give {20,0,10,10}. Every empty
    // result becomes all zeros, so callers meet a single form of it.
    if (tvk_rect_empty(r)) r = RECT{0, 0, 0, 0};
    return r;
}

RECT tvk_rect_offset(const RECT& r, int dx, int dy) {
    return RECT{tvk_clamp_coord((long long)r.left + dx), tvk_clamp_coord((long long)r.top + dy),
                tvk_clamp_coord((long long)r.right + dx), tvk_clamp_coord((long long)r.bottom + dy)};
}

// An empty input still counts with its coordinates: {0,0,0,0} with {5,5,9,9} gives {0,0,9,9}.
// Callers that want it ignored must test first.
RECT tvk_rect_union(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Shared edges count as inside.
bool tvk_rect_contains(const RECT& o, const RECT& i) {
    return i.left >= o.left && i.top >= o.top && i.right <= o.right && i.bottom <= o.bottom;
}

TvkWindow* tvk_window(HWND h) {
    TvkWindow* w = any_window(h);
    // A window in state Destroying is still found, so its procedure can use the ordinary calls
    // while it handles HM_DESTROY.
    return w && w->state != TvkWinState::Dying ? w : nullptr;
}

TvkWindow* tvk_top(TvkWindow* w) {
    while (w && w->parent) {
        TvkWindow* p = any_window(w->parent);
        if (!p) break;
        w = p;
    }
    return w;
}

int tvk_border(const TvkWindow* w) { return (w->style & HWS_BORDER) ? TVK_BORDER_SIZE : 0; }

int tvk_client_w(const TvkWindow* w) {
    // The vertical bar takes from the width and the horizontal bar from the height. A window too
    // small for its border and bar gets a client size of 0, not a negative one.
    long long cw = (long long)w->rect.right - w->rect.left - 2 * tvk_border(w) - (w->vbar.shown ? TVK_SCROLLBAR_SIZE : 0);
    return (int)std::max<long long>(cw, 0);
}

int tvk_client_h(const TvkWindow* w) {
    long long ch = (long long)w->rect.bottom - w->rect.top - 2 * tvk_border(w) - (w->hbar.shown ? TVK_SCROLLBAR_SIZE : 0);
    return (int)std::max<long long>(ch, 0);
}

RECT tvk_client_rect(const TvkWindow* w) { return RECT{0, 0, tvk_client_w(w), tvk_client_h(w)}; }

// The window's corner on the surface: the offsets of every child on the way
// up, each inside its parent's border; a top-level window's corner is the
// surface's.
static void window_origin(const TvkWindow* w, long long* x, long long* y) {
    *x = *y = 0;
    // The loop ends at the window without a parent, so a top-level window's own rect, which is its
    // screen position, is not added. client_screen_origin adds it where it is wanted.
    while (w && w->parent) {
        const TvkWindow* p = any_window(w->parent);
        *x += w->rect.left + (p ? tvk_border(p) : 0);
        *y += w->rect.top + (p ? tvk_border(p) : 0);
        w = p;
    }
}

// The client area begins inside the border; the scroll bars lie at its
// right and bottom.
void tvk_client_origin(const TvkWindow* w, int* x, int* y) {
    long long ox, oy;
    window_origin(w, &ox, &oy);
    *x = tvk_clamp_coord(ox + tvk_border(w));
    *y = tvk_clamp_coord(oy + tvk_border(w));
}

RECT tvk_window_box(const TvkWindow* w) {
    long long ox, oy;
    window_origin(w, &ox, &oy);
    return RECT{tvk_clamp_coord(ox), tvk_clamp_coord(oy), tvk_clamp_coord(ox + w->rect.right - w->rect.left),
                tvk_clamp_coord(oy + w->rect.bottom - w->rect.top)};
}

// Works in surface coordinates: the client area is cut by that of each ancestor in turn and at
// last by the surface itself, so a child never shows outside its parents.
RECT tvk_visible_clip(const TvkWindow* w) {
    int ox, oy;
    tvk_client_origin(w, &ox, &oy);
    RECT clip = tvk_rect_offset(tvk_client_rect(w), ox, oy);
    const TvkWindow* top = w;
    for (const TvkWindow* p = w->parent ? any_window(w->parent) : nullptr; p;
         p = p->parent ? any_window(p->parent) : nullptr) {
        int px, py;
        tvk_client_origin(p, &px, &py);
        clip = tvk_rect_intersect(clip, tvk_rect_offset(tvk_client_rect(p), px, py));
        top = p;
    }
    // Only the outermost window has a surface; without one there is nothing to draw on and the
    // clip is empty.
    if (!top->surface) return RECT{0, 0, 0, 0};
    return tvk_rect_intersect(clip, RECT{0, 0, top->surface->width, top->surface->height});
}

// Returns handles rather than records, so a caller may run code that destroys windows while it
// walks the list, provided that it looks each one up again.
TvkVector<HWND> tvk_all_windows() {
    TvkVector<HWND> v;
    for (auto& [h, w] : g_windows)
        if (w->state != TvkWinState::Dying) v.push_back(h);
    return v;
}

// Calls f on the record of every window of the subtree, parents before
// children; f must not change the tree.
template <class F>
static void each_in_subtree(HWND h, F&& f) {
    TvkWindow* w = any_window(h);
    if (!w) return;
    f(w);
    for (HWND c : w->children) each_in_subtree(c, f);
}

// Includes windows marked Dying, because the walk uses any_window.
TvkVector<HWND> tvk_subtree(HWND h) {
    TvkVector<HWND> v;
    each_in_subtree(h, [&](TvkWindow* w) { v.push_back(w->hwnd); });
    return v;
}

// --- classes --------------------------------------------------------------------------

int AddNewControlClass(const WNDCLASS* cls) noexcept {
    if (!cls || !cls->spClassName || !cls->spClassName[0] || !cls->WinProc) return -1;
    // A name can be registered once. find_class ignores case, so a name that differs only in case
    // is refused too.
    if (find_class(cls->spClassName)) return -1;
    return tvk_guard(-1, [&] {
        auto c = std::make_unique<TvkClass>();
        c->name = cls->spClassName;
        c->rec = *cls;
        // The record must point at the class's own copy of the name, since the caller's string may
        // not outlive this call. The class stays at its address when the pointer moves into the
        // vector.
        c->rec.spClassName = c->name.c_str();
        g_classes.push_back(std::move(c));
        return 0;
    });
}

BOOL IsControlClassRegistered(const char* name) noexcept { return find_class(name) ? TRUE : FALSE; }

// --- messages ---------------------------------------------------------------------------

static void run_pending_destructions();

// Calls the procedure with the window marked busy, so that a DestroyWindow
// from inside waits until the outermost of its messages has returned.
static LRESULT call_proc(TvkWindow* w, int message, WPARAM wParam, LPARAM lParam) noexcept {
    // Taken before the call, because the procedure may install another one through
    // SetWindowCallbackProc while it runs.
    WNDPROC proc = w->proc;
    HWND h = w->hwnd;
    if (!proc) return 0;
    ++w->busy;
    LRESULT r = proc(h, message, wParam, lParam);
    TvkWindow* after = any_window(h);  // still in the table: it was busy
    // Nested messages raise the count to 2 or more, and only the return that brings it to 0 looks
    // at the pending list. The whole list is tried, because this window may have been holding up
    // the destruction of a parent rather than its own.
    if (after && --after->busy == 0 && !g_pending_destroy.empty()) run_pending_destructions();
    return r;
}

LRESULT SendMessage(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) noexcept {
    // A window marked Dying receives nothing through here; its HM_DESTROY comes from tear_down,
    // which uses call_proc directly.
    TvkWindow* w = tvk_window(hwnd);
    return w ? call_proc(w, message, wParam, lParam) : 0;
}

void NotifyParentEx(HWND hwnd, int id, int code, DWORD_PTR) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    if (!w || !w->parent) return;
    // The id goes into the low 16 bits and the code into the next 16: id 5 with code 2 gives
    // 0x20005. Masking keeps a negative id from spilling into the code, so -1 becomes 0xFFFF.
    WPARAM wp = ((WPARAM)(unsigned)id & 0xFFFFu) | (((WPARAM)(unsigned)code & 0xFFFFu) << 16);
    SendMessage(w->parent, HM_COMMAND, wp, (LPARAM)hwnd);
}

int GetDlgCtrlID(HWND hwnd) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    return w ? w->id : 0;
}

WNDPROC SetWindowCallbackProc(HWND hwnd, WNDPROC proc) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    // A null procedure is refused, which keeps proc set in every record as check_window demands.
    if (!w || !proc) return nullptr;
    WNDPROC old = w->proc;
    w->proc = proc;
    return old;
}

WNDPROC GetWindowCallbackProc(HWND hwnd) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    return w ? w->proc : nullptr;
}

// Keeps the update region inside a client area that shrank.
static void clip_update_region(TvkWindow* w) {
    // With a client width cut from 100 to 60, {50,0,90,10} becomes {50,0,60,10}, while
    // {70,0,90,10} ends up empty and is removed. tvkCheckHost rejects empty or outlying update
    // rectangles.
    RECT client = tvk_client_rect(w);
    for (RECT& r : w->update) r = tvk_rect_intersect(r, client);
    std::erase_if(w->update, [](const RECT& r) { return tvk_rect_empty(r); });
}

void tvk_client_changed(HWND hwnd) {
    TvkWindow* w = tvk_window(hwnd);
    if (!w) return;
    clip_update_region(w);
    // A size change made inside the HM_SIZECHANGED handler is only noted here. The loop of the
    // outer call sends the message again, so the handler is not entered twice at once.
    if (w->sizing) {
        w->sizePending = true;
        return;
    }
    // The limit stops a handler that changes its own size on every message from looping forever.
    for (int round = 0; round < kMaxSizeRounds; ++round) {
        w->sizePending = false;
        RECT rc = tvk_client_rect(w);
        w->sizing = 1;
        call_proc(w, HM_SIZECHANGED, 0, (LPARAM)&rc);
        // The handler may have destroyed the window, so the old pointer must not be used before
        // this lookup.
        w = tvk_window(hwnd);
        if (!w) return;
        w->sizing = 0;
        RECT now = tvk_client_rect(w);
        // A handler told of 100 by 50 that resizes to 80 by 50 and back has already seen the final
        // size, so no further message is sent.
        if (!w->sizePending || (now.right == rc.right && now.bottom == rc.bottom)) return;
    }
}

// --- default procedures -------------------------------------------------------------

static void erase_background(HWND hwnd, HDC hdc, const RECT* rc) {
    TvkWindow* w = tvk_window(hwnd);
    if (!w) return;
    // When the message carries no known device context, one is taken for the client area and
    // released again below; one passed in stays with its sender.
    bool own = tvk_get_dc(hdc) == nullptr;
    if (own) hdc = GetClientDC(hwnd);
    TvkDC* dc = tvk_get_dc(hdc);
    if (dc) tvk_dc_fill_rect(dc, rc ? *rc : tvk_client_rect(w), w->bkColor);
    if (own) ReleaseDC(hdc);
}

static LRESULT default_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam, bool closes) {
    TvkWindow* w = tvk_window(hwnd);
    if (!w) return 0;
    switch (message) {
        case HM_ERASEBKGND:
            erase_background(hwnd, (HDC)wParam, reinterpret_cast<const RECT*>(lParam));
            return 0;
        case HM_SETCURSOR:
            SetCursorEx(w->cursor, FALSE);
            return 0;
        case HM_PAINT:  // validate, so that an unpainted window does not ask forever
            EndPaint(hwnd, BeginPaint(hwnd));
            return 0;
        case HM_CLOSE:
            // closes is false for controls, so HM_CLOSE sent to a control leaves it in place,
            // while plain windows and dialogs are destroyed.
            if (closes) DestroyWindow(hwnd);
            return 0;
        default:
            return 0;
    }
}

LRESULT DefaultWindowProc(HWND h, int m, WPARAM w, LPARAM l) noexcept { return default_proc(h, m, w, l, true); }
static LRESULT def_dialog_proc(HWND h, int m, WPARAM w, LPARAM l) { return default_proc(h, m, w, l, true); }
static LRESULT def_control_proc(HWND h, int m, WPARAM w, LPARAM l) { return default_proc(h, m, w, l, false); }

WNDPROC __tvk_def_proc[3] = {DefaultWindowProc, def_dialog_proc, def_control_proc};

// --- creation ---------------------------------------------------------------------------

static RECT clamp_window_rect(int x, int y, int w, int h, bool topLevel) {
    // Top-level windows have their own limit because each allocates a pixel for every point of its
    // rectangle: 4096 by 4096 is already 16,777,216 pixels.
    int maxSize = topLevel ? kMaxTopLevelSize : kTvkMaxCoord;
    int cx = std::clamp(x, -kTvkMaxCoord, kTvkMaxCoord), cy = std::clamp(y, -kTvkMaxCoord, kTvkMaxCoord);
    // Negative sizes become 0, so the rectangle is never inverted. Right and bottom stay within
    // twice kTvkMaxCoord, below the limit of tvk_clamp_coord.
    return RECT{cx, cy, cx + std::clamp(w, 0, maxSize), cy + std::clamp(h, 0, maxSize)};
}

// Makes a top-level window's surface as large as the window rectangle `r`,
// keeping what it shows; throws (the surface as it was) without memory.
static void resize_surface(TvkWindow* w, const RECT& r) {
    // Children have no surface of their own and draw on that of their top-level window.
    if (!w->surface) return;
    TvkSurface& s = *w->surface;
    int nw = r.right - r.left, nh = r.bottom - r.top;
    if (nw == s.width && nh == s.height) return;
    // Allocated before the surface is touched, so a failure leaves the old picture and size
    // together. Pixels that the copy does not reach keep the background colour.
    TvkVector<gal_pixel> px((size_t)nw * (size_t)nh, w->bkColor);
    // Rows differ in length, so they are copied one by one. Going from 100 by 50 to 80 by 60
    // copies 50 rows of 80 pixels and leaves the last 10 rows in the background colour.
    for (int y = 0; y < std::min(nh, s.height); ++y)
        std::copy_n(s.pixels.begin() + (ptrdiff_t)y * s.width, std::min(nw, s.width),
                    px.begin() + (ptrdiff_t)y * nw);
    s.pixels.swap(px);
    s.width = nw;
    s.height = nh;
    tvk_surface_touched(w->hwnd);
}

// Makes the record and enters it into the table and the tree; throws (and
// nothing changed) without memory.
static TvkWindow* make_window(const TvkClass* cls, const char* caption, DWORD style, DWORD exStyle, int id,
                              const RECT& rect, TvkWindow* parent, DWORD_PTR addData) {
    auto w = std::make_unique<TvkWindow>();
    w->caption = copy_string(caption);
    if (!w->caption) throw std::bad_alloc();
    // Reserved now so that this many update rectangles can be held later without allocating.
    w->update.reserve(kTvkMaxUpdateRects + 1);
    w->hwnd = new_handle();
    w->cls = cls;
    w->parent = parent ? parent->hwnd : 0;
    w->depth = parent ? parent->depth + 1 : 0;
    w->id = id;
    // Class style bits are added to the caller's, so a caller cannot leave one out at creation.
    w->style = style | cls->rec.dwStyle;
    w->exStyle = exStyle | cls->rec.dwExStyle;
    w->font = GetSystemFont();
    w->rect = rect;
    w->add1 = addData;
    w->proc = cls->rec.WinProc;
    w->bkColor = cls->rec.iBkColor & 0xFFFFFF;
    w->cursor = cls->rec.hCursor;
    w->hbar.shown = (w->style & HWS_HSCROLL) != 0;
    w->vbar.shown = (w->style & HWS_VSCROLL) != 0;
    if (!parent) {
        w->surface = std::make_unique<TvkSurface>();
        resize_surface(w.get(), rect);
    }
    // Everything that may throw comes before the tree changes. With room reserved in the parent's
    // list, the push_back after emplace cannot fail and leave a window that its parent does not
    // list.
    g_pending_destroy.reserve(g_windows.size() + 1);
    if (parent) parent->children.reserve(parent->children.size() + 1);
    // w is empty once it has been moved into the table, so the record is reached through this
    // pointer.
    TvkWindow* raw = w.get();
    g_windows.emplace(raw->hwnd, std::move(w));
    if (parent) parent->children.push_back(raw->hwnd);
    return raw;
}

HWND CreateWindowEx(const char* className, const char* caption, DWORD style, DWORD exStyle, int id, int x,
                    int y, int w, int h, HWND parent, DWORD_PTR addData) noexcept {
    const TvkClass* cls = find_class(className);
    TvkWindow* p = parent ? any_window(parent) : nullptr;
    // The parent must be Alive: a child added to a tree that is being destroyed could outlive its
    // parent. Depth counts from 0 at the top-level window, so the deepest allowed is 63, which
    // bounds the recursion over subtrees.
    if (!cls || (parent && (!p || p->state != TvkWinState::Alive || p->depth + 1 >= kMaxDepth))) return 0;
    TvkWindow* win = tvk_guard<TvkWindow*>(nullptr, [&] {
        return make_window(cls, caption, style, exStyle, id, clamp_window_rect(x, y, w, h, !parent), p, addData);
    });
    if (!win) return 0;
    HWND hwnd = win->hwnd;
    // Holds the values as stored, after clamping and with the class style bits added, so they can
    // differ from the arguments.
    TVKCREATEINFO ci{cls->name.c_str(), win->caption, win->style, win->exStyle, id, win->rect.left,
                     win->rect.top, win->rect.right - win->rect.left, win->rect.bottom - win->rect.top,
                     parent, addData};
    // The window is already in the table and the tree, so the procedure can create children and
    // send messages from HM_CREATE.
    LRESULT r = call_proc(win, HM_CREATE, 0, (LPARAM)&ci);
    win = tvk_window(hwnd);
    if (!win) return 0;  // destroyed itself while being created
    if (r == -1) {
        // Refused: HM_DESTROY lets the procedure release what HM_CREATE set up.
        DestroyWindow(hwnd);
        return 0;
    }
    // Painting and the first HM_SIZECHANGED wait until HM_CREATE has accepted the window, so the
    // procedure sees neither before its own set-up unless it causes them itself.
    tvk_invalidate(win, tvk_client_rect(win), true);
    tvk_draw_nonclient(win);
    tvk_client_changed(hwnd);
    // The HM_SIZECHANGED handler may have destroyed the window, so the handle is checked once
    // more.
    return tvk_window(hwnd) ? hwnd : 0;
}

// --- destruction ------------------------------------------------------------------------

static bool subtree_busy(HWND root) {
    bool busy = false;
    each_in_subtree(root, [&](TvkWindow* w) { busy = busy || w->busy > 0; });
    return busy;
}

static void free_window(HWND h) {
    TvkWindow* w = any_window(h);
    if (!w) return;
    // The handle is dropped from device contexts, input and timers while the record is still in
    // the table.
    tvk_forget_window_dcs(h);
    tvk_forget_window_input(h);
    tvk_forget_window_timers(h);
    // For a top-level window the parent is 0, a handle that new_handle never gives out, so nothing
    // is found.
    if (TvkWindow* p = any_window(w->parent)) {
        auto& ch = p->children;
        ch.erase(std::remove(ch.begin(), ch.end(), h), ch.end());
    }
    g_windows.erase(h);
}

// Children first: each gets HM_DESTROY and is freed (which takes it off its
// parent's list) before its parent's turn.
static void tear_down(HWND h) {
    // The record is looked up anew for each child, since the HM_DESTROY handlers run arbitrary
    // code. Freeing a child takes it off this list, so the front is always the next one; a handle
    // without a record is removed by hand so that the loop ends.
    for (TvkWindow* w = any_window(h); w && !w->children.empty(); w = any_window(h)) {
        HWND c = w->children.front();
        if (any_window(c))
            tear_down(c);
        else
            w->children.erase(w->children.begin());
    }
    TvkWindow* w = any_window(h);
    if (!w) return;
    // From here tvk_window finds the window again, so the handler can still read its data and
    // clean up. DestroyWindow refuses it, because it is not Alive.
    w->state = TvkWinState::Destroying;
    call_proc(w, HM_DESTROY, 0, 0);
    free_window(h);
}

static void run_pending_destructions() {
    // The handlers called by tear_down may destroy further windows. Those roots are only queued,
    // and the loop already running picks them up.
    if (g_tearing_down) return;
    g_tearing_down = true;
    bool progress = true;
    while (progress) {
        progress = false;
        for (size_t i = 0; i < g_pending_destroy.size(); ++i) {
            HWND root = g_pending_destroy[i];
            // A busy root stays queued until call_proc sees its last message return. A root that
            // is already gone falls through: its entry is removed and tear_down does nothing.
            if (any_window(root) && subtree_busy(root)) continue;
            // Removed before tear_down, because handlers may add to the list. For the same reason
            // the scan starts again from the front after each root. With a busy A ahead of an idle
            // B, B is torn down, the second scan finds only A, and the loop ends with A still
            // waiting.
            g_pending_destroy.erase(g_pending_destroy.begin() + (ptrdiff_t)i);
            tear_down(root);
            progress = true;
            break;
        }
    }
    g_tearing_down = false;
}

BOOL DestroyWindow(HWND hwnd) noexcept {
    TvkWindow* w = any_window(hwnd);
    // A second call for the same window returns FALSE, as does a call from inside its HM_DESTROY.
    if (!w || w->state != TvkWinState::Alive) return FALSE;
    // Room for the root among the pending ones (reserved at creation as a rule).
    if (!tvk_guard([] { g_pending_destroy.reserve(g_pending_destroy.size() + 1); })) return FALSE;
    // Marking hides the whole subtree from tvk_window at once, even if freeing has to wait. Input
    // and timers are dropped now, and again in free_window because handlers can run in between.
    each_in_subtree(hwnd, [](TvkWindow* x) {
        if (x->state == TvkWinState::Alive) x->state = TvkWinState::Dying;
        tvk_forget_window_input(x->hwnd);
        tvk_forget_window_timers(x->hwnd);
    });
    g_pending_destroy.push_back(hwnd);
    run_pending_destructions();
    // TRUE means accepted: the records may live on until the busy procedures return.
    return TRUE;
}

BOOL IsWindow(HWND hwnd) noexcept {
    TvkWindow* w = any_window(hwnd);
    // Stricter than tvk_window: during HM_DESTROY this is already FALSE, although the window's
    // data can still be read.
    return w && w->state == TvkWinState::Alive ? TRUE : FALSE;
}

HWND GetParent(HWND hwnd) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    return w ? w->parent : 0;
}

HWND GetMainWindow(HWND hwnd) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    return w ? tvk_top(w)->hwnd : 0;
}

// --- window data ------------------------------------------------------------------------

DWORD_PTR GetWindowAdditionalData(HWND hwnd) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    return w ? w->add1 : 0;
}

DWORD_PTR SetWindowAdditionalData(HWND hwnd, DWORD_PTR data) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    if (!w) return 0;
    DWORD_PTR old = w->add1;
    w->add1 = data;
    return old;
}

DWORD_PTR GetWindowAdditionalData2(HWND hwnd) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    return w ? w->add2 : 0;
}

// A second slot, independent of the first; the addData given at creation goes into the first.
DWORD_PTR SetWindowAdditionalData2(HWND hwnd, DWORD_PTR data) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    if (!w) return 0;
    DWORD_PTR old = w->add2;
    w->add2 = data;
    return old;
}

DWORD GetWindowStyle(HWND hwnd) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    return w ? w->style : 0;
}

DWORD GetWindowExStyle(HWND hwnd) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    return w ? w->exStyle : 0;
}

// A border taken or given back moves the client area and changes its size:
// every client pixel is to be painted again, and the bars move with it.
static void border_changed(TvkWindow* w) {
    tvk_invalidate(w, tvk_client_rect(w), true);
    tvk_draw_nonclient(w);
    // Comes last because the HM_SIZECHANGED handler may destroy the window, after which w must not
    // be used.
    tvk_client_changed(w->hwnd);
}

static BOOL change_bits(HWND hwnd, DWORD TvkWindow::*field, DWORD bits, bool include) {
    TvkWindow* w = tvk_window(hwnd);
    if (!w) return FALSE;
    // The border is compared before and after, so setting a bit that is already set, or changing
    // extended bits, causes no repaint.
    int border = tvk_border(w);
    if (include)
        w->*field |= bits;
    else
        w->*field &= ~bits;
    if (tvk_border(w) != border) border_changed(w);
    return TRUE;
}

BOOL IncludeWindowStyle(HWND hwnd, DWORD bits) noexcept { return change_bits(hwnd, &TvkWindow::style, bits, true); }
BOOL ExcludeWindowStyle(HWND hwnd, DWORD bits) noexcept { return change_bits(hwnd, &TvkWindow::style, bits, false); }
BOOL IncludeWindowExStyle(HWND hwnd, DWORD bits) noexcept { return change_bits(hwnd, &TvkWindow::exStyle, bits, true); }
BOOL ExcludeWindowExStyle(HWND hwnd, DWORD bits) noexcept { return change_bits(hwnd, &TvkWindow::exStyle, bits, false); }

const char* GetWindowCaption(HWND hwnd) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    // This is the record's own buffer: it is valid until the next SetWindowCaption or until the
    // window is freed.
    return w ? w->caption : nullptr;
}

BOOL SetWindowCaption(HWND hwnd, const char* caption) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    if (!w) return FALSE;
    // Copied before the old caption is freed. A failure then keeps the old text, and the argument
    // may be the pointer that GetWindowCaption returned.
    char* cap = copy_string(caption);
    if (!cap) return FALSE;
    tvkFree(w->caption);
    w->caption = cap;
    return TRUE;
}

PLOGFONT GetWindowFont(HWND hwnd) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    return w ? w->font : nullptr;
}

PLOGFONT SetWindowFont(HWND hwnd, PLOGFONT font) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    if (!w) return nullptr;
    PLOGFONT old = w->font;
    // Null selects the system font, so the record is not left without one by a null argument. The
    // font is stored before HM_FONTCHANGED, so the handler already reads the new one.
    w->font = font ? font : GetSystemFont();
    call_proc(w, HM_FONTCHANGED, 0, 0);
    return old;
}

// --- geometry ------------------------------------------------------------------------------

BOOL GetClientRect(HWND hwnd, RECT* rc) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    if (!w || !rc) return FALSE;
    *rc = tvk_client_rect(w);
    return TRUE;
}

// The rectangle is relative to the parent's client area for a child and to the screen for a
// top-level window.
BOOL GetWindowRect(HWND hwnd, RECT* rc) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    if (!w || !rc) return FALSE;
    *rc = w->rect;
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height) noexcept {
    TvkWindow* w = tvk_window(hwnd);
    if (!w) return FALSE;
    RECT old = tvk_client_rect(w), oldRect = w->rect;
    RECT rect = clamp_window_rect(x, y, width, height, w->parent == 0);
    // Comes before the new rectangle is stored: if memory runs out, the surface and rect both stay
    // as they were. The two sizes must always agree.
    if (!tvk_guard([&] { resize_surface(w, rect); })) return FALSE;
    w->rect = rect;
    RECT now = tvk_client_rect(w);
    bool moved = oldRect.left != w->rect.left || oldRect.top != w->rect.top;
    // A top-level window that only moves keeps its picture, since its surface goes with it. A
    // child draws on a shared surface, so a move alone requires a full repaint.
    if (now.right != old.right || now.bottom != old.bottom || (moved && w->parent)) tvk_invalidate(w, now, true);
    // A child leaves its old place to its parent and takes a new one.
    if (TvkWindow* p = w->parent ? tvk_window(w->parent) : nullptr) {
        // Both rectangles are already in the parent's client coordinates and need no conversion.
        tvk_invalidate(p, oldRect, true);
        tvk_invalidate(p, w->rect, true);
    }
    tvk_draw_nonclient(w);
    // Runs for a plain move as well, so HM_SIZECHANGED can report an unchanged size. It comes last
    // because its handler may destroy the window.
    tvk_client_changed(hwnd);
    return TRUE;
}

// Screen position of the client origin: the top-level window's screen
// position plus the offsets of every child on the way down.
static bool client_screen_origin(HWND hwnd, long long* x, long long* y) {
    TvkWindow* w = tvk_window(hwnd);
    if (!w) return false;
    int ox, oy;
    tvk_client_origin(w, &ox, &oy);
    // The client origin is relative to the surface, so the top-level window's screen position is
    // added. With no borders, a child at 10,20 in a window at 100,200 starts at 110,220.
    TvkWindow* top = tvk_top(w);
    *x = (long long)ox + top->rect.left;
    *y = (long long)oy + top->rect.top;
    return true;
}

void ScreenToClient(HWND hwnd, int* x, int* y) noexcept {
    long long ox, oy;
    if (!client_screen_origin(hwnd, &ox, &oy)) return;
    // Either pointer may be null. With a client origin of 110, screen x 115 becomes 5. For an
    // unknown window both values stay as they were.
    if (x) *x = tvk_clamp_coord(*x - ox);
    if (y) *y = tvk_clamp_coord(*y - oy);
}

void ClientToScreen(HWND hwnd, int* x, int* y) noexcept {
    long long ox, oy;
    if (!client_screen_origin(hwnd, &ox, &oy)) return;
    if (x) *x = tvk_clamp_coord(*x + ox);
    if (y) *y = tvk_clamp_coord(*y + oy);
}

// --- checker -------------------------------------------------------------------------------

static std::string check_window(const TvkWindow& w) {
    if (w.hwnd == 0 || !w.cls || !w.caption || !w.proc) return "incomplete record";
    if (w.rect.right < w.rect.left || w.rect.bottom < w.rect.top) return "inverted rectangle";
    if (w.busy < 0) return "negative busy count";
    if (w.parent) {
        const TvkWindow* p = any_window(w.parent);
        if (!p) return "parent missing";
        if (std::count(p->children.begin(), p->children.end(), w.hwnd) != 1) return "not once among the parent's children";
        if (w.depth != p->depth + 1 || w.depth >= kMaxDepth) return "wrong depth";
        if (w.surface) return "child with a surface";
        // The reverse is allowed: a child may be waiting for destruction while its parent lives
        // on.
        if (p->state != TvkWinState::Alive && w.state == TvkWinState::Alive) return "live child of a dying parent";
    } else {
        if (w.depth != 0 || !w.surface) return "top-level without surface";
        const TvkSurface& s = *w.surface;
        if (s.width != w.rect.right - w.rect.left || s.height != w.rect.bottom - w.rect.top ||
            s.pixels.size() != (size_t)s.width * (size_t)s.height)
            return "surface size";
    }
    // Checks the same link from the parent's side, so a child listed under the wrong parent is
    // caught too.
    for (HWND c : w.children) {
        const TvkWindow* cw = any_window(c);
        if (!cw || cw->parent != w.hwnd) return "child does not point back";
    }
    RECT client = tvk_client_rect(&w);
    for (const RECT& r : w.update)
        if (tvk_rect_empty(r) || !tvk_rect_contains(client, r)) return "update rectangle outside the client area";
    if (w.caret.w < 0 || w.caret.h < 0 || (!w.caret.exists && w.caret.shown)) return "caret";
    for (const TvkScrollBar* b : {&w.hbar, &w.vbar}) {
        // Range 0 to 99 with a page of 10 has a span of 100 and a highest position of 99 - 9 = 90;
        // with no page it is 99. An inverted range has no span and is not checked. long long keeps
        // the sum from overflowing.
        long long span = (long long)b->nMax - b->nMin + 1;
        if (span > 0 && ((long long)b->nPage > span || b->nPos < b->nMin ||
                         b->nPos > std::max<long long>(b->nMin, b->nMax - (b->nPage ? b->nPage - 1 : 0))))
            return "scroll bar out of range";
    }
    return "";
}

// Stops at the first bad window and checks the device contexts only when all windows pass. why may
// be null; on success it receives an empty string.
BOOL tvkCheckHost(std::string* why) {
    std::string err;
    for (auto& [h, w] : g_windows) {
        if (h != w->hwnd) err = "table key differs from handle";
        if (err.empty()) err = check_window(*w);
        if (!err.empty()) {
            err = "window " + std::to_string(h) + ": " + err;
            break;
        }
    }
    if (err.empty()) err = tvk_check_dcs();
    if (why) *why = err;
    return err.empty() ? TRUE : FALSE;
}

// --- reset ----------------------------------------------------------------------------------

void tvkResetHost() {
    // The handles are collected first because DestroyWindow erases from g_windows, which must not
    // happen during a walk over it. Children go with their top-level windows.
    std::vector<HWND> tops;
    for (auto& [h, w] : g_windows)
        if (!w->parent) tops.push_back(h);
    // If a window procedure is still running, its tree stays queued and is freed when that
    // procedure returns.
    for (HWND h : tops) DestroyWindow(h);
    tvk_reset_dcs();
    tvk_reset_queue();
    tvk_reset_input();
    tvk_reset_clipboards();
    // Comes last so that calls logged during the teardown do not remain. Registered classes and
    // the log's on/off switch are kept.
    tvkTestLogClear();
}
