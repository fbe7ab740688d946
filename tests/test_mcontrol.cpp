// The widget base: what its window procedure does with each kind of message
// and how it hands messages on to the default procedure, seen through a small
// probe class whose handlers record what reached them.
#include <gtest/gtest.h>

#include <vector>

#include "mredact/editor_internal.h"
#include "support/recording_window.h"
#include "tolvik/tvkbackend.h"

namespace {

// Windows of the probe's class forward everything to the default procedure
// of controls, read at each call, so that a test can spy on it.
LRESULT forward_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
    return __tvk_def_proc[2](hwnd, message, wParam, lParam);
}


// The base comes first so that a pointer to the probe and one to its mControl share an address,
// which the handlers rely on when called through the base table. Tests set the two results before
// sending a message; the paint counter and the coordinates are written by the handlers.
struct Probe {
    mControl base;
    int key_result;
    BOOL create_result;
    int paints;
    int last_x, last_y;
};
struct ProbeClass {
    mControlClass base;
};
mObjectClass* ProbeClassConstructor(mObjectClass* table);
}  // namespace
TE_CLASS(Probe, ProbeClass, gProbeClass)
namespace {

int probe_key(Probe* self, int, DWORD) { return self->key_result; }
BOOL probe_create(Probe* self, LPARAM) { return self->create_result; }
void probe_paint(Probe* self, HDC, const CLIPRGN*) { ++self->paints; }
int probe_mouse(Probe* self, int x, int y, DWORD) {
    self->last_x = x;
    self->last_y = y;
    return 0;
}

// The base constructor has to run first: it fills the same table, so the name, size and handlers
// set afterwards stand on top of its entries. objSize must be that of Probe, or an object made
// from this table would have no room for the extra fields.
mObjectClass* ProbeClassConstructor(mObjectClass* table) {
    gmControlClass.base.classConstructor(table);
    ProbeClass* t = te_table<ProbeClass>(table);
    t->base.base.super = &gmControlClass.base;
    t->base.base.typeName = "Probe";
    t->base.base.objSize = sizeof(Probe);
    t->base.onKeyDown = TE_THUNK(mControl, probe_key);
    t->base.onCreate = TE_THUNK(mControl, probe_create);
    t->base.onPaint = TE_THUNK(mControl, probe_paint);
    t->base.onLButtonDown = TE_THUNK(mControl, probe_mouse);
    return table;
}

struct DefaultProcSpy {
    std::vector<int> seen;
    WNDPROC saved = nullptr;
};
DefaultProcSpy g_spy;
// Adds 7 to the real answer for a key, so a test can tell a result that came through the default
// procedure from one the widget gave by itself.
LRESULT spy_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
    g_spy.seen.push_back(message);
    return g_spy.saved(hwnd, message, wParam, lParam) + (message == HM_KEYDOWN ? 7 : 0);
}

