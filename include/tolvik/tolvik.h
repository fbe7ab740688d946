// Tolvik: the host toolkit the text editor control runs in, as far as the
// control and its programs need it. Windows and messages, painting and device
// contexts, fonts and character sets, carets, scroll bars, clip regions, mouse
// capture, clipboards and the alert, with two backends (a headless memory
// surface that can be written as PNG, and an SDL2 window).
//
// Semantics worth knowing:
//  - Window handles are 32-bit ids into a table, never pointers. A destroyed
//    or unknown handle is refused by every call (0 / FALSE / no-op).
//  - SendMessage calls the window procedure synchronously. Creating a window
//    sends HM_CREATE (parent, id, style, font and size already set), then
//    HM_SIZECHANGED with the client rectangle; DestroyWindow sends HM_DESTROY,
//    children first. A window destroyed from inside one of its own messages is
//    torn down when the outermost of its messages returns; until then calls on
//    it are harmless no-ops.
//  - NotifyParentEx sends the parent HM_COMMAND: wParam = id | code << 16,
//    lParam = the notifying window.
//  - Scroll bars are non-client: a shown bar takes TVK_SCROLLBAR_SIZE pixels
//    from the client area, and a change of the client area sends
//    HM_SIZECHANGED synchronously. So is the border of a window with
//    HWS_BORDER: a frame of TVK_BORDER_SIZE pixels in the theme's HWE_BORDER
//    colour on every side of the window rectangle, around the scroll bars;
//    the client area begins inside it. Setting or clearing the style bit
//    later takes or gives back the frame in the same way.
//  - Device contexts draw into one 32-bit RGB surface per top-level window;
//    a child draws at its offset, clipped to its client area.
//  - No function here throws, out of memory either: each fails as its
//    comment says (0, FALSE, a null or invalid handle, or nothing done), and
//    a failed call leaves everything as it was. Invalidating, scrolling
//    pixels, scroll bars, carets, sending messages and releasing contexts
//    allocate nothing, so they cannot fail for want of memory. Window
//    procedures must not throw either.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tolvik/tvkobject.h"

// Everything declared below is exported from the shared libraries.
#pragma GCC visibility push(default)

typedef uint32_t HWND;  // 0: none
typedef intptr_t HDC;   // HDC_INVALID, HDC_NONE: none
typedef uint32_t gal_pixel;  // 0x00RRGGBB
typedef uintptr_t HCURSOR;

#define HWND_NULL 0u
#define HDC_INVALID ((HDC)0)  // what a call that cannot give a device context answers
// The second "no context" value: no call answers it, and the window-element
// colour lookup takes it for "no device context" (GetWindowElementPixelEx).
#define HDC_NONE ((HDC)-1)
// Whether a device context is one at all (neither of the two "none" values).
inline bool IsDCValid(HDC hdc) { return hdc != HDC_INVALID && hdc != HDC_NONE; }
#define TVK_SCROLLBAR_SIZE 12
#define TVK_BORDER_SIZE 1

struct RECT {
    int left, top, right, bottom;
};
typedef RECT* PRECT;
struct POINT {
    int x, y;
};
struct SIZE {
    int cx, cy;
};

// --- messages ------------------------------------------------------------------

#define HM_LBUTTONDOWN 0x0001
#define HM_LBUTTONUP 0x0002
#define HM_LBUTTONDBCLK 0x0003
#define HM_MOUSEMOVE 0x0004
#define HM_KEYDOWN 0x0010
#define HM_CHAR 0x0011
#define HM_KEYUP 0x0012
#define HM_SETCURSOR 0x0020
#define HM_SIZECHANGED 0x0026  // lParam: const RECT* client rectangle
#define HM_SETFOCUS 0x0030     // wParam: the window that lost the focus
#define HM_KILLFOCUS 0x0031    // wParam: the window that gets the focus
#define HM_HSCROLL 0x0042      // wParam: code, lParam: position
#define HM_VSCROLL 0x0043
#define HM_CREATE 0x0060       // lParam: const TVKCREATEINFO*
#define HM_DESTROY 0x0064
#define HM_CLOSE 0x0066
#define HM_ERASEBKGND 0x00B0   // wParam: HDC, lParam: const RECT* or 0
#define HM_PAINT 0x00B1        // lParam: const CLIPRGN* update region
#define HM_COMMAND 0x0120      // wParam: id | code << 16, lParam: HWND
#define HM_GETDLGCODE 0x0122
#define HM_FONTCHANGED 0x0131
#define HM_GETTEXTLENGTH 0x0132
#define HM_GETTEXT 0x0133      // wParam: size, lParam: char*
#define HM_SETTEXT 0x0134      // lParam: const char*
#define HM_TIMER 0x0140        // wParam: timer id
#define HM_WANTINPUT 0x0150
#define HM_IMECOMPOSITION 0x0170  // wParam: TVKCOMP_*, lParam: const TVKCOMPOSITION* or 0
#define HM_QUIT 0x0200
#define HM_USER 0x0800

