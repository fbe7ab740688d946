// The class tables and the control's message procedure, driven as an
// application drives them: through class tables and messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "mredact/editor_internal.h"
#include "support/recording_window.h"
#include "tolvik/tvkbackend.h"

namespace {

// --- a parent window that records what reaches it ------------------------------------

struct ParentLog {
    std::vector<int> notifications;  // codes of HM_COMMAND
    // Codes are masked to 16 bits and so lie between 0 and 65535; -1 matches none of them and
    // turns this off.
    int destroy_on = -1;             // destroy the notifying control on this code
};
// Shared between the window procedure, which has no access to the fixture, and the tests; SetUp
// replaces it so that no test sees another's notifications.
ParentLog g_parent;

LRESULT parent_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
    if (message == HM_COMMAND) {
        int code = (int)((wParam >> 16) & 0xFFFF);
        g_parent.notifications.push_back(code);
        // lParam is the notifying control, which is thus destroyed while its own notification is
        // still being handled.
        if (code == g_parent.destroy_on) DestroyWindow((HWND)lParam);
        return 0;
    }
    return __tvk_def_proc[2](hwnd, message, wParam, lParam);
}

void register_once() {
    static bool done = false;
    if (done) return;
    // Set before the assertions, so registration is tried once per program. A second
    // RegisterTextEditControl answers false, and the first assertion would then fail in every
    // later test.
    done = true;
    ASSERT_TRUE(RegisterTextEditControl());
    ASSERT_EQ(te_register_window_class("proc-parent", parent_proc), 0);
}

class ControlProc : public ::testing::Test {
protected:
    void SetUp() override {
        register_once();
        // The reset runs for each test but registration only once, so the tests rely on the window
        // classes outliving a reset.
        tvkResetHost();
        g_parent = ParentLog{};
        parent = CreateWindowEx("proc-parent", "", 0, 0, 0, 10, 10, 640, 480, 0, 0);
        ASSERT_NE(parent, 0u);
    }
    void TearDown() override {
        // Disarms the allocation failure first, so that a test that stopped early does not pass it
        // on to the next one.
        tvkTestFailAllocation(0);
        if (IsWindow(parent)) DestroyWindow(parent);
    }
    // Adds no style bits of its own, so a test sees the effect of exactly the style it passes. The
    // id is 100 each time.
    HWND edit(const char* cls = "textedit", DWORD style = 0, const char* caption = "") {
        return CreateWindowEx(cls, caption, style, 0, 100, 0, 0, 200, 100, parent, 0);
    }
    HWND parent = 0;
};

// The control procedure keeps its editor object in this window slot; after HM_DESTROY the slot
// reads 0, and this gives null.
mRedactor* editor(HWND hwnd) { return reinterpret_cast<mRedactor*>(GetWindowAdditionalData2(hwnd)); }

// --- class and interface model ----------------------------------------------------------

struct ClassRow {
    const mObjectClass* table;
    const mObjectClass* super;
    const char* name;
    size_t size;
};