class WidgetBase : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTextEditControl();  // once the names are taken it only fills the tables again
        ASSERT_EQ(te_register_window_class("widget-parent", forward_proc), 0);
        tvkResetHost();
        parent = CreateWindowEx("widget-parent", "", 0, 0, 0, 10, 10, 640, 480, 0, 0);
        ASSERT_NE(parent, 0u);
        // The table is filled before the first probe is made from it, since creation reads the
        // object size and constructor there.
        ProbeClassConstructor(&te_root_of(gProbeClass));
        HWND h = CreateWindowEx("widget-parent", "", 0, 0, 1, 0, 0, 50, 50, parent, 0);
        probe_hwnd = h;
        probe = te_cast<Probe>(tvkNewObject(&gProbeClass, (DWORD_PTR)h));
        ASSERT_NE(probe, nullptr);
        probe->create_result = TRUE;
        // The spy goes in only after both windows exist, so their creation messages are not in the
        // list a test starts with. The real procedure is saved before the slot is overwritten,
        // because spy_proc calls it.
        g_spy = DefaultProcSpy{};
        g_spy.saved = __tvk_def_proc[2];
        __tvk_def_proc[2] = spy_proc;
    }
    void TearDown() override {
        // Restored first, so that messages sent while the parent is destroyed no longer reach the
        // spy.
        __tvk_def_proc[2] = g_spy.saved;
        tvkDeleteObject(probe);
        if (IsWindow(parent)) DestroyWindow(parent);
    }
    // Calls the class table's procedure directly: the probe's window belongs to a class that only
    // forwards to the default procedure and would not reach the handlers.
    LRESULT send(int message, WPARAM w, LPARAM l) { return klass(probe)->base.wndProc(&probe->base, message, w, l); }
    Probe* probe = nullptr;
    HWND probe_hwnd = 0;
    HWND parent = 0;
};

}  // namespace
ProbeClass gProbeClass = te_class_table<ProbeClass>(ProbeClassConstructor);
namespace {

TEST_F(WidgetBase, KeyHandlerResultDecidesWhetherTheDefaultProcedureSeesTheKey) {
    probe->key_result = 0;
    EXPECT_EQ(send(HM_KEYDOWN, SCANCODE_A, 0), 0);
    EXPECT_TRUE(g_spy.seen.empty());
    probe->key_result = 1;
    EXPECT_EQ(send(HM_KEYDOWN, SCANCODE_A, 0), 7);  // the default procedure's answer
    EXPECT_EQ(g_spy.seen, std::vector<int>{HM_KEYDOWN});
}

TEST_F(WidgetBase, RefusedCreationAnswersMinusOneWithoutTheDefaultProcedure) {
    probe->create_result = FALSE;
    EXPECT_EQ(send(HM_CREATE, 0, 0), -1);
    EXPECT_TRUE(g_spy.seen.empty());
    probe->create_result = TRUE;
    send(HM_CREATE, 0, 0);
    EXPECT_EQ(g_spy.seen, std::vector<int>{HM_CREATE});
}

TEST_F(WidgetBase, MouseCoordinatesAreSignedHalvesOfLParam) {
    // The low half 0x0005 is x = 5 and the high half 0xFFFF is y = -1. In the second message
    // 0xFFF6 gives x = -10 and 0x0007 gives y = 7, so each half is seen with both signs.
    send(HM_LBUTTONDOWN, 0, (LPARAM)0xFFFF0005);
    EXPECT_EQ(probe->last_x, 5);
    EXPECT_EQ(probe->last_y, -1);
    send(HM_LBUTTONDOWN, 0, (LPARAM)0x0007FFF6);
    EXPECT_EQ(probe->last_x, -10);
    EXPECT_EQ(probe->last_y, 7);
}

TEST_F(WidgetBase, PaintIsBracketedAndAnswersZero) {
    // Gives the window something to repaint, so that the empty region found at the end is the work
    // of the paint message.
    InvalidateRect(probe_hwnd, nullptr, FALSE);
    EXPECT_EQ(send(HM_PAINT, 0, 0), 0);
    EXPECT_EQ(probe->paints, 1);
    // EndPaint validated the window: nothing is pending any more.
    std::vector<RECT> pending;
    BOOL erase = FALSE;
    ASSERT_TRUE(tvkGetUpdateRegion(probe_hwnd, &pending, &erase));
    EXPECT_TRUE(pending.empty());
}

TEST_F(WidgetBase, DialogCodeComesFromTheClassTable) {
    EXPECT_EQ(send(HM_GETDLGCODE, 0, 0), 0);
    HWND h = CreateWindowEx("textedit", "", 0, 0, 100, 0, 0, 200, 100, parent, 0);
    // Sent through the window's own procedure this time, so the answer is that of the registered
    // text control rather than of the probe.
    EXPECT_EQ(SendMessage(h, HM_GETDLGCODE, 0, 0), 0x99);
}

TEST_F(WidgetBase, UnhandledMessagesGoToTheDefaultProcedure) {
    send(HM_USER + 5, 1, 2);
    EXPECT_EQ(g_spy.seen, std::vector<int>{HM_USER + 5});
}

}  // namespace