// An input method's composition (pre-edit), sent to the focus window.
// wParam is the action:
//  - TVKCOMP_UPDATE: lParam points to the composition as it now stands; it
//    replaces the one shown. An empty text (or no record) ends it as
//    TVKCOMP_CANCEL does.
//  - TVKCOMP_COMMIT: the composition becomes typed text. lParam, when not 0,
//    gives the text the input method settled on; 0 commits the text shown.
//  - TVKCOMP_CANCEL: the composition goes away; lParam is not read.
// The text is in the window font's character set (UTF-8 from the desktop)
// and ends at `length` bytes (negative: no count), at its first zero byte or
// other control byte, whichever comes first. `cursor` counts characters from
// the composition's start; it is clamped to the text.
#define TVKCOMP_UPDATE 0
#define TVKCOMP_COMMIT 1
#define TVKCOMP_CANCEL 2
struct TVKCOMPOSITION {
    const char* text;
    int length;
    int cursor;
};

// Key flags (lParam of HM_KEYDOWN / HM_CHAR, wParam of mouse messages).
#define KS_LEFTSHIFT 0x0001
#define KS_RIGHTSHIFT 0x0002
#define KS_SHIFT 0x0003
#define KS_LEFTCTRL 0x0010
#define KS_RIGHTCTRL 0x0020
#define KS_CTRL 0x0030
#define KS_LEFTBUTTON 0x0100

// Key codes (wParam of HM_KEYDOWN / HM_KEYUP): the Linux input codes of the
// keys, by their place on a US keyboard.
enum : int {
    SCANCODE_ESCAPE = 1,
    SCANCODE_1 = 2, SCANCODE_2, SCANCODE_3, SCANCODE_4, SCANCODE_5,
    SCANCODE_6, SCANCODE_7, SCANCODE_8, SCANCODE_9, SCANCODE_0,
    SCANCODE_MINUS = 12, SCANCODE_EQUALS, SCANCODE_BACKSPACE, SCANCODE_TAB,
    SCANCODE_Q = 16, SCANCODE_W, SCANCODE_E, SCANCODE_R, SCANCODE_T,
    SCANCODE_Y, SCANCODE_U, SCANCODE_I, SCANCODE_O, SCANCODE_P,
    SCANCODE_LEFTBRACKET = 26, SCANCODE_RIGHTBRACKET, SCANCODE_ENTER, SCANCODE_LEFTCTRL,
    SCANCODE_A = 30, SCANCODE_S, SCANCODE_D, SCANCODE_F, SCANCODE_G,
    SCANCODE_H, SCANCODE_J, SCANCODE_K, SCANCODE_L,
    SCANCODE_SEMICOLON = 39, SCANCODE_APOSTROPHE, SCANCODE_GRAVE, SCANCODE_LEFTSHIFT, SCANCODE_BACKSLASH,
    SCANCODE_Z = 44, SCANCODE_X, SCANCODE_C, SCANCODE_V, SCANCODE_B, SCANCODE_N, SCANCODE_M,
    SCANCODE_COMMA = 51, SCANCODE_PERIOD, SCANCODE_SLASH, SCANCODE_RIGHTSHIFT,
    SCANCODE_KP_MULTIPLY = 55, SCANCODE_LEFTALT, SCANCODE_SPACE, SCANCODE_CAPSLOCK,
    SCANCODE_F1 = 59, SCANCODE_F2, SCANCODE_F3, SCANCODE_F4, SCANCODE_F5,
    SCANCODE_F6, SCANCODE_F7, SCANCODE_F8, SCANCODE_F9, SCANCODE_F10,
    SCANCODE_NUMLOCK = 69, SCANCODE_SCROLLLOCK,
    SCANCODE_KP_7 = 71, SCANCODE_KP_8, SCANCODE_KP_9, SCANCODE_KP_MINUS,
    SCANCODE_KP_4 = 75, SCANCODE_KP_5, SCANCODE_KP_6, SCANCODE_KP_PLUS,
    SCANCODE_KP_1 = 79, SCANCODE_KP_2, SCANCODE_KP_3, SCANCODE_KP_0, SCANCODE_KP_PERIOD,
    SCANCODE_NONUSBACKSLASH = 86, SCANCODE_F11, SCANCODE_F12,
    SCANCODE_KP_ENTER = 96, SCANCODE_RIGHTCTRL, SCANCODE_KP_DIVIDE, SCANCODE_PRINTSCREEN, SCANCODE_RIGHTALT,
    SCANCODE_HOME = 102, SCANCODE_UP, SCANCODE_PAGEUP, SCANCODE_LEFT, SCANCODE_RIGHT,
    SCANCODE_END = 107, SCANCODE_DOWN, SCANCODE_PAGEDOWN, SCANCODE_INSERT, SCANCODE_DELETE,
    SCANCODE_PAUSE = 119,
    SCANCODE_LEFTMETA = 125, SCANCODE_RIGHTMETA, SCANCODE_MENU,
};