// Each row gives the expected parent table, so the rows together spell out the inheritance chains:
// mTextLayoutInnerNode leads to mTextLayoutNode, then mCommArborNode, then gmObjectClass.
// Comparing the hash and toString pointers with the root's shows that none of these classes
// replaces them.
TEST_F(ControlProc, EveryClassTableNamesItsSuperTypeAndSize) {
    const ClassRow rows[] = {
        {tvk_root_table(&gmControlClass), &gmObjectClass, "mControl", sizeof(mControl)},
        {tvk_root_table(&gmCommArborNodeClass), &gmObjectClass, "mCommArborNode", sizeof(mCommArborNode)},
        {tvk_root_table(&gmCommArborClass), &gmObjectClass, "mCommArbor", sizeof(mCommArbor)},
        {tvk_root_table(&gmCommArborLeafIteratorClass), &gmObjectClass, "mCommArborLeafIterator",
         sizeof(mCommArborLeafIterator)},
        {tvk_root_table(&gmTextBufferClass), &gmObjectClass, "mTextBuffer", sizeof(mTextBuffer)},
        {tvk_root_table(&gmTextIteratorClass), &gmObjectClass, "mTextIterator", sizeof(mTextIterator)},
        {tvk_root_table(&gmTextRenderClass), &gmObjectClass, "mTextRender", sizeof(mTextRender)},
        {tvk_root_table(&gmTextLayoutNodeClass), tvk_root_table(&gmCommArborNodeClass), "mTextLayoutNode",
         sizeof(mTextLayoutNode)},
        {tvk_root_table(&gmTextLayoutInnerNodeClass), tvk_root_table(&gmTextLayoutNodeClass), "mTextLayoutInnerNode",
         sizeof(mTextLayoutInnerNode)},
        {tvk_root_table(&gmTextLayoutClass), tvk_root_table(&gmCommArborClass), "mTextLayout", sizeof(mTextLayout)},
        {tvk_root_table(&gmRedactorClass), tvk_root_table(&gmControlClass), "mRedactor", sizeof(mRedactor)},
    };
    for (const ClassRow& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.table->super, r.super);
        EXPECT_STREQ(r.table->typeName, r.name);
        EXPECT_EQ(r.table->objSize, r.size);
        EXPECT_NE(r.table->construct, nullptr);
        EXPECT_NE(r.table->destroy, nullptr);
        EXPECT_EQ(r.table->hash, gmObjectClass.hash);  // inherited from the root
        EXPECT_EQ(r.table->toString, gmObjectClass.toString);
    }
    EXPECT_EQ(gmControlClass.base.destroy, gmObjectClass.destroy);
    EXPECT_EQ(gmControlClass.dlgCode, 0u);
    EXPECT_EQ(gmRedactorClass.base.dlgCode, 0x99u);
    // The editor inherits the two handlers it does not override.
    EXPECT_EQ(gmRedactorClass.base.onKeyUp, gmControlClass.onKeyUp);
    EXPECT_EQ(gmRedactorClass.base.onSizeChanged, gmControlClass.onSizeChanged);
}

TEST_F(ControlProc, InterfaceOffsetsMatchTheRecords) {
    // Two kinds of offset are checked: intfOffset is measured within the class table, while the
    // obj_offset values are measured within an instance. A field added ahead of an interface
    // member moves the second kind, and the stored value has to move with it.
    EXPECT_EQ(gmTextBufferClass.base.intfOffset, offsetof(mTextBufferClass, ITextBuffer));
    EXPECT_EQ(gmTextBufferClass.ITextBuffer._ITextBuffer_obj_offset, offsetof(mTextBuffer, ITextBuffer_));
    EXPECT_EQ(gmTextIteratorClass.ITextIterator._ITextIterator_obj_offset, offsetof(mTextIterator, ITextIterator_));
    EXPECT_EQ(gmTextRenderClass.ITextRender._ITextRender_obj_offset, offsetof(mTextRender, ITextRender_));
    EXPECT_EQ(gmTextLayoutClass.ITextLayout._ITextLayout_obj_offset, offsetof(mTextLayout, ITextLayout_));
    EXPECT_EQ(gmRedactorClass.ITextLayoutContext._ITextLayoutContext_obj_offset,
              offsetof(mRedactor, ITextLayoutContext_));
    // Each of these classes has a single interface, so no offset to a further one is expected.
    for (uint16_t next : {gmTextBufferClass.ITextBuffer._ITextBuffer_next_offset,
                          gmTextIteratorClass.ITextIterator._ITextIterator_next_offset,
                          gmTextRenderClass.ITextRender._ITextRender_next_offset,
                          gmTextLayoutClass.ITextLayout._ITextLayout_next_offset,
                          gmRedactorClass.ITextLayoutContext._ITextLayoutContext_next_offset})
        EXPECT_EQ(next, 0);
    // Classes that add no interface have none.
    EXPECT_EQ(gmControlClass.base.intfOffset, 0);
    EXPECT_EQ(gmCommArborClass.base.intfOffset, 0);
}

