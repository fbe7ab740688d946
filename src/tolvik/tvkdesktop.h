// Desktop input: what a real-window backend (or a scripted tour standing in
// for one) feeds into the host, in device terms, and the messages it becomes.
//
//  - Keys arrive as Linux input key codes (SCANCODE_*) with the host's key
//    flags. Every key goes to the focus window as HM_KEYDOWN / HM_KEYUP;
//    Backspace, Enter and Tab are text too and also arrive as HM_CHAR (0x08,
//    0x0A, 0x09).
//    Ctrl+Tab (Ctrl+Shift+Tab) moves the focus to the next (previous) window
//    of the top-level window, Ctrl+Q asks the top-level window to close
//    (HM_CLOSE); neither reaches the focus window.
//  - Typed text arrives as UTF-8 and becomes one HM_CHAR per character, its
//    bytes packed lowest first (first byte in bits 0-7 ... a fourth in bits
//    24-31); a byte that starts no character, or a sequence cut short, is a
//    character of its own. An input method's composition arrives as
//    HM_IMECOMPOSITION (tvkDesktopCompose).
//  - The pointer arrives in surface coordinates of the top-level window. In a
//    client area it becomes the host's mouse messages (tvkInjectMouse); a
//    second press of a double click is a press and then HM_LBUTTONDBCLK. On a
//    shown, enabled scroll bar a press in the track scrolls by a page (and
//    repeats while held, see tvkDesktopTick), a press on the thumb drags it
//    (HM_xSCROLL SB_THUMBTRACK with the position while moving,
//    SB_THUMBPOSITION at the release). The wheel scrolls the window under the
//    pointer by lines (HM_VSCROLL SB_LINEUP, SB_LINEDOWN; sideways or with
//    Shift HM_HSCROLL SB_LINELEFT, SB_LINERIGHT).
//  - The clipboard named "text" is bridged to the desktop's, when a backend
//    offers one: before Ctrl+V the desktop's text is brought in, unless it is
//    still the text this bridge last gave the desktop (so that what was copied
//    here is pasted here byte for byte, also bytes the desktop cannot hold);
//    after any key during which the host clipboard "text" was set, its bytes
//    go out to the desktop. Line ends CR LF from the desktop become LF.
//
// Invariant: at most one scroll-bar press is in progress; it ends with the
// button's release, or when its window goes away.
#pragma once

#include <string>

#include "tolvik/tolvik.h"

// Exported from the shared host library for the backends built as libraries
// of their own (the SDL2 one); an application does not use it.
#pragma GCC visibility push(default)

// The desktop's clipboard as a backend offers it.
struct TvkDesktopClipboard {
    // The desktop clipboard's text (UTF-8); false when it holds none.
    bool (*get)(std::string* text, void* user);
    // Gives the desktop a text (it may keep only what precedes a zero byte).
    void (*set)(const std::string& text, void* user);
    void* user;
};
// Bridges the host clipboard "text" to `clipboard` (copied), or to none.
void tvkDesktopSetClipboard(const TvkDesktopClipboard* clipboard);

// What a key did.
enum TvkKeyResult {
    TVK_KEY_DELIVERED,  // sent to the focus window
    TVK_KEY_NO_FOCUS,   // no window has the focus: nothing sent
    TVK_KEY_FOCUS_MOVED,
    TVK_KEY_CLOSE,      // Ctrl+Q: HM_CLOSE was sent to the top-level window
};
TvkKeyResult tvkDesktopKey(HWND top, int code, DWORD keyFlags, BOOL down);
// Sends the n bytes of UTF-8 text to the focus window; FALSE without one.
BOOL tvkDesktopText(const char* utf8, size_t n, DWORD keyFlags);
// Sends the focus window an input method's composition (HM_IMECOMPOSITION
// with the action TVKCOMP_*): the n bytes at text (null: no record, as a
// commit of the composition shown or a cancel sends) and the cursor in
// characters. FALSE without a focus window.
BOOL tvkDesktopCompose(int action, const char* text, size_t n, int cursor);
// The HM_CHAR code of the first character of the n bytes at p, its length in
// *len (at least 1 when n > 0; 0 and code 0 when n is 0).
uint32_t tvkPackChar(const char* p, size_t n, size_t* len);

// Left-button press or release at a surface point of `top`; `clicks` counts
// presses in a row (2 for the second of a double click). Returns the window
// that received it, or 0.
HWND tvkDesktopButton(HWND top, int x, int y, BOOL down, int clicks, DWORD keyFlags);
void tvkDesktopMotion(HWND top, int x, int y, DWORD keyFlags);
// Wheel notches: dy > 0 up (away from the user), dx > 0 right.
HWND tvkDesktopWheel(HWND top, int x, int y, int dx, int dy, DWORD keyFlags);
// Repeats a held page press on a scroll-bar track when it is due; answers
// milliseconds until the next repeat, -1 when none is held.
long tvkDesktopTick();

// Moves the focus to the next (or previous) enabled child window of `top`,
// in creation order, wrapping around; returns the new focus, or 0.
HWND tvkFocusNext(HWND top, BOOL backwards);

// The scroll bar of `hwnd` under a surface point of its top-level window:
// HSB_HORZ, HSB_VERT, or 0 when the point is on no shown bar.
int tvkScrollBarAt(HWND hwnd, int x, int y);
// A shown bar's strip and thumb in surface coordinates; FALSE when hidden.
BOOL tvkScrollBarGeometry(HWND hwnd, int bar, RECT* strip, RECT* thumb);

// Forgets a scroll-bar press and the clipboard bridge's memory (tests).
void tvkDesktopReset();

#pragma GCC visibility pop