// Scroll codes (wParam of HM_HSCROLL / HM_VSCROLL): what a scroll bar, the
// wheel or a page key asks for; the new position, where there is one, is
// in lParam.
enum : int {
    SB_LINEDOWN = 2,
    SB_LINELEFT = 3,
    SB_LINERIGHT = 4,
    SB_PAGEUP = 5,
    SB_PAGEDOWN = 6,
    SB_PAGELEFT = 7,
    SB_PAGERIGHT = 8,
    SB_THUMBPOSITION = 9,  // the scroll box released at lParam
    SB_THUMBTRACK = 10,    // the scroll box dragged to lParam
    SB_LINEUP = 26,
};

// --- styles ------------------------------------------------------------------------

#define HWS_HSCROLL 0x00040000u
#define HWS_VSCROLL 0x00080000u
#define HWS_DISABLED 0x04000000u
#define HWS_VISIBLE 0x08000000u
#define HWS_BORDER 0x00400000u
#define HWS_CHILD 0x40000000u

#define HWS_EX_NOINPUT 0x00000001u
#define HWS_EX_TRANSPARENT 0x00002000u

// --- window classes and windows ----------------------------------------------------

typedef LRESULT (*WNDPROC)(HWND hwnd, int message, WPARAM wParam, LPARAM lParam);

struct WNDCLASS {
    const char* spClassName;
    DWORD opMask;
    DWORD dwStyle;
    DWORD dwExStyle;
    HCURSOR hCursor;
    gal_pixel iBkColor;
    WNDPROC WinProc;
    DWORD_PTR dwAddData;
};

struct LOGFONT;
typedef LOGFONT* PLOGFONT;

// What HM_CREATE carries in lParam.
struct TVKCREATEINFO {
    const char* className;
    const char* caption;
    DWORD style, exStyle;
    int id;
    int x, y, w, h;
    HWND parent;
    DWORD_PTR addData;
};

// The host's default window procedures: entry 0 for top-level windows
// (DefaultWindowProc), 1 for dialogs, 2 for controls.
extern WNDPROC __tvk_def_proc[3];
// What a top-level window's procedure hands every message it does not handle
// itself: erases the background, sets the class cursor, validates a window
// that does not paint, destroys the window on HM_CLOSE, and answers 0.
LRESULT DefaultWindowProc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) noexcept;