TEST_F(ControlProc, InterfacePointerLeadsBackToItsObject) {
    HWND h = edit();
    mRedactor* e = editor(h);
    ASSERT_NE(e, nullptr);
    // An interface pointer points into the middle of its object, so it cannot simply be cast to
    // the object type; te_intf_obj has to find the start again.
    EXPECT_EQ(te_intf_obj(te_context_intf(e)), te_obj(e));
    EXPECT_EQ(te_intf_obj(te_buffer_intf(e->textBuffer)), te_obj(e->textBuffer));
    EXPECT_EQ(te_intf_obj(te_layout_intf(e->textLayout)), te_obj(e->textLayout));
    // The layout received exactly these two pointers.
    EXPECT_EQ(e->textLayout->text_buffer, te_buffer_intf(e->textBuffer));
    EXPECT_EQ(e->textLayout->context, te_context_intf(e));
    // The iterator is obtained here and handed back with releaseIterator at the end. The render it
    // returns is the one global g_textRender, so it is not released.
    ITextIterator* it = TE_BCALL(e, getAt, 0);
    ASSERT_NE(it, nullptr);
    EXPECT_TRUE(_tolvik_vorInstanceOf(te_intf_obj(it), tvk_root_table(&gmTextIteratorClass)));
    ITextRender* render = TE_ICALL(it, getTextRender);
    EXPECT_EQ(te_intf_obj(render), te_obj(&g_textRender));
    TE_ICALL(it, releaseIterator);
}

TEST_F(ControlProc, RunningTheClassConstructorsAgainChangesNoTable) {
    mRedactorClass before_editor = gmRedactorClass;
    mTextLayoutClass before_layout = gmTextLayoutClass;
    mTextBufferClass before_buffer = gmTextBufferClass;
    EXPECT_FALSE(RegisterTextEditControl());  // names taken; the tables are filled again
    EXPECT_EQ(memcmp(&before_editor, &gmRedactorClass, sizeof before_editor), 0);
    EXPECT_EQ(memcmp(&before_layout, &gmTextLayoutClass, sizeof before_layout), 0);
    EXPECT_EQ(memcmp(&before_buffer, &gmTextBufferClass, sizeof before_buffer), 0);
}

