// Desktop input turned into host messages: keys and focus cycling, typed
// text, the pointer with scroll-bar strips and the wheel, and the clipboard
// bridge. See tvkdesktop.h.
#include "tvkdesktop.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>

#include "tvkbackend.h"
#include "tvkwindow.h"

namespace {

constexpr long kRepeatDelayMs = 350;    // first repeat of a held track press
constexpr long kRepeatIntervalMs = 50;  // then this often
constexpr int kWheelLines = 3;          // line scrolls per wheel notch

// A press on a scroll bar, from the press to the release.
struct BarPress {
    HWND hwnd = 0;  // 0: none
    int bar = 0;
    bool thumb = false;  // dragging the thumb; else paging from the track
    int grab = 0;        // thumb: pointer offset from the thumb's start along the bar
    int lastPos = 0;     // thumb: position last sent
    int pageCode = 0;    // track: the code repeated
    int x = 0, y = 0;    // the pointer, surface coordinates
    long long due = 0;   // track: next repeat, steady clock ms
};

// A text counts as the bridge's own only while `gave` is set, so an empty `given` is not mistaken
// for an empty text on the desktop.
struct Bridge {
    bool on = false;
    TvkDesktopClipboard cb{};
    bool gave = false;
    std::string given;  // what the desktop was last given (or found holding when brought in)
};

BarPress g_press;
Bridge g_bridge;

// The steady clock never steps back, so a change of the system time cannot stall or hurry the
// repeats.
long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// --- clipboard bridge ------------------------------------------------------------------

void bring_in() {
    if (!g_bridge.on || !g_bridge.cb.get) return;
    std::string t;
    if (!g_bridge.cb.get(&t, g_bridge.cb.user)) return;
    if (g_bridge.gave && t == g_bridge.given) return;  // ours: the host bytes stay as they are
    // Recorded as the desktop has it, with any CR LF still in place, because the test above
    // compares against the desktop's raw text next time.
    g_bridge.given = t;
    g_bridge.gave = true;
    std::string lf;
    lf.reserve(t.size());
    // Drops a CR only when an LF follows directly: "a\r\nb\rc" becomes "a\nb\rc".
    for (size_t i = 0; i < t.size(); ++i)
        if (!(t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')) lf.push_back(t[i]);
    SetClipBoardData("text", lf.data(), lf.size(), CBOP_NORMAL);
}

void give_out() {
    if (!g_bridge.on || !g_bridge.cb.set) return;
    int n = GetClipBoardDataLen("text");
    std::string bytes(n > 0 ? (size_t)n : 0, '\0');
    // Cut to the count actually copied; an empty clipboard leaves `bytes` empty, and the desktop
    // is then given an empty text.
    if (n > 0) bytes.resize((size_t)std::max(0, GetClipBoardData("text", bytes.data(), n)));
    // The desktop keeps text up to a zero byte; that is what it will hand back.
    g_bridge.given = bytes.substr(0, bytes.find('\0'));
    // With host bytes "ab\0c" the desktop is given "ab". When a later Ctrl+V finds "ab" there,
    // bring_in leaves the four host bytes alone.
    g_bridge.gave = true;
    g_bridge.cb.set(g_bridge.given, g_bridge.cb.user);
}

// Whether the host clipboard "text" was set since the log held `from` entries.
bool clipboard_set_since(size_t from) {
    const std::vector<TvkEvent>& log = tvkTestLog();
    if (log.size() < from) from = 0;  // the log dropped old entries meanwhile
    for (size_t i = from; i < log.size(); ++i)
        if (log[i].kind == TvkEv::ClipboardSet && log[i].name == "text") return true;
    return false;
}

// --- scroll bars -----------------------------------------------------------------------

TvkScrollBar* bar_of(TvkWindow* w, int bar) {
    // Null for a missing window as well as for an unknown bar, so callers need to test only this
    // one pointer.
    return !w ? nullptr : bar == HSB_HORZ ? &w->hbar : bar == HSB_VERT ? &w->vbar : nullptr;
}

// The strip of a shown bar, surface coordinates (as the host draws it).
bool bar_strip(TvkWindow* w, int bar, RECT* strip) {
    TvkScrollBar* b = bar_of(w, bar);
    if (!b || !b->shown) return false;
    int ox, oy;
    tvk_client_origin(w, &ox, &oy);
    // The strips lie just outside the client area. With the origin at (10, 20) and a client of 200
    // x 100, the vertical strip starts at x 210 and covers y 20 to 119; the corner where both bars
    // would meet belongs to neither.
    int cw = tvk_client_w(w), ch = tvk_client_h(w);
    *strip = bar == HSB_VERT ? RECT{ox + cw, oy, ox + cw + TVK_SCROLLBAR_SIZE, oy + ch}
                             : RECT{ox, oy + ch, ox + cw, oy + ch + TVK_SCROLLBAR_SIZE};
    return true;
}

// Thumb start and length along the bar, as the host draws them.
struct Thumb {
    long long len = 0, at = 0, size = 0, span = 0, page = 1;
};

// Range 0..99, nPage 10, nPos 45 on a 200 pixel strip: span is 100, size is 200 * 10 / 100 = 20,
// and at is (200 - 20) * 45 / (100 - 10) = 90. drag_thumb inverts this mapping, so the two must
// change together.
Thumb thumb_of(const TvkScrollBar& b, const RECT& strip, bool vertical) {
    Thumb t;
    t.len = vertical ? strip.bottom - strip.top : strip.right - strip.left;
    t.span = (long long)b.nMax - b.nMin + 1;
    // Without pixels or positions the thumb has len and size 0, which drag_thumb takes as nothing
    // to drag.
    if (t.len <= 0 || t.span <= 0) return Thumb{};
    t.page = b.nPage ? b.nPage : 1;
    // At least 6 pixels so that it can still be grabbed, but never longer than the strip.
    t.size = std::min(std::max<long long>(6, t.len * t.page / t.span), t.len);
    // The position runs over span - page steps; the divisor is kept at 1 or more for a page that
    // fills the whole range.
    t.at = (t.len - t.size) * ((long long)b.nPos - b.nMin) / std::max<long long>(1, t.span - t.page);
    // Holds the thumb inside the strip when nPos lies outside the range that can be scrolled to.
    t.at = std::clamp<long long>(t.at, 0, t.len - t.size);
    return t;
}

int along(int bar, int x, int y, const RECT& strip) { return bar == HSB_VERT ? y - strip.top : x - strip.left; }

void send_scroll(HWND hwnd, int bar, int code, int pos) {
    SendMessage(hwnd, bar == HSB_VERT ? HM_VSCROLL : HM_HSCROLL, (WPARAM)code, (LPARAM)pos);
}

// The page code a track press at the pointer asks for, or 0 on the thumb.
int page_code(TvkWindow* w, int bar, int x, int y) {
    RECT strip;
    if (!bar_strip(w, bar, &strip)) return 0;
    Thumb t = thumb_of(*bar_of(w, bar), strip, bar == HSB_VERT);
    // With the thumb at 90 and 20 long, offset 89 pages back, 90 to 109 are the thumb, and 110
    // pages forward.
    long long p = along(bar, x, y, strip);
    if (p < t.at) return bar == HSB_VERT ? SB_PAGEUP : SB_PAGELEFT;
    if (p >= t.at + t.size) return bar == HSB_VERT ? SB_PAGEDOWN : SB_PAGERIGHT;
    return 0;
}

bool press_bar(HWND hwnd, int bar, int x, int y) {
    TvkWindow* w = tvk_window(hwnd);
    TvkScrollBar* b = bar_of(w, bar);
    RECT strip;
    if (!b || !b->enabled || !bar_strip(w, bar, &strip)) return true;  // a dead bar swallows the press
    // Starts from a blank record so that no field of an earlier press, such as its thumb flag,
    // survives.
    g_press = BarPress{};
    g_press.hwnd = hwnd;
    g_press.bar = bar;
    g_press.x = x;
    g_press.y = y;
    int code = page_code(w, bar, x, y);
    if (code == 0) {
        Thumb t = thumb_of(*b, strip, bar == HSB_VERT);
        g_press.thumb = true;
        // Keeps the grabbed spot under the pointer: a press at offset 95 on a thumb starting at 90
        // gives 5, which drag_thumb subtracts again.
        g_press.grab = (int)(along(bar, x, y, strip) - t.at);
        // A release without any movement then reports the position the bar already had.
        g_press.lastPos = b->nPos;
        return true;
    }
    g_press.pageCode = code;
    g_press.due = now_ms() + kRepeatDelayMs;
    // The first page goes out at once, after the press is fully recorded, since the window's
    // handler may run before this call returns.
    send_scroll(hwnd, bar, code, 0);
    return true;
}

void drag_thumb(int x, int y) {
    TvkWindow* w = tvk_window(g_press.hwnd);
    TvkScrollBar* b = bar_of(w, g_press.bar);
    RECT strip;
    // The window may have gone or its bar been hidden since the press; the drag ends then without
    // a final message.
    if (!b || !bar_strip(w, g_press.bar, &strip)) {
        g_press = BarPress{};
        return;
    }
    Thumb t = thumb_of(*b, strip, g_press.bar == HSB_VERT);
    // A thumb that fills the strip cannot travel, and the division below would be by zero.
    if (t.len <= t.size) return;
    // The pointer may leave the strip during a drag; the thumb then stops at the end.
    long long at = std::clamp<long long>(along(g_press.bar, x, y, strip) - g_press.grab, 0, t.len - t.size);
    long long range = std::max<long long>(0, t.span - t.page);
    // Adding half the travel rounds to the nearest position. With a travel of 180 pixels and a
    // range of 90, at 91 gives (8190 + 90) / 180 = 46.
    int pos = (int)(b->nMin + (at * range + (t.len - t.size) / 2) / (t.len - t.size));
    // Several pixels can map to one position; a message is sent only when the position changes.
    if (pos == g_press.lastPos) return;
    g_press.lastPos = pos;
    send_scroll(g_press.hwnd, g_press.bar, SB_THUMBTRACK, pos);
}

void release_bar() {
    // The press is copied and cleared before the message goes out, so code that runs during the
    // send finds no press in progress. A track press sends nothing here.
    BarPress p = g_press;
    g_press = BarPress{};
    if (p.thumb && tvk_window(p.hwnd)) send_scroll(p.hwnd, p.bar, SB_THUMBPOSITION, p.lastPos);
}

}  // namespace

// --- clipboard -------------------------------------------------------------------------

void tvkDesktopSetClipboard(const TvkDesktopClipboard* clipboard) {
    // Starts with no memory of an earlier clipboard; null leaves the bridge off. Only the struct
    // is copied, so what `user` points to must outlive the bridge.
    g_bridge = Bridge{};
    if (clipboard) {
        g_bridge.on = true;
        g_bridge.cb = *clipboard;
    }
}

// --- keys and text ---------------------------------------------------------------------

TvkKeyResult tvkDesktopKey(HWND top, int code, DWORD keyFlags, BOOL down) {
    bool ctrl = (keyFlags & KS_CTRL) != 0;
    // The release is swallowed too, so the focus window gets no HM_KEYUP for a Tab whose press it
    // never saw.
    if (ctrl && code == SCANCODE_TAB) {
        if (down) tvkFocusNext(top, (keyFlags & KS_SHIFT) != 0);
        return TVK_KEY_FOCUS_MOVED;
    }
    if (ctrl && code == SCANCODE_Q && down) {
        SendMessage(top, HM_CLOSE, 0, 0);
        return TVK_KEY_CLOSE;
    }
    // Tested after the shortcuts, which therefore work when no window has the focus.
    if (!GetFocus()) return TVK_KEY_NO_FOCUS;
    if (!down) {
        tvkInjectKey(HM_KEYUP, (WPARAM)code, keyFlags);
        return TVK_KEY_DELIVERED;
    }
    // Must come before HM_KEYDOWN, so that a paste handler finds the desktop's text, and before
    // the log is measured, or this very set would be taken for a copy and sent back out.
    if (ctrl && code == SCANCODE_V) bring_in();
    size_t logged = tvkTestLog().size();
    tvkInjectKey(HM_KEYDOWN, (WPARAM)code, keyFlags);
    if (clipboard_set_since(logged)) give_out();
    int ch = code == SCANCODE_BACKSPACE ? 0x08
             : code == SCANCODE_ENTER || code == SCANCODE_KP_ENTER ? 0x0A
             : code == SCANCODE_TAB ? 0x09
                                   : 0;
    if (ch) tvkInjectKey(HM_CHAR, (WPARAM)ch, keyFlags);
    return TVK_KEY_DELIVERED;
}

uint32_t tvkPackChar(const char* p, size_t n, size_t* len) {
    if (!p || n == 0) {
        if (len) *len = 0;
        return 0;
    }
    unsigned char c = (unsigned char)p[0];
    // The lead byte gives the length; stray continuation bytes and bytes that can start no UTF-8
    // character count as one.
    size_t k = c < 0x80                 ? 1
               : c >= 0xC2 && c <= 0xDF ? 2
               : c >= 0xE0 && c <= 0xEF ? 3
               : c >= 0xF0 && c <= 0xF4 ? 4
                                        : 1;
    if (k > n) k = 1;
    // A byte that is no continuation makes the lead byte a character of its own; setting k to 1
    // also ends the loop.
    for (size_t i = 1; i < k; ++i)
        if (((unsigned char)p[i] & 0xC0) != 0x80) k = 1;
    uint32_t code = 0;
    // The bytes E2 82 AC pack to 0xAC82E2 with length 3; E2 82 alone gives 0xE2, and 0x82 on the
    // next call.
    for (size_t i = 0; i < k; ++i) code |= (uint32_t)(unsigned char)p[i] << (8 * i);
    if (len) *len = k;
    return code;
}

BOOL tvkDesktopText(const char* utf8, size_t n, DWORD keyFlags) {
    if (!GetFocus()) return FALSE;
    for (size_t i = 0; utf8 && i < n;) {
        size_t k;
        // k is at least 1 here, so the loop always advances. A character split over two calls
        // arrives as single bytes, so callers must pass whole characters.
        uint32_t code = tvkPackChar(utf8 + i, n - i, &k);
        tvkInjectKey(HM_CHAR, (WPARAM)code, keyFlags);
        i += k;
    }
    return TRUE;
}

BOOL tvkDesktopCompose(int action, const char* text, size_t n, int cursor) {
    HWND focus = GetFocus();
    if (!focus) return FALSE;
    // The record lives only for the duration of the send; a receiver must not keep its address.
    TVKCOMPOSITION rec{text, n > INT_MAX ? INT_MAX : (int)n, cursor};
    SendMessage(focus, HM_IMECOMPOSITION, (WPARAM)action, text ? (LPARAM)&rec : 0);
    return TRUE;
}

// --- pointer ---------------------------------------------------------------------------

int tvkScrollBarAt(HWND hwnd, int x, int y) {
    TvkWindow* w = tvk_window(hwnd);
    for (int bar : {HSB_VERT, HSB_HORZ}) {
        RECT s;
        if (w && bar_strip(w, bar, &s) && x >= s.left && x < s.right && y >= s.top && y < s.bottom) return bar;
    }
    return 0;
}

BOOL tvkScrollBarGeometry(HWND hwnd, int bar, RECT* strip, RECT* thumb) {
    TvkWindow* w = tvk_window(hwnd);
    RECT s;
    if (!bar_strip(w, bar, &s)) return FALSE;
    Thumb t = thumb_of(*bar_of(w, bar), s, bar == HSB_VERT);
    if (strip) *strip = s;
    if (thumb) {
        *thumb = s;
        // The thumb starts as a copy of the strip, so only its ends along the bar are set.
        if (bar == HSB_VERT) {
            thumb->top = (int)(s.top + t.at);
            thumb->bottom = (int)(s.top + t.at + t.size);
        } else {
            thumb->left = (int)(s.left + t.at);
            thumb->right = (int)(s.left + t.at + t.size);
        }
    }
    return TRUE;
}

HWND tvkDesktopButton(HWND top, int x, int y, BOOL down, int clicks, DWORD keyFlags) {
    // The release belongs to the bar press wherever the pointer is now, and no HM_LBUTTONUP is
    // sent for it.
    if (!down && g_press.hwnd) {
        HWND h = g_press.hwnd;
        release_bar();
        // Looked up again because the window may go away while it handles SB_THUMBPOSITION.
        return tvk_window(h) ? h : 0;
    }
    // A window that has captured the mouse gets the press even when the pointer is over a scroll
    // bar.
    if (down && !GetCapture()) {
        HWND hit = tvkWindowFromPoint(top, x, y);
        if (int bar = tvkScrollBarAt(hit, x, y)) {
            press_bar(hit, bar, x, y);
            return hit;
        }
    }
    if (!down) return tvkInjectMouse(top, HM_LBUTTONUP, x, y, keyFlags & ~(DWORD)KS_LEFTBUTTON);
    HWND target = tvkInjectMouse(top, HM_LBUTTONDOWN, x, y, keyFlags | KS_LEFTBUTTON);
    // The fourth press of a row is a double click again, while the third is a plain press.
    if (target && clicks >= 2 && clicks % 2 == 0) tvkInjectMouse(top, HM_LBUTTONDBCLK, x, y, keyFlags | KS_LEFTBUTTON);
    return target;
}

void tvkDesktopMotion(HWND top, int x, int y, DWORD keyFlags) {
    // Motion during a bar press never reaches a client area; for a track press only the pointer is
    // noted, for tvkDesktopTick to test.
    if (g_press.hwnd) {
        g_press.x = x;
        g_press.y = y;
        if (g_press.thumb) drag_thumb(x, y);
        return;
    }
    if (!GetCapture()) {
        HWND hit = tvkWindowFromPoint(top, x, y);
        if (tvkScrollBarAt(hit, x, y)) {
            SetCursorEx(GetSystemCursor(0), FALSE);  // the arrow over a bar
            return;
        }
    }
    tvkInjectMouse(top, HM_MOUSEMOVE, x, y, keyFlags);
}

HWND tvkDesktopWheel(HWND top, int x, int y, int dx, int dy, DWORD keyFlags) {
    HWND hit = GetCapture() ? GetCapture() : tvkWindowFromPoint(top, x, y);
    if (!hit) return 0;
    if (keyFlags & KS_SHIFT) {  // Shift turns the wheel sideways: down scrolls right
        std::swap(dx, dy);
        // One notch down is dy -1; after the swap dx is -1, and negated it is 1, which sends
        // SB_LINERIGHT.
        dx = -dx;
    }
    // Two notches up send six SB_LINEUP. The window is looked up before each one, as handling a
    // message may destroy it.
    for (int i = 0; i < std::abs(dy) * kWheelLines && tvk_window(hit); ++i)
        send_scroll(hit, HSB_VERT, dy > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
    for (int i = 0; i < std::abs(dx) * kWheelLines && tvk_window(hit); ++i)
        send_scroll(hit, HSB_HORZ, dx > 0 ? SB_LINERIGHT : SB_LINELEFT, 0);
    return hit;
}

long tvkDesktopTick() {
    if (!g_press.hwnd || g_press.thumb) return -1;
    TvkWindow* w = tvk_window(g_press.hwnd);
    if (!w) {
        g_press = BarPress{};
        return -1;
    }
    long long now = now_ms();
    if (now < g_press.due) return (long)(g_press.due - now);
    // Repeats only while the pointer stays on the track beyond the thumb, in
    // the direction of the press: the thumb stops under the pointer.
    if (tvkScrollBarAt(g_press.hwnd, g_press.x, g_press.y) == g_press.bar &&
        page_code(w, g_press.bar, g_press.x, g_press.y) == g_press.pageCode)
        send_scroll(g_press.hwnd, g_press.bar, g_press.pageCode, 0);
    // Counted from now rather than from the old due time, so a late tick causes no burst. It is
    // renewed off the track as well, so repeats resume when the pointer returns.
    g_press.due = now + kRepeatIntervalMs;
    return kRepeatIntervalMs;
}

// --- focus -----------------------------------------------------------------------------

HWND tvkFocusNext(HWND top, BOOL backwards) {
    if (!tvk_window(top)) return 0;
    std::vector<HWND> ring;
    for (HWND h : tvk_subtree(top))
        if (h != top && !(GetWindowStyle(h) & HWS_DISABLED)) ring.push_back(h);
    if (ring.empty()) return 0;
    // A focus outside the ring (none, a disabled window, the top-level window itself) starts at
    // the first window, or at the last when going backwards. Otherwise backwards adds size - 1:
    // from index 0 of 3, (0 + 2) % 3 = 2.
    auto it = std::find(ring.begin(), ring.end(), GetFocus());
    size_t i;
    if (it == ring.end())
        i = backwards ? ring.size() - 1 : 0;
    else
        i = ((size_t)(it - ring.begin()) + (backwards ? ring.size() - 1 : 1)) % ring.size();
    SetFocus(ring[i]);
    // Asked again rather than assumed, so the answer is where the focus really ended up.
    return GetFocus();
}

void tvkDesktopReset() {
    g_press = BarPress{};
    // The desktop's clipboard stays connected; only the memory goes, so the next Ctrl+V brings its
    // text in even if it is unchanged.
    g_bridge.gave = false;
    g_bridge.given.clear();
}