// Answers 0 on success; a name already registered is refused (nonzero).
int AddNewControlClass(const WNDCLASS* cls) noexcept;
BOOL IsControlClassRegistered(const char* name) noexcept;

// A top-level window has parent 0; its rectangle is in screen coordinates,
// a child's in its parent's client coordinates. Returns 0 when creation fails
// (unknown class, or HM_CREATE answered -1; the window then still gets
// HM_DESTROY, so that its procedure can release what HM_CREATE set up).
HWND CreateWindowEx(const char* className, const char* caption, DWORD style, DWORD exStyle, int id, int x,
                    int y, int w, int h, HWND parent, DWORD_PTR addData) noexcept;
BOOL DestroyWindow(HWND hwnd) noexcept;
BOOL IsWindow(HWND hwnd) noexcept;
HWND GetParent(HWND hwnd) noexcept;
HWND GetMainWindow(HWND hwnd) noexcept;  // the top-level ancestor (itself if top-level)

LRESULT SendMessage(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) noexcept;
BOOL PostMessage(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) noexcept;
void NotifyParentEx(HWND hwnd, int id, int code, DWORD_PTR data) noexcept;
int GetDlgCtrlID(HWND hwnd) noexcept;
WNDPROC SetWindowCallbackProc(HWND hwnd, WNDPROC proc) noexcept;  // returns the old one
WNDPROC GetWindowCallbackProc(HWND hwnd) noexcept;

struct MSG {
    HWND hwnd;
    int message;
    WPARAM wParam;
    LPARAM lParam;
};
// Takes the next posted message (or a timer, or a pending paint) without
// waiting; FALSE when there is none. HM_QUIT is returned like any message.
BOOL PeekMessage(MSG* msg) noexcept;
LRESULT DispatchMessage(const MSG* msg) noexcept;
BOOL SetTimer(HWND hwnd, int id, unsigned interval_ms) noexcept;
BOOL KillTimer(HWND hwnd, int id) noexcept;

DWORD_PTR GetWindowAdditionalData(HWND hwnd) noexcept;
DWORD_PTR SetWindowAdditionalData(HWND hwnd, DWORD_PTR data) noexcept;
DWORD_PTR GetWindowAdditionalData2(HWND hwnd) noexcept;
DWORD_PTR SetWindowAdditionalData2(HWND hwnd, DWORD_PTR data) noexcept;

DWORD GetWindowStyle(HWND hwnd) noexcept;
DWORD GetWindowExStyle(HWND hwnd) noexcept;
BOOL IncludeWindowStyle(HWND hwnd, DWORD bits) noexcept;
BOOL ExcludeWindowStyle(HWND hwnd, DWORD bits) noexcept;
BOOL IncludeWindowExStyle(HWND hwnd, DWORD bits) noexcept;
BOOL ExcludeWindowExStyle(HWND hwnd, DWORD bits) noexcept;

const char* GetWindowCaption(HWND hwnd) noexcept;
BOOL SetWindowCaption(HWND hwnd, const char* caption) noexcept;

PLOGFONT GetWindowFont(HWND hwnd) noexcept;
// Sets the window font and sends HM_FONTCHANGED; returns the old font.
PLOGFONT SetWindowFont(HWND hwnd, PLOGFONT font) noexcept;

BOOL GetClientRect(HWND hwnd, RECT* rc) noexcept;  // origin (0, 0), border and scroll bars taken off
BOOL GetWindowRect(HWND hwnd, RECT* rc) noexcept;  // in the parent's client coordinates
BOOL MoveWindow(HWND hwnd, int x, int y, int w, int h) noexcept;  // sends HM_SIZECHANGED
void ScreenToClient(HWND hwnd, int* x, int* y) noexcept;
void ClientToScreen(HWND hwnd, int* x, int* y) noexcept;

HWND SetFocus(HWND hwnd) noexcept;  // sends HM_KILLFOCUS / HM_SETFOCUS; returns the old focus
HWND GetFocus(void) noexcept;

HCURSOR GetSystemCursor(int id) noexcept;
HCURSOR SetCursorEx(HCURSOR cursor, BOOL setDefault) noexcept;
HCURSOR GetCurrentCursor(void) noexcept;

