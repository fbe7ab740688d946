// The host stand-in as backends and tests see it: the surfaces of top-level
// windows, the caret overlay, PNG export, input injection, the message loop's
// timing, a reset between tests, and a log of the host calls the control
// makes (invalidations, pixel scrolls, carets, scroll bars, clipboards).
//
// The headless backend is what this file and the host are: everything runs
// in memory, and a window is seen by reading its surface or writing it as
// PNG. A real-window backend drives the same loop: it injects input, calls
// PeekMessage/DispatchMessage until none is left, then presents every
// top-level surface whose version changed, with the caret overlay on top.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tvkinternal.h"

// Exported from the shared host library for the backends built as libraries
// of their own (the SDL2 one); an application does not use it.
#pragma GCC visibility push(default)

// --- surfaces and presenting ---------------------------------------------------

// The surface of a top-level window (the whole window: the client area at
// (0, 0), or inside the border with HWS_BORDER; scroll bars at its right and
// bottom), or null. Valid until the window is
// moved to another size or destroyed.
const TvkSurface* tvkGetSurface(HWND top);
// A pixel of a window's client area, read from its top-level surface; 0 when
// the point is not on the surface.
gal_pixel tvkGetClientPixel(HWND hwnd, int x, int y);
// Counts changes of a top-level surface's pixels (released contexts, pixel
// scrolls, resizes); a backend presents again when it differs.
unsigned long tvkSurfaceVersion(HWND top);
// The caret a backend draws over `top`: the active caret (the window that
// last called ActiveCaret) if it exists, is shown and lies within `top`;
// surface coordinates, clipped to what of its window is visible.
BOOL tvkGetCaretOverlay(HWND top, RECT* surfaceRect);
// A copy of the surface, the caret inverted on it when asked and present.
BOOL tvkRenderWindow(HWND top, BOOL drawCaret, TvkSurface* out);
// What a real-window backend shows for a top-level surface at time `now`
// (milliseconds of a 32-bit clock that may wrap): the surface, the pixels
// under `caret` inverted (null: no caret, or the blink's dark phase; the
// rectangle is clipped to the surface), and the alert flash over everything
// while it lasts, up to `flashUntil`: a warm tint and a frame of
// kTvkFlashFrame pixels at the edges. `out` takes the surface's size.
void tvkComposeFrame(const TvkSurface& surface, const RECT* caret, uint32_t now, uint32_t flashUntil,
                     TvkSurface* out);
// TRUE while a flash that ends at `flashUntil` still shows at `now`: for
// the half of the clock's range before that end. A backend keeps an ended
// flash's end near `now`, so that a wrapping clock never brings it back.
BOOL tvkFlashShowing(uint32_t now, uint32_t flashUntil);
constexpr uint32_t kTvkFlashMs = 140;  // a flash lasts this long after each alert
constexpr int kTvkFlashFrame = 3;
// Writes the surface of a top-level window as an 8-bit RGB PNG.
BOOL tvkSaveWindowPNG(HWND top, const char* path, BOOL drawCaret);
// The presenting hook of a real-window backend: tvkPresent calls it for every
// top-level window whose surface or caret overlay changed since the last
// call (for all of them when forced), with the caret rectangle or null.
typedef void (*TvkPresentFn)(HWND top, const TvkSurface* surface, const RECT* caret, void* user);
void tvkSetPresentHook(TvkPresentFn fn, void* user);
int tvkPresent(BOOL force);  // windows presented
// Top-level windows, in creation order.
std::vector<HWND> tvkTopLevelWindows();
// The deepest window of `top` whose window rectangle holds the surface point.
HWND tvkWindowFromPoint(HWND top, int x, int y);

// --- input -----------------------------------------------------------------------

