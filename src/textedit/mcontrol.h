// The widget base: one object per host window, turning the host's basic
// window messages into calls of overridable handlers in its class table.
// Whatever a handler declines, and every message not dispatched here, goes to
// the host's default control procedure (__tvk_def_proc[2]).
//
// Handler convention: a mouse or key handler that returns 0 has handled the
// message; any other value lets the default procedure see it as well, and the
// default procedure's answer becomes the result.
#pragma once

#include "object.h"
#include "tolvik/tolvik.h"

struct mControl {
    mObject base;  // _class: mControlClass
    HWND hwnd;     // the window served; set at construction, never changed
};

struct mControlClass {
    mObjectClass base;
    DWORD dlgCode;  // answered to HM_GETDLGCODE; 0 here, subclasses store their own
    BOOL (*setProperty)(mControl* self, int id, DWORD_PTR value);
    DWORD_PTR (*getProperty)(mControl* self, int id);
    LRESULT (*wndProc)(mControl* self, int message, WPARAM wParam, LPARAM lParam);
    BOOL (*onCreate)(mControl* self, LPARAM lParam);
    void (*onPaint)(mControl* self, HDC hdc, const CLIPRGN* clip);
    int (*onLButtonDown)(mControl* self, int x, int y, DWORD keyFlags);
    int (*onLButtonUp)(mControl* self, int x, int y, DWORD keyFlags);
    int (*onMouseMove)(mControl* self, int x, int y, DWORD keyFlags);
    int (*onKeyDown)(mControl* self, int scancode, DWORD keyFlags);
    int (*onKeyUp)(mControl* self, int scancode, DWORD keyFlags);
    int (*onSizeChanged)(mControl* self, const RECT* client);
    BOOL (*onEraseBkgnd)(mControl* self, HDC hdc, const RECT* rc);
};

TE_CLASS(mControl, mControlClass, gmControlClass)
mObjectClass* mControlClassConstructor(mObjectClass* table);

static_assert(std::is_standard_layout_v<mControl> && offsetof(mControl, hwnd) == sizeof(void*));
static_assert(offsetof(mControlClass, dlgCode) == sizeof(mObjectClass));

// The default procedure below the widget base.
LRESULT mcontrol_default_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam);

// x and y of a mouse message: the low and high 16 bits of lParam, signed.
inline int mcontrol_mouse_x(LPARAM lParam) { return (int16_t)(uint16_t)((uintptr_t)lParam & 0xFFFF); }
inline int mcontrol_mouse_y(LPARAM lParam) { return (int16_t)(uint16_t)(((uintptr_t)lParam >> 16) & 0xFFFF); }