HWND SetCapture(HWND hwnd) noexcept;  // returns the previous holder
HWND GetCapture(void) noexcept;
void ReleaseCapture(void) noexcept;

// --- clip regions --------------------------------------------------------------

struct CLIPRECT {
    RECT rc;
    CLIPRECT* next;
};
struct CLIPRGN {
    RECT rcBound;
    CLIPRECT* head;
    CLIPRECT* tail;
};
typedef CLIPRGN* PCLIPRGN;

PCLIPRGN CreateClipRgn(void) noexcept;
void DestroyClipRgn(PCLIPRGN rgn) noexcept;
BOOL AddClipRect(PCLIPRGN rgn, const RECT* rc) noexcept;  // appends; an empty rectangle is ignored
BOOL IsEmptyClipRgn(const CLIPRGN* rgn) noexcept;
void EmptyClipRgn(PCLIPRGN rgn) noexcept;
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) noexcept;  // FALSE (and dst empty) when disjoint
BOOL IsRectEmpty(const RECT* rc) noexcept;

// --- painting --------------------------------------------------------------------

#define HDCA_BKCOLOR 0
#define HDCA_PENCOLOR 1
#define HDCA_BRUSHCOLOR 2
#define HDCA_TEXTCOLOR 3
#define HDCA_BKMODE 4
#define HBM_OPAQUE 0
#define HBM_TRANSPARENT 1

#define HWE_TEXT_NORMAL 0x3007
#define HWE_TEXT_SELECTED 0x3009
#define HWE_TEXT_DISABLED 0x300A
#define HWE_BACK_WINDOW 0x3107
#define HWE_BACK_SELECTED 0x3109
#define HWE_BACK_SELECTED_NOFOCUS 0x3209
#define HWE_BORDER 0x3301

BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase) noexcept;  // rc null: the whole client area
BOOL UpdateWindow(HWND hwnd) noexcept;  // delivers the pending paints of the window and its children
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) noexcept;

HDC BeginPaint(HWND hwnd) noexcept;
void EndPaint(HWND hwnd, HDC hdc) noexcept;
HDC GetClientDC(HWND hwnd) noexcept;
void ReleaseDC(HDC hdc) noexcept;
HDC GetSecondaryClientDC(HWND hwnd) noexcept;
void ReleaseSecondaryDC(HWND hwnd, HDC hdc) noexcept;

DWORD SetDCAttr(HDC hdc, int attr, DWORD value) noexcept;  // returns the old value
DWORD GetDCAttr(HDC hdc, int attr) noexcept;
gal_pixel GetWindowBkColor(HWND hwnd) noexcept;
gal_pixel SetWindowBkColor(HWND hwnd, gal_pixel color) noexcept;
gal_pixel GetWindowElementPixelEx(HWND hwnd, HDC hdc, int element) noexcept;

void FillBox(HDC hdc, int x, int y, int w, int h) noexcept;  // brush colour
void ClipRectIntersect(HDC hdc, const RECT* rc) noexcept;
void SelectClipRect(HDC hdc, const RECT* rc) noexcept;  // rc null: the whole client area
// A dotted line of the pen colour, every other pixel; horizontal when
// `horizontal` is TRUE (w_h is its width), else vertical (w_h its height).
void DrawHVDotLine(HDC hdc, int x, int y, int w_h, BOOL horizontal) noexcept;
void SetPixel(HDC hdc, int x, int y, gal_pixel color) noexcept;
gal_pixel GetPixel(HDC hdc, int x, int y) noexcept;

// --- fonts and text ----------------------------------------------------------------

struct FONTMETRICS {
    int font_height;
    int ascent;
    int descent;
    int max_width;
    int ave_width;
};

struct TVKFONTIMPL;  // the host's glyph source (a test font or a FreeType face)

struct LOGFONT {
    char name[64];
    char charset[32];  // "ISO8859-1", "UTF-8", "GBK"
    int size;
    void* mbc_devfont;  // the multi-byte part; null for single-byte sets
    TVKFONTIMPL* impl;
};