// A mouse message at a surface point of `top`: to the window holding the
// capture, else to the window under the point, which is sent HM_SETCURSOR
// first and, for a press, gets the focus unless disabled. Coordinates are the
// receiver's client coordinates, except for HM_MOUSEMOVE to the window holding
// the capture, which gets screen coordinates. Returns the receiver, or 0.
HWND tvkInjectMouse(HWND top, int message, int x, int y, DWORD keyFlags);
// HM_KEYDOWN / HM_KEYUP / HM_CHAR to the focus window; FALSE without one.
BOOL tvkInjectKey(int message, WPARAM code, DWORD keyFlags);
// Milliseconds until the next timer is due (0: due now), -1 without timers.
long tvkNextTimerDelay();
// Turns the timers' clock into a manual one (until tvkResetHost) and moves
// it on by `ms` milliseconds, delivering every timer that falls due on the
// way, in order, each at its time; answers how many were delivered.
int tvkAdvanceClock(long ms);

// --- tests -------------------------------------------------------------------------

// Destroys every window (each gets HM_DESTROY), and clears clipboards, focus,
// capture, cursors, the queue, timers, the alert count and the log (which
// stays on or off). Window classes stay registered.
void tvkResetHost();
// The pending update region of a window (client coordinates) and its erase
// flag; FALSE for an invalid window.
BOOL tvkGetUpdateRegion(HWND hwnd, std::vector<RECT>* rects, BOOL* erase);
// Recomputes a clip region's bound and tail from its list; TRUE when they
// match what it holds and every rectangle is non-empty.
BOOL tvkCheckClipRgn(const CLIPRGN* rgn);
// Recomputes the host's invariants from scratch: the window tree (parents,
// children, depths, states), update regions inside client areas, carets,
// scroll-bar ranges, surfaces of top-level windows, contexts of live
// windows. TRUE when all hold; otherwise *why says what failed.
BOOL tvkCheckHost(std::string* why);

enum class TvkEv : int {
    Invalidate,    // rc: the rectangle as given (the client rectangle for null), flag: erase
    ScrollWindow,  // a: dx, b: dy, rc: the scroll rectangle as given (client for null)
    CaretCreate,   // a: w, b: h
    CaretDestroy,
    CaretSize,     // a: w, b: h, flag: the result
    CaretPos,      // a: x, b: y
    CaretShow,
    CaretHide,
    CaretActive,
    ScrollInfo,    // bar, info: the record as given, flag: redraw
    ScrollPos,     // bar, a: pos
    ScrollEnable,  // bar, flag: enable
    ScrollShow,    // bar, flag: show
    ClipboardSet,  // name, a: op, b: n, data: the first bytes given (at most kTvkLogDataBytes)
    ClipboardGet,  // name, b: n asked, a: bytes copied
    Ping,
};

struct TvkEvent {
    TvkEv kind{};
    HWND hwnd = 0;
    RECT rc{};
    int a = 0, b = 0;
    BOOL flag = FALSE;
    int bar = 0;
    SCROLLINFO info{};
    std::string name;  // at most kTvkLogNameBytes of it
    std::string data;
};

// The log of calls on valid windows (and of every clipboard call and
// alert), oldest first. It is off until a test turns it on (the test
// programs' main does); programs never pay for it. When on, it records no
// payload beyond a short prefix, and it holds at most kTvkLogMaxEvents
// entries and kTvkLogMaxBytes bytes (each entry counted as the record and
// its strings): past either bound the older half of it is dropped. Turning
// it off leaves what it holds.
constexpr size_t kTvkLogMaxEvents = 1 << 16;
constexpr size_t kTvkLogMaxBytes = 8u << 20;
constexpr size_t kTvkLogNameBytes = 32;
constexpr size_t kTvkLogDataBytes = 16;
void tvkTestLogEnable(BOOL on);
BOOL tvkTestLogEnabled();
const std::vector<TvkEvent>& tvkTestLog();
size_t tvkTestLogBytes();  // as counted against kTvkLogMaxBytes
void tvkTestLogClear();
std::vector<TvkEvent> tvkTestLogOf(TvkEv kind, HWND hwnd = 0);  // hwnd 0: any window
std::string tvkEventText(const TvkEvent& e);                    // for failure messages

// For the host's own files: records `e` while the log is on, with the name
// and the first bytes of the n at data where given. Never throws: an entry
// that finds no memory is left out.
void tvk_log(const TvkEvent& e, const char* name = nullptr, const void* data = nullptr, size_t n = 0) noexcept;

#pragma GCC visibility pop
