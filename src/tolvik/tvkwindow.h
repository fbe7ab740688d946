// The window records of the host stand-in, as the host's own files see them:
// the handle table, the window tree, coordinates and the helpers that the
// painting, caret, scroll-bar and input files share. Not for the control.
//
// Invariants:
//  - A handle names at most one record, ever: handles count up from
//    kFirstHandle and are not reused until the 32-bit counter wraps.
//  - A record is freed only when neither it nor any window of its subtree is
//    inside one of its messages (`busy` 0 everywhere); until then a destroyed
//    window stays in the table as Dying and every public call refuses it.
//  - Host code never keeps a TvkWindow* across a message it sends: the
//    receiver may destroy the window; look the handle up again afterwards.
//  - What a window may need later is allocated when it is created, so that
//    invalidating, painting, scrolling, resizing the client area, sending
//    messages and destroying windows allocate nothing (tvkinternal.h).
#pragma once

#include <memory>

#include "tvkinternal.h"

struct TvkClass : TvkHeapRecord {
    TvkString name;  // as registered; matched without regard to case
    WNDCLASS rec{};  // rec.spClassName points into `name`
};

struct TvkScrollBar {
    bool shown = false;
    bool enabled = true;
    int nMin = 0, nMax = 0;
    unsigned nPage = 0;  // <= nMax - nMin + 1 when the range is not empty
    int nPos = 0;        // within [nMin, max(nMin, nMax - nPage + 1)]
};

struct TvkCaret {
    bool exists = false;
    int x = 0, y = 0, w = 0, h = 0;  // client coordinates; w, h >= 0
    bool shown = false;
};

enum class TvkWinState : unsigned char {
    Alive,       // normal
    Dying,       // DestroyWindow was called; waits until its subtree is idle
    Destroying,  // receiving HM_DESTROY; calls work again for that message
};

// Beyond this many rectangles an update region becomes its bound.
constexpr size_t kTvkMaxUpdateRects = 32;

struct TvkWindow : TvkHeapRecord {
    HWND hwnd = 0;
    const TvkClass* cls = nullptr;
    HWND parent = 0;              // 0: top-level
    TvkVector<HWND> children;     // in creation order
    int depth = 0;                // 0 for a top-level window
    int id = 0;
    DWORD style = 0, exStyle = 0;
    char* caption = nullptr;      // tvkMalloc'd, never null while alive
    PLOGFONT font = nullptr;
    RECT rect{};                  // window rectangle: the parent's client coordinates (top-level: screen)
    DWORD_PTR add1 = 0, add2 = 0;
    WNDPROC proc = nullptr;
    gal_pixel bkColor = 0xFFFFFF;
    HCURSOR cursor = 0;
    // Pending update region, client coordinates, each non-empty; at most
    // kTvkMaxUpdateRects, with room for one more reserved at creation.
    TvkVector<RECT> update;
    bool erase = false;           // the pending update wants HM_ERASEBKGND first
    TvkCaret caret;
    TvkScrollBar hbar, vbar;
    std::unique_ptr<TvkSurface> surface;  // top-level windows only: the whole window
    unsigned long surfaceVersion = 0;     // top-level windows: changes of the surface's pixels
    int busy = 0;                 // messages of this window being processed right now
    TvkWinState state = TvkWinState::Alive;
    int sizing = 0;               // inside HM_SIZECHANGED sent by the host
    bool sizePending = false;     // the client changed again during that message

    TvkWindow() = default;
    TvkWindow(const TvkWindow&) = delete;
    TvkWindow& operator=(const TvkWindow&) = delete;
    ~TvkWindow() { tvkFree(caption); }  // also for windows still alive at exit
};

// The live window behind a handle (Alive or Destroying), or null.
TvkWindow* tvk_window(HWND hwnd);
// The top-level ancestor's record (the window itself if top-level).
TvkWindow* tvk_top(TvkWindow* w);
// The border's width on every side: TVK_BORDER_SIZE with HWS_BORDER, else 0.
int tvk_border(const TvkWindow* w);
// Client rectangle size (border and scroll bars taken off), never negative.
int tvk_client_w(const TvkWindow* w);
int tvk_client_h(const TvkWindow* w);
RECT tvk_client_rect(const TvkWindow* w);  // origin (0, 0)
// Client origin on the top-level surface.
void tvk_client_origin(const TvkWindow* w, int* x, int* y);
// The window rectangle on the top-level surface (non-client parts included).
RECT tvk_window_box(const TvkWindow* w);
// What of the client area can be seen on the surface, in surface
// coordinates: the client area within every ancestor's and the surface.
RECT tvk_visible_clip(const TvkWindow* w);

// Adds a client rectangle to the update region (clipped to the client area).
void tvk_invalidate(TvkWindow* w, const RECT& rc, bool erase);
// Tells the window its client rectangle changed: HM_SIZECHANGED, guarded so
// that a window changing its own client area from inside the message gets
// one more message afterwards instead of a nested one, a bounded number of
// times.
void tvk_client_changed(HWND hwnd);
// The first window (in creation order) with a pending paint, or 0; and the
// delivery of that paint as HM_PAINT with the update region.
HWND tvk_next_paint();
void tvk_dispatch_paint(HWND hwnd);
// Every window, in handle order (creation order).
TvkVector<HWND> tvk_all_windows();
// The window and its descendants, parents before children.
TvkVector<HWND> tvk_subtree(HWND hwnd);

// Draws the non-client parts: the border and the shown scroll bars.
void tvk_draw_nonclient(TvkWindow* w);
// The window whose caret is the active one (ActiveCaret), or 0.
extern HWND g_tvk_active_caret;

// The painting side of tvkCheckHost: every context belongs to a window in
// the table and draws into its top-level surface. Empty when it holds.
std::string tvk_check_dcs();

// Hooks of the other host files into destruction and reset.
void tvk_forget_window_dcs(HWND hwnd);       // painting: release its contexts
void tvk_reset_dcs();                        // painting: drop the contexts kept for reuse
void tvk_forget_window_input(HWND hwnd);     // focus, capture, active caret
void tvk_forget_window_timers(HWND hwnd);    // queue: timers and posted messages
void tvk_reset_queue();
void tvk_reset_input();
void tvk_reset_clipboards();
void tvk_surface_touched(HWND top);          // pixels of a top-level surface changed

// Rectangle helpers.
inline bool tvk_rect_empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }
RECT tvk_rect_intersect(const RECT& a, const RECT& b);  // {0,0,0,0} when disjoint
RECT tvk_rect_offset(const RECT& r, int dx, int dy);    // saturating
RECT tvk_rect_union(const RECT& a, const RECT& b);      // of non-empty rectangles
bool tvk_rect_contains(const RECT& outer, const RECT& inner);
// Clamps a coordinate into the range the host computes with, so that sums of
// a few of them never overflow.
int tvk_clamp_coord(long long v);
constexpr int kTvkMaxCoord = 1 << 24;