// Logical fonts by name: "test", "test-utf8", "test-gbk" (built-in, fixed
// metrics), or a FreeType family ("DejaVu Sans", "DejaVu Sans Mono",
// "WenQuanYi Micro Hei"). Null when the font cannot be had.
PLOGFONT CreateLogFontByName(const char* name, int size) noexcept;
void DestroyLogFont(PLOGFONT font) noexcept;
PLOGFONT GetSystemFont(void) noexcept;  // the default window font (the test font, 16)

PLOGFONT GetCurFont(HDC hdc) noexcept;
PLOGFONT SelectFont(HDC hdc, PLOGFONT font) noexcept;  // returns the old one
void GetFontMetrics(PLOGFONT font, FONTMETRICS* metrics) noexcept;
// Byte length of the first character of the len bytes at p: positive, 0 for
// an incomplete sequence, negative for a byte that starts no character.
int GetFirstMCharLen(PLOGFONT font, const char* p, int len) noexcept;
// Bytes of `text` that fit within max_extent pixels (0: no limit); the
// characters that fit go to *fit_chars, the extent of the fitting text to
// *size. Tabs advance to the next multiple of 8 average widths counted from
// the start; a line return and a zero byte have width 0. pos_chars and
// dx_chars, where given, receive per-character byte positions and x offsets.
int GetTabbedTextExtentPoint(HDC hdc, const char* text, int len, int max_extent, int* fit_chars,
                             int* pos_chars, int* dx_chars, SIZE* size) noexcept;
// Draws len bytes at (x, y) (top-left of the text) in the DC's text colour;
// in opaque mode the background colour fills the extent first. Returns the
// width drawn.
int TabbedTextOutLen(HDC hdc, int x, int y, const char* text, int len) noexcept;

// --- carets --------------------------------------------------------------------------

BOOL CreateCaret(HWND hwnd, const void* bitmap, int w, int h) noexcept;
BOOL DestroyCaret(HWND hwnd) noexcept;
BOOL ChangeCaretSize(HWND hwnd, int w, int h) noexcept;  // 0 when the window has no caret
BOOL SetCaretPos(HWND hwnd, int x, int y) noexcept;
BOOL ShowCaretEx(HWND hwnd, BOOL bTrue) noexcept;
BOOL HideCaretEx(HWND hwnd, BOOL bTrue) noexcept;
BOOL ActiveCaret(HWND hwnd) noexcept;

struct TVKCARETINFO {
    BOOL exists;
    int x, y, w, h;
    BOOL shown;
    BOOL active;
};
BOOL GetCaretInfo(HWND hwnd, TVKCARETINFO* info) noexcept;

// --- scroll bars -----------------------------------------------------------------

#define HSB_HORZ 1
#define HSB_VERT 2
#define SIF_RANGE 0x1
#define SIF_PAGE 0x2
#define SIF_POS 0x4
#define SIF_ALL 0x7

struct SCROLLINFO {
    DWORD fMask;
    int nMin;
    int nMax;
    unsigned nPage;
    int nPos;
};

BOOL SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) noexcept;
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) noexcept;
BOOL SetScrollPos(HWND hwnd, int bar, int pos) noexcept;
BOOL EnableScrollBar(HWND hwnd, int bar, BOOL enable) noexcept;
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) noexcept;

struct TVKSCROLLBARINFO {
    BOOL shown;
    BOOL enabled;
    int nMin, nMax;
    unsigned nPage;
    int nPos;
};
BOOL GetScrollBarState(HWND hwnd, int bar, TVKSCROLLBARINFO* info) noexcept;

// --- clipboard, strings, alert -------------------------------------------------

#define CBOP_NORMAL 0
#define CBOP_APPEND 1
// Named byte stores. Operation 0 replaces the content, 1 appends to it.
BOOL SetClipBoardData(const char* name, const void* data, size_t n, int op) noexcept;
int GetClipBoardDataLen(const char* name) noexcept;
int GetClipBoardData(const char* name, void* buffer, int n) noexcept;  // bytes copied

char* FixStrAlloc(int len) noexcept;  // at least len + 1 bytes, or null
void FreeFixStr(char* str) noexcept;

void Ping(void) noexcept;
long GetPingCount(void) noexcept;

#pragma GCC visibility pop