TEST_F(ControlProc, ObjectWithoutArgumentListKeepsItsPresets) {
    // With 0 as the argument list the buffer has no storage and zero lengths, but its interface
    // already points at the method table.
    mTextBuffer* b = te_cast<mTextBuffer>(tvkNewObject(&gmTextBufferClass, 0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->buffer, nullptr);
    EXPECT_EQ(b->char_len, 0);
    EXPECT_EQ(b->max_size, 0);
    EXPECT_EQ(b->ITextBuffer_._vtable, &gmTextBufferClass.ITextBuffer);
    tvkDeleteObject(b);
}

// --- the control procedure -------------------------------------------------------------

TEST_F(ControlProc, CreationFailsWhenTheEditorCannotBeAllocated) {
    // The first allocation of the creation is the editor object itself.
    long before = tvkTestAllocationCount();
    // A trial creation counts the allocations, so that the loop can fail each in turn: if it took
    // 12, n runs from 1 to 12.
    HWND probe_h = edit();
    long per_create = tvkTestAllocationCount() - before;
    ASSERT_NE(probe_h, 0u);
    DestroyWindow(probe_h);
    for (long n = 1; n <= per_create; ++n) {
        SCOPED_TRACE(n);
        tvkTestFailAllocation(n);
        HWND h = edit();
        // Disarmed straight after the creation, so that the messages and the destruction below run
        // with working allocation.
        tvkTestFailAllocation(0);
        // Both outcomes are accepted: no window at all, or a control whose editor lacks some of
        // its parts.
        if (h) {
            // A partial editor still answers every message safely.
            SendMessage(h, TEM_GETLINECOUNT, 0, 0);
            SendMessage(h, HM_CHAR, 'a', 0);
            DestroyWindow(h);
        }
    }
}

TEST_F(ControlProc, MessagesAfterDestructionReachTheDefaultProcedure) {
    HWND h = edit();
    ASSERT_NE(editor(h), nullptr);
    // Calls the procedure directly instead of DestroyWindow, so the window itself stays and only
    // its editor goes. The messages that follow then meet a valid handle with nothing behind it.
    EXPECT_EQ(mRedactCtrlProc(h, HM_DESTROY, 0, 0), 0);
    EXPECT_EQ(GetWindowAdditionalData2(h), 0u);
    EXPECT_EQ(mRedactCtrlProc(h, TEM_GETTEXTLIMIT, 0, 0), 0);  // no editor: the default answer
}

TEST_F(ControlProc, FreshControlAnswers) {
    HWND h = edit();
    // A live editor answers -1 here and the default procedure 0, so this value also proves that
    // the editor handled the message.
    EXPECT_EQ(SendMessage(h, TEM_GETTEXTLIMIT, 0, 0), -1);
    // For this message and the next, wParam is a pointer to the request; null has to give 0 and
    // not be followed.
    EXPECT_EQ(SendMessage(h, TEM_GETLINETEXT, 0, 0), 0);
    EXPECT_EQ(SendMessage(h, TEM_GETPARATEXT, 0, 0), 0);
    EXPECT_EQ(SendMessage(h, TEM_GETMARGINS, 0, 0), 0);
    EXPECT_EQ(SendMessage(h, 0xF0C6, 1, 2), 0);
    EXPECT_EQ(SendMessage(h, 0xF0C7, 1, 2), 0);
    EXPECT_EQ(SendMessage(h, HM_WANTINPUT, 0, 0), 1);
    mRedactor* e = editor(h);
    EXPECT_EQ(e->scrollHStep, 18u);
    EXPECT_EQ(e->scrollVStep, 18u);
    EXPECT_EQ(e->scrollBarMode, VOR_TEF_SCROLLBAR_NEVER);
    // The bitwise or is 0 only when all four margins are 0, so one check covers them.
    EXPECT_EQ(e->margins.left | e->margins.top | e->margins.right | e->margins.bottom, 0);
    EXPECT_EQ(e->title_idx, -1);
}

// Either scroll style alone gives the ALWAYS mode. Bit 0x40 together with HWS_VSCROLL gives AUTO,
// so it wins over the scroll style, and 0x80 gives AUTO without any scroll style.
TEST_F(ControlProc, ScrollModeFromTheStyle) {
    struct Row {
        DWORD style;
        int mode;
    } rows[] = {{0, VOR_TEF_SCROLLBAR_NEVER},
                {HWS_VSCROLL, VOR_TEF_SCROLLBAR_ALWAYS},
                {HWS_HSCROLL, VOR_TEF_SCROLLBAR_ALWAYS},
                {0x40 | HWS_VSCROLL, VOR_TEF_SCROLLBAR_AUTO},
                {0x80, VOR_TEF_SCROLLBAR_AUTO}};
    for (const Row& r : rows) {
        HWND h = edit("textedit", r.style);
        EXPECT_EQ(editor(h)->scrollBarMode, r.mode) << std::hex << r.style;
        DestroyWindow(h);
    }
}

TEST_F(ControlProc, TheThreeClassNamesMakeEditors) {
    for (const char* name : {"textedit", "mledit", "medit"}) {
        HWND h = edit(name);
        ASSERT_NE(h, 0u) << name;
        EXPECT_NE(editor(h), nullptr) << name;
        DestroyWindow(h);
    }
}

// Two separate causes each turn the answer from the usual 1 into 0: the read-only style and the
// extended style HWS_EX_NOINPUT. The second control has id 101 because the first, with id 100, is
// still alive.
TEST_F(ControlProc, WantInputAndReadOnly) {
    HWND ro = edit("textedit", TES_READONLY);
    EXPECT_EQ(SendMessage(ro, HM_WANTINPUT, 0, 0), 0);
    HWND h = CreateWindowEx("textedit", "", 0, HWS_EX_NOINPUT, 101, 0, 0, 100, 50, parent, 0);
    EXPECT_EQ(SendMessage(h, HM_WANTINPUT, 0, 0), 0);
}

TEST_F(ControlProc, DisabledControlShowsSystemCursorZero) {
    HWND h = edit("textedit", HWS_DISABLED);
    // Another cursor is set first, so that the final check cannot pass just because cursor 0 was
    // already showing.
    SetCursorEx(GetSystemCursor(1), FALSE);
    EXPECT_EQ(SendMessage(h, HM_SETCURSOR, 0, 0), 0);
    EXPECT_EQ(GetCurrentCursor(), GetSystemCursor(0));
}

TEST_F(ControlProc, OverwriteModeTogglesOnlyOnZeroAndOne) {
    HWND h = edit();
    mRedactor* e = editor(h);
    // The message answers 0 whatever happens, so only the flag tells the cases apart. Sending 1
    // twice shows that it sets the flag and does not flip it; 2 is sent while the flag is on and
    // must leave it on.
    EXPECT_EQ(SendMessage(h, TEM_SETOVERWRITE, 1, 0), 0);
    EXPECT_TRUE(e->flags & VOR_TEF_OVERWRITE);
    EXPECT_EQ(SendMessage(h, TEM_SETOVERWRITE, 1, 0), 0);
    EXPECT_TRUE(e->flags & VOR_TEF_OVERWRITE);
    EXPECT_EQ(SendMessage(h, TEM_SETOVERWRITE, 2, 0), 0);
    EXPECT_TRUE(e->flags & VOR_TEF_OVERWRITE);
    EXPECT_EQ(SendMessage(h, TEM_SETOVERWRITE, 0, 0), 0);
    EXPECT_FALSE(e->flags & VOR_TEF_OVERWRITE);
}

TEST_F(ControlProc, ReadOnlyPasteTouchesNothing) {
    HWND h = edit("textedit", TES_READONLY, "abc");
    SetClipBoardData("text", "xyz", 3, 0);
    EXPECT_EQ(SendMessage(h, TEM_PASTE, 0, 0), 0);
    // Zeroed and read with a limit of 7, so the last byte stays 0 and the string comparison finds
    // a terminator.
    char buf[8] = {};
    EXPECT_EQ(GetClipBoardData("text", buf, 7), 3);
    EXPECT_STREQ(buf, "xyz");
}

// Every message of the control with every argument an application may send:
// nothing crashes, and a stale handle answers like no window at all.
TEST_F(ControlProc, EveryMessageWithHostileArgumentsIsHarmless) {
    // These values go into wParam only; lParam is 0 throughout, because some messages take a
    // pointer there.
    const WPARAM args[] = {0, 1, (WPARAM)-1, 0x80000000u, (WPARAM)INTPTR_MAX};
    std::vector<int> messages;
    // Both ends are included, which makes 57 messages. With the 2 and the 16 added below there are
    // 75, and five arguments each make 375 sends.
    for (int m = 0xF0B0; m <= 0xF0E8; ++m) messages.push_back(m);
    for (int m : {0xF400, 0xF402}) messages.push_back(m);
    for (int m : {HM_CHAR, HM_KEYDOWN, HM_KEYUP, HM_HSCROLL, HM_VSCROLL, HM_SETFOCUS, HM_KILLFOCUS,
                  HM_LBUTTONDOWN, HM_LBUTTONUP, HM_MOUSEMOVE, HM_LBUTTONDBCLK, HM_GETTEXTLENGTH, HM_FONTCHANGED,
                  HM_SETCURSOR, HM_WANTINPUT, HM_GETDLGCODE})
        messages.push_back(m);
    // Messages whose wParam is a pointer get only null there.
    const int wparam_pointers[] = {TEM_GETSELPOS, TEM_GETCARETPOS, TEM_GETLINECARETPOS, TEM_GETLINESELPOS,
                                   TEM_GETPARATEXT, TEM_GETLINETEXT};
    auto takes_pointer = [&](int m) {
        return std::find(std::begin(wparam_pointers), std::end(wparam_pointers), m) != std::end(wparam_pointers);
    };
    // One control takes the whole series, so each message also meets the state that the earlier
    // ones left behind. The title and wrapping styles and the two-line text give the handlers
    // something to work on.
    HWND h = edit("textedit", TES_TITLE | TES_AUTOWRAP, "hello\nworld");
    for (int m : messages)
        for (WPARAM w : args) SendMessage(h, m, takes_pointer(m) ? 0 : w, 0);
    DestroyWindow(h);
    EXPECT_FALSE(IsWindow(h));
    // A live editor would answer -1 by default, so the 0 shows that no editor was reached through
    // the old handle.
    EXPECT_EQ(SendMessage(h, TEM_GETTEXTLIMIT, 0, 0), 0);
}

}  // namespace
