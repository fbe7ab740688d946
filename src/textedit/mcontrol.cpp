/*
 * Implements the widget base: a window procedure that unpacks each message it knows and calls the
 * matching handler, plus the default handlers themselves. The handler is looked up in the object's
 * own class table, so a subclass changes behaviour by replacing a table entry and can leave the
 * switch alone. The class constructor fills that table on top of the parent's entries. Messages
 * without a case go straight to the host's default procedure.
 */
#include "mcontrol.h"

mControlClass gmControlClass = te_class_table<mControlClass>(mControlClassConstructor);

// Looks the procedure up on every call and answers 0 while none is installed.
LRESULT mcontrol_default_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = __tvk_def_proc[2];
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// addData carries the window handle here, so the parent constructor is given 0 instead.
static void mControl_construct(mControl* self, DWORD_PTR addData) {
    gmObjectClass.construct(te_obj(self), 0);
    self->hwnd = (HWND)addData;
}

static BOOL mControl_setProperty(mControl*, int, DWORD_PTR) { return FALSE; }
static DWORD_PTR mControl_getProperty(mControl*, int) { return 0; }
// TRUE lets creation go on; FALSE would make mControl_wndProc answer -1.
static BOOL mControl_onCreate(mControl*, LPARAM) { return TRUE; }
static void mControl_onPaint(mControl*, HDC, const CLIPRGN*) {}
// Returning 0 counts as handled, so unless a subclass replaces these entries, mouse and key
// messages stop here and do not reach the default procedure.
static int mControl_onMouse(mControl*, int, int, DWORD) { return 0; }
static int mControl_onKey(mControl*, int, DWORD) { return 0; }
static int mControl_onSizeChanged(mControl*, const RECT*) { return 0; }

// Packs the arguments back into message form for the default procedure, then reports TRUE whatever
// that answered.
static BOOL mControl_onEraseBkgnd(mControl* self, HDC hdc, const RECT* rc) {
    mcontrol_default_proc(self->hwnd, HM_ERASEBKGND, (WPARAM)hdc, (LPARAM)rc);
    return TRUE;
}

// 0 from a mouse or key handler ends the message; anything else lets the
// default procedure see it too.
static LRESULT handled_or_default(mControl* self, int result, int message, WPARAM wParam, LPARAM lParam) {
    return result == 0 ? 0 : mcontrol_default_proc(self->hwnd, message, wParam, lParam);
}

static LRESULT mControl_wndProc(mControl* self, int message, WPARAM wParam, LPARAM lParam) {
    const mControlClass* c = klass(self);
    switch (message) {
        case HM_LBUTTONDOWN:
        case HM_LBUTTONUP:
        case HM_MOUSEMOVE: {
            // Both halves are signed: lParam 0x0005FFFE gives x = -2 and y = 5.
            int x = mcontrol_mouse_x(lParam), y = mcontrol_mouse_y(lParam);
            auto handler = message == HM_LBUTTONDOWN ? c->onLButtonDown
                           : message == HM_LBUTTONUP ? c->onLButtonUp
                                                     : c->onMouseMove;
            return handled_or_default(self, handler(self, x, y, (DWORD)wParam), message, wParam, lParam);
        }
        case HM_KEYDOWN:
            return handled_or_default(self, c->onKeyDown(self, (int)wParam, (DWORD)lParam), message, wParam, lParam);
        case HM_KEYUP:
            return handled_or_default(self, c->onKeyUp(self, (int)wParam, (DWORD)lParam), message, wParam, lParam);
        case HM_SIZECHANGED:
            return c->onSizeChanged(self, reinterpret_cast<const RECT*>(lParam));
        case HM_CREATE:
            // A refused creation returns before the default procedure sees the message.
            if (!c->onCreate(self, lParam)) return -1;
            return mcontrol_default_proc(self->hwnd, message, wParam, lParam);
        case HM_ERASEBKGND:
            return c->onEraseBkgnd(self, (HDC)wParam, reinterpret_cast<const RECT*>(lParam));
        case HM_PAINT: {
            // The device context is obtained and released here, around the handler, so an onPaint
            // override draws with it but must not end the paint itself.
            HDC hdc = BeginPaint(self->hwnd);
            c->onPaint(self, hdc, reinterpret_cast<const CLIPRGN*>(lParam));
            EndPaint(self->hwnd, hdc);
            return 0;
        }
        case HM_GETDLGCODE:
            return (LRESULT)c->dlgCode;
        default:
            return mcontrol_default_proc(self->hwnd, message, wParam, lParam);
    }
}

mObjectClass* mControlClassConstructor(mObjectClass* table) {
    // The parent's constructor has to run first, because the assignments below replace some of the
    // entries it fills in.
    gmObjectClass.classConstructor(table);
    mControlClass* t = te_table<mControlClass>(table);
    t->base.super = &gmObjectClass;
    t->base.typeName = "mControl";
    t->base.objSize = sizeof(mControl);
    t->base.construct = TE_THUNK(mObject, mControl_construct);
    t->setProperty = mControl_setProperty;
    t->getProperty = mControl_getProperty;
    t->wndProc = mControl_wndProc;
    t->onCreate = mControl_onCreate;
    t->onPaint = mControl_onPaint;
    t->onLButtonDown = mControl_onMouse;
    t->onLButtonUp = mControl_onMouse;
    t->onMouseMove = mControl_onMouse;
    t->onKeyDown = mControl_onKey;
    t->onKeyUp = mControl_onKey;
    t->onSizeChanged = mControl_onSizeChanged;
    t->onEraseBkgnd = mControl_onEraseBkgnd;
    return table;
}
