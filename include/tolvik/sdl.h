// The SDL2 backend: one top-level window of the host shown in a real window.
//
// The window presents the top-level surface 1:1 with the caret overlay
// blinking on top (inverted pixels, as in a screenshot), flashes briefly for
// every alert (Ping) -- the frame is what tvkComposeFrame (tvkbackend.h)
// makes of them -- and follows the window's size (a resize moves the
// top-level window to the new size). Input goes through the desktop layer
// (tvkdesktop.h): keys as Linux input key codes with the Shift (0x1 left,
// 0x2 right) and Control (0x10, 0x20) flags, letters by the keyboard layout's
// letter so that Ctrl+C is Ctrl+C on any layout; typed text as HM_CHAR; the
// left button, pointer motion, double clicks and the wheel; Ctrl+Tab between
// controls; Ctrl+Q and closing the window send HM_CLOSE. The host clipboard
// "text" is bridged to the desktop clipboard.
//
// One window at a time; everything runs on the thread that opened it.
#pragma once

#include "tolvik/tolvik.h"

// Everything declared below is exported from the shared libraries.
#pragma GCC visibility push(default)

// Opens a real window for the top-level window `top`, of its size, with its
// caption as the title. FALSE (and nothing open) when there is no display or
// SDL cannot make a window.
BOOL tvkSdlOpen(HWND top);
// One round of the loop: waits up to timeout_ms for input (less when a timer,
// the caret blink or a flash is due), hands it to the host, dispatches every
// pending message and paint, and presents. FALSE when the loop should end:
// the top-level window is gone, HM_QUIT was posted, or nothing is open.
BOOL tvkSdlPump(int timeout_ms);
// Pumps until the loop should end; returns 0.
int tvkSdlRun();
void tvkSdlClose();

// Synthetic input for scripted tours, pushed into SDL's own event queue so
// that it takes the path real input takes (Linux key code and key flags in;
// the next tvkSdlPump handles it). Coordinates are window pixels.
void tvkSdlPushKey(int code, DWORD keyFlags);  // press and release
void tvkSdlPushText(const char* utf8);
void tvkSdlPushButton(int x, int y, BOOL down, int clicks);
void tvkSdlPushMotion(int x, int y, BOOL buttonHeld);
void tvkSdlPushWheel(int x, int y, int dx, int dy);

#pragma GCC visibility pop
