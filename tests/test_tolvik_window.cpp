// The host's window system: classes, creation and destruction (also from
// inside a window's own messages), messages and the queue, window data,
// scroll bars and the client area, coordinates, focus, capture, cursors,
// carets, clip regions, clipboards and hostile arguments.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/recording_window.h"
#include "tolvik/tolvik.h"
#include "tolvik/tvkbackend.h"

namespace {

// Windows of one test class send their messages to a shared procedure, which logs each message,
// checks the host's consistency and then offers the message to the running test's hook. A test
// drives the host through its public calls and compares return values, the message log and the
// host's own event log with what it expects. The log and the hook are globals, since a window
// procedure has no other link to the test body. Hooks mostly capture test locals by reference, so
// the fixture drops the hook before its final reset, which destroys leftover windows and so sends
// messages again. The window class is registered once for the suite because it survives a reset.
TeMessageLog g_msgs;
// Per-test behaviour: answers a message when it returns true.
std::function<bool(HWND, int, WPARAM, LPARAM, LRESULT*)> g_hook;

// Recording comes before the hook, so a hook that counts messages already sees the one it is
// handling. The consistency check runs at this point too, which means the host's structures must
// be valid in the middle of creation, teardown and nested sends, not just between calls.
LRESULT rec_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
    g_msgs.record(hwnd, message, wParam, lParam);
    std::string why;
    EXPECT_TRUE(tvkCheckHost(&why)) << why << " (message " << message << ")";
    LRESULT r = 0;
    // The hook's result counts only when it returns true. On false, whatever it wrote to r is
    // dropped and the default procedure answers, so a hook can watch messages without changing
    // behaviour.
    if (g_hook && g_hook(hwnd, message, wParam, lParam, &r)) return r;
    return __tvk_def_proc[2](hwnd, message, wParam, lParam);
}

const char* kRec = "tvktest-rec";

// Puts the host and the shared globals into a known state around each test. Since the reset clears
// focus, capture, queue, clipboards and the event log, tests may count events from zero and don't
// depend on their order.
class HostWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The cursor given here becomes the class cursor, which CaptureAndCursors expects back
        // when the default procedure handles HM_SETCURSOR.
        te_register_window_class(kRec, rec_proc, 0xFFFFFF, GetSystemCursor(1));
    }
    void SetUp() override {
        // The reset goes first because destroying leftover windows would add HM_DESTROY entries to
        // the log, which the next line then removes.
        tvkResetHost();
        g_msgs.clear();
        g_hook = nullptr;
    }
    void TearDown() override {
        std::string why;
        EXPECT_TRUE(tvkCheckHost(&why)) << why;
        // This must precede the reset: the test body has returned, so a hook holding references to
        // its locals would touch dead variables when the reset sends HM_DESTROY.
        g_hook = nullptr;
        tvkResetHost();
        // Checks a second time, now that the remaining windows are gone, so that damage done by
        // the teardown itself also fails the test that caused it.
        EXPECT_TRUE(tvkCheckHost(&why)) << why;
        g_msgs.clear();
    }
    // Makes a parentless window away from the screen origin, at (50, 40), so that screen and
    // client coordinates differ and a mix-up shows in the numbers.
    static HWND top(int w = 200, int h = 100, DWORD style = 0) {
        return CreateWindowEx(kRec, "top", style, 0, 1, 50, 40, w, h, 0, 0);
    }
    // Position and size are relative to the parent's client area. The id is what GetDlgCtrlID
    // returns and what reaches the parent in HM_COMMAND.
    static HWND child(HWND parent, int x, int y, int w, int h, int id = 7, DWORD style = 0) {
        return CreateWindowEx(kRec, "child", style, 0, id, x, y, w, h, parent, 0);
    }
};

// --- classes ------------------------------------------------------------------------

TEST_F(HostWindow, ClassRegistrationRefusesDuplicatesAndBadRecords) {
    EXPECT_TRUE(IsControlClassRegistered(kRec));
    EXPECT_TRUE(IsControlClassRegistered("TVKTEST-REC"));  // names ignore case
    EXPECT_FALSE(IsControlClassRegistered("tvktest-none"));
    EXPECT_FALSE(IsControlClassRegistered(nullptr));

    // One record is reused and changed step by step, so that each refusal has a single cause: a
    // taken name, the same name in other case, no record, no name, an empty name, and last a fresh
    // name without a procedure.
    WNDCLASS wc{};
    wc.spClassName = kRec;
    wc.WinProc = rec_proc;
    EXPECT_NE(AddNewControlClass(&wc), 0);
    wc.spClassName = "TvkTest-Rec";
    EXPECT_NE(AddNewControlClass(&wc), 0);
    EXPECT_NE(AddNewControlClass(nullptr), 0);
    wc.spClassName = nullptr;
    EXPECT_NE(AddNewControlClass(&wc), 0);
    wc.spClassName = "";
    EXPECT_NE(AddNewControlClass(&wc), 0);
    wc.spClassName = "tvktest-noproc";
    wc.WinProc = nullptr;
    EXPECT_NE(AddNewControlClass(&wc), 0);
    // A refused registration must leave no trace, or a window could later be made from a class
    // without a procedure.
    EXPECT_FALSE(IsControlClassRegistered("tvktest-noproc"));

    // The record's name is copied: the caller's buffer may go away.
    char name[32];
    strcpy(name, "tvktest-copied");
    wc.spClassName = name;
    wc.WinProc = rec_proc;
    // Classes outlive a reset, so when the test runs again in the same process the name is already
    // taken and registering it would rightly fail.
    if (!IsControlClassRegistered(name)) {
        EXPECT_EQ(AddNewControlClass(&wc), 0);
    }
    // If the host had kept the pointer, the class would now be known by the overwritten text and
    // the lookup below would miss it.
    strcpy(name, "xxxxxxxxxxxxxx");
    EXPECT_TRUE(IsControlClassRegistered("tvktest-copied"));
    EXPECT_NE(CreateWindowEx("tvktest-copied", "", 0, 0, 0, 0, 0, 10, 10, 0, 0), 0u);
}

// --- creation -------------------------------------------------------------------------

TEST_F(HostWindow, CreationSendsCreateWithEverythingSetThenSizeChanged) {
    HWND parent = top(300, 200);
    // Drops the parent's own creation messages, leaving just those caused by the child.
    g_msgs.clear();
    bool checked = false;
    // The checks run inside HM_CREATE, so they prove that parent, id, styles, font, caption and
    // client area are in place before the procedure first runs. Returning false leaves the answer
    // to the default procedure, which lets the creation go on.
    g_hook = [&](HWND h, int m, WPARAM, LPARAM l, LRESULT*) {
        if (m != HM_CREATE) return false;
        const TVKCREATEINFO* ci = reinterpret_cast<const TVKCREATEINFO*>(l);
        EXPECT_STREQ(ci->className, kRec);
        EXPECT_STREQ(ci->caption, "hello");
        EXPECT_EQ(ci->id, 42);
        EXPECT_EQ(ci->parent, parent);
        EXPECT_EQ(ci->x, 5);
        EXPECT_EQ(ci->w, 120);
        EXPECT_EQ(ci->addData, (DWORD_PTR)0xABCD);
        EXPECT_EQ(GetParent(h), parent);
        EXPECT_EQ(GetDlgCtrlID(h), 42);
        EXPECT_EQ(GetWindowStyle(h), HWS_VISIBLE | HWS_VSCROLL);
        EXPECT_EQ(GetWindowExStyle(h), HWS_EX_TRANSPARENT);
        EXPECT_EQ(GetWindowFont(h), GetSystemFont());
        EXPECT_STREQ(GetWindowCaption(h), "hello");
        RECT rc;
        EXPECT_TRUE(GetClientRect(h, &rc));
        // The bar is taken off the width alone: with a bar of 12, as the later scroll bar test
        // expects, 120 becomes 108 while the height stays 60.
        EXPECT_EQ(rc.right, 120 - TVK_SCROLLBAR_SIZE);  // the bar of the style is shown
        EXPECT_EQ(rc.bottom, 60);
        checked = true;
        return false;
    };
    HWND h = CreateWindowEx(kRec, "hello", HWS_VISIBLE | HWS_VSCROLL, HWS_EX_TRANSPARENT, 42, 5, 6, 120, 60,
                            parent, 0xABCD);
    ASSERT_NE(h, 0u);
    // Without this flag the test would pass silently if HM_CREATE never came, because the
    // expectations above live in the hook.
    EXPECT_TRUE(checked);
    // The exact list also proves that creation sends the new window nothing else, although the
    // style already asks for a visible scroll bar.
    ASSERT_EQ(g_msgs.messages_of(h), (std::vector<int>{HM_CREATE, HM_SIZECHANGED}));
    // HM_SIZECHANGED carries the client rectangle (checked via the hook-free record).
    EXPECT_EQ(GetWindowAdditionalData(h), (DWORD_PTR)0xABCD);
    EXPECT_EQ(GetMainWindow(h), parent);
    EXPECT_EQ(GetMainWindow(parent), parent);
    RECT wr;
    // The window rectangle is relative to the parent: left is 5 and bottom is 6 + 60 = 66, with no
    // trace of the parent's own (50, 40).
    EXPECT_TRUE(GetWindowRect(h, &wr));
    EXPECT_EQ(wr.left, 5);
    EXPECT_EQ(wr.bottom, 66);
}

TEST_F(HostWindow, SizeChangedCarriesTheClientRectangle) {
    // Starts at -1 so that the zeros expected for left and top must have come from the message.
    RECT got{-1, -1, -1, -1};
    g_hook = [&](HWND, int m, WPARAM, LPARAM l, LRESULT*) {
        // Copies the rectangle out during the message, so the test doesn't rely on the pointer
        // staying valid afterwards.
        if (m == HM_SIZECHANGED) got = *reinterpret_cast<const RECT*>(l);
        return false;
    };
    HWND h = top(90, 70, HWS_HSCROLL);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(got.left, 0);
    EXPECT_EQ(got.top, 0);
    EXPECT_EQ(got.right, 90);
    // Only the horizontal bar is present, so the height shrinks by one bar (70 to 58 with a bar of
    // 12) and the width stays 90.
    EXPECT_EQ(got.bottom, 70 - TVK_SCROLLBAR_SIZE);
}

TEST_F(HostWindow, CreationFailsForUnknownClassBadParentAndRefusingCreate) {
    EXPECT_EQ(CreateWindowEx("tvktest-none", "", 0, 0, 0, 0, 0, 10, 10, 0, 0), 0u);
    EXPECT_EQ(CreateWindowEx(nullptr, "", 0, 0, 0, 0, 0, 10, 10, 0, 0), 0u);
    // A parent handle that names no window fails the creation; it doesn't fall back to making a
    // top-level window.
    EXPECT_EQ(CreateWindowEx(kRec, "", 0, 0, 0, 0, 0, 10, 10, 0xDEAD, 0), 0u);

    HWND refused = 0;
    // Answers HM_CREATE with -1, the refusal, and returns true so that this result counts instead
    // of the default one. The handle is kept because CreateWindowEx will return 0 and there is no
    // other way to ask about the window.
    g_hook = [&](HWND h, int m, WPARAM, LPARAM, LRESULT* r) {
        if (m != HM_CREATE) return false;
        refused = h;
        *r = -1;
        return true;
    };
    EXPECT_EQ(top(), 0u);
    ASSERT_NE(refused, 0u);
    EXPECT_FALSE(IsWindow(refused));
    // HM_DESTROY lets the procedure release what HM_CREATE made.
    EXPECT_EQ(g_msgs.messages_of(refused), (std::vector<int>{HM_CREATE, HM_DESTROY}));
}

TEST_F(HostWindow, WindowDestroyingItselfInCreateIsNotReturned) {
    // The hook destroys the window but doesn't refuse HM_CREATE, so it is the destruction alone
    // that makes CreateWindowEx return 0. The handle turns invalid at once, while HM_DESTROY waits
    // until HM_CREATE has returned.
    g_hook = [&](HWND h, int m, WPARAM, LPARAM, LRESULT*) {
        if (m == HM_CREATE) {
            EXPECT_TRUE(DestroyWindow(h));
            EXPECT_FALSE(IsWindow(h));
            EXPECT_EQ(g_msgs.count_of(h, HM_DESTROY), 0);  // not while HM_CREATE runs
        }
        return false;
    };
    EXPECT_EQ(top(), 0u);
    ASSERT_FALSE(g_msgs.empty());
    // The first logged message is the window's HM_CREATE, which supplies the handle. There must be
    // one HM_DESTROY and no HM_SIZECHANGED, since a window that is already going must not be told
    // its size.
    EXPECT_EQ(g_msgs.count_of(g_msgs[0].hwnd, HM_DESTROY), 1);
    EXPECT_EQ(g_msgs.count_of(g_msgs[0].hwnd, HM_SIZECHANGED), 0);
}

TEST_F(HostWindow, CaptionIsAnOwnedCopy) {
    // The same buffer is overwritten after each call, so a host that stored the pointer would show
    // the later text.
    char text[16];
    strcpy(text, "first");
    HWND h = CreateWindowEx(kRec, text, 0, 0, 0, 0, 0, 10, 10, 0, 0);
    strcpy(text, "changed");
    EXPECT_STREQ(GetWindowCaption(h), "first");
    EXPECT_TRUE(SetWindowCaption(h, text));
    strcpy(text, "again");
    EXPECT_STREQ(GetWindowCaption(h), "changed");
    EXPECT_TRUE(SetWindowCaption(h, nullptr));
    EXPECT_STREQ(GetWindowCaption(h), "");
    HWND n = CreateWindowEx(kRec, nullptr, 0, 0, 0, 0, 0, 10, 10, 0, 0);
    EXPECT_STREQ(GetWindowCaption(n), "");

    // A failed copy keeps the old caption; a failed creation leaks nothing.
    tvkTestFailAllocation(1);
    // The failure is armed anew before each call under test and switched off with 0 at the end, so
    // it can't leak into later steps. The caption is already empty here, and it must be neither
    // "new" nor null afterwards.
    EXPECT_FALSE(SetWindowCaption(h, "new"));
    EXPECT_STREQ(GetWindowCaption(h), "");
    tvkTestFailAllocation(1);
    EXPECT_EQ(CreateWindowEx(kRec, "x", 0, 0, 0, 0, 0, 10, 10, 0, 0), 0u);
    tvkTestFailAllocation(0);
}

// --- destruction ------------------------------------------------------------------------

TEST_F(HostWindow, DestroySendsChildrenFirstAndHandlesStayInvalid) {
    // The tree is t with children a and c, and b inside a. The expected order b, a, c, t is depth
    // first, with siblings in creation order, so a parent can still rely on its own state while
    // its children go.
    HWND t = top();
    HWND a = child(t, 0, 0, 50, 50, 1);
    HWND b = child(a, 0, 0, 10, 10, 2);
    HWND c = child(t, 60, 0, 50, 50, 3);
    g_msgs.clear();
    EXPECT_TRUE(DestroyWindow(t));
    std::vector<HWND> order;
    for (const TeMsg& m : g_msgs)
        if (m.message == HM_DESTROY) order.push_back(m.hwnd);
    EXPECT_EQ(order, (std::vector<HWND>{b, a, c, t}));
    for (HWND h : {t, a, b, c}) EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(DestroyWindow(t));

    // New windows never get the handles of destroyed ones.
    std::vector<HWND> seen{t, a, b, c};
    // Each round makes and destroys one window and compares its handle with those seen before. If
    // handles were reused, a stale one held by a caller would suddenly reach a stranger's window.
    for (int i = 0; i < 200; ++i) {
        HWND h = top(10, 10);
        for (HWND s : seen) ASSERT_NE(h, s);
        seen.push_back(h);
        DestroyWindow(h);
    }
}

TEST_F(HostWindow, StaleAndUnknownHandlesAreRefusedEverywhere) {
    HWND dead = top();
    DestroyWindow(dead);
    // Covers a handle that was valid once, the null handle, and two numbers that name no window.
    // Each call must report failure through its own return value and change nothing.
    for (HWND h : {dead, (HWND)0, (HWND)0xFFFFFFFFu, (HWND)12345}) {
        SCOPED_TRACE(h);
        RECT rc{1, 2, 3, 4};
        SCROLLINFO si{SIF_ALL, 0, 10, 2, 3};
        TVKCARETINFO ci{};
        TVKSCROLLBARINFO bi{};
        int x = 5, y = 6;
        EXPECT_FALSE(IsWindow(h));
        EXPECT_EQ(GetParent(h), 0u);
        EXPECT_EQ(GetMainWindow(h), 0u);
        EXPECT_EQ(SendMessage(h, HM_USER, 1, 2), 0);
        // Handle 0 is exempt because posting to it is legal: the queue test below posts HM_QUIT
        // that way and gets it back.
        EXPECT_FALSE(PostMessage(h, HM_USER, 1, 2) && h != 0);
        EXPECT_EQ(SetWindowAdditionalData2(h, 9), 0u);
        EXPECT_EQ(GetWindowAdditionalData2(h), 0u);
        EXPECT_EQ(GetWindowStyle(h), 0u);
        EXPECT_FALSE(IncludeWindowStyle(h, 1));
        EXPECT_EQ(GetWindowCaption(h), nullptr);
        EXPECT_FALSE(SetWindowCaption(h, "x"));
        EXPECT_EQ(GetWindowFont(h), nullptr);
        EXPECT_FALSE(GetClientRect(h, &rc));
        EXPECT_FALSE(MoveWindow(h, 0, 0, 5, 5));
        ScreenToClient(h, &x, &y);
        // A failed conversion leaves the caller's value alone, so x keeps its 5.
        EXPECT_EQ(x, 5);
        EXPECT_FALSE(InvalidateRect(h, nullptr, TRUE));
        EXPECT_FALSE(UpdateWindow(h));
        EXPECT_FALSE(ScrollWindow(h, 1, 1, nullptr, nullptr));
        EXPECT_EQ(BeginPaint(h), HDC_INVALID);
        EXPECT_EQ(GetClientDC(h), HDC_INVALID);
        EXPECT_EQ(GetSecondaryClientDC(h), HDC_INVALID);
        EXPECT_FALSE(CreateCaret(h, nullptr, 1, 10));
        EXPECT_FALSE(SetCaretPos(h, 1, 1));
        EXPECT_FALSE(GetCaretInfo(h, &ci));
        EXPECT_FALSE(SetScrollInfo(h, HSB_VERT, &si, TRUE));
        EXPECT_FALSE(ShowScrollBar(h, HSB_VERT, TRUE));
        EXPECT_FALSE(GetScrollBarState(h, HSB_VERT, &bi));
        EXPECT_EQ(SetWindowCallbackProc(h, rec_proc), nullptr);
        EXPECT_FALSE(SetTimer(h, 1, 10));
        EXPECT_EQ(GetDlgCtrlID(h), 0);
        NotifyParentEx(h, 1, 2, 0);
        if (h) {
            EXPECT_EQ(SetFocus(h), 0u);
            EXPECT_EQ(GetFocus(), 0u);
            SetCapture(h);
            // SetCapture with a bad handle must not store it; otherwise mouse input would be sent
            // to a window that doesn't exist.
            EXPECT_EQ(GetCapture(), 0u);
        }
    }
    // Refused calls must not reach the event log either, so an entry there can be taken as
    // something that got past the handle check.
    EXPECT_TRUE(tvkTestLog().empty());
}

// The case that must not free an object under running code: a child's key
// handler notifies its parent, and the parent destroys the child (or itself)
// while the child's handler is still on the stack.
TEST_F(HostWindow, DestroyFromInsideOwnMessageWaitsForTheOutermostMessage) {
    // Runs once with the parent destroying the child and once with it destroying itself, which
    // takes the child along. In both cases the child's handler is two sends below the destruction.
    for (bool destroyParent : {false, true}) {
        SCOPED_TRACE(destroyParent);
        // Needed for the second round, because the reset at the end of the first one logs the
        // surviving parent's HM_DESTROY.
        g_msgs.clear();
        HWND t = top();
        HWND c = child(t, 0, 0, 50, 50, 9);
        bool afterNotify = false;
        int* owned = new int(17);  // what the child's procedure frees on HM_DESTROY
        SetWindowAdditionalData2(c, reinterpret_cast<DWORD_PTR>(owned));
        // The key message enters the child's branch, NotifyParentEx sends HM_COMMAND to the
        // parent's branch, that one destroys, and control returns into the child's branch. There
        // the handle must already be dead while the memory behind it is still whole.
        g_hook = [&](HWND h, int m, WPARAM w, LPARAM, LRESULT*) {
            if (h == c && m == HM_KEYDOWN) {
                // The pointer is fetched before the notification, because afterwards the data word
                // reads as 0 through the dead handle.
                int* mine = reinterpret_cast<int*>(GetWindowAdditionalData2(c));
                NotifyParentEx(c, GetDlgCtrlID(c), 0x300, 0);
                afterNotify = true;
                // Destroyed meanwhile: calls on it are harmless no-ops...
                EXPECT_FALSE(IsWindow(c));
                EXPECT_EQ(GetWindowAdditionalData2(c), 0u);
                EXPECT_FALSE(InvalidateRect(c, nullptr, TRUE));
                EXPECT_EQ(GetClientDC(c), HDC_INVALID);
                EXPECT_EQ(SendMessage(c, HM_USER, 0, 0), 0);
                // ...and what it owns is still there.
                EXPECT_EQ(g_msgs.count_of(c, HM_DESTROY), 0);
                // Reading the integer is valid only because HM_DESTROY, which frees it, has not
                // been sent yet.
                EXPECT_EQ(*mine, 17);
                return true;
            }
            if (h == t && m == HM_COMMAND) {
                // The id sits in the low 16 bits and the notification code in the high ones: 9 and
                // 0x300 give 0x03000009.
                EXPECT_EQ(w, (WPARAM)(9 | (0x300 << 16)));
                EXPECT_TRUE(DestroyWindow(destroyParent ? t : c));
                // Fails in both rounds: the child is either destroyed directly or as part of its
                // parent's subtree, and a window can be destroyed once.
                EXPECT_FALSE(DestroyWindow(c));  // already going
                return true;
            }
            if (h == c && m == HM_DESTROY) {
                // The pointer is read again through the handle, so the integer is freed only if
                // the data word is still readable during HM_DESTROY.
                delete reinterpret_cast<int*>(GetWindowAdditionalData2(c));
                SetWindowAdditionalData2(c, 0);
            }
            return false;
        };
        SendMessage(c, HM_KEYDOWN, SCANCODE_A, 0);
        g_hook = [&](HWND h, int m, WPARAM, LPARAM, LRESULT*) {
            if (h == c && m == HM_DESTROY) delete reinterpret_cast<int*>(GetWindowAdditionalData2(c));
            return false;
        };
        EXPECT_TRUE(afterNotify);
        // The postponed HM_DESTROY has been delivered by the time the outer SendMessage returns;
        // no message loop is needed to finish the teardown.
        EXPECT_EQ(g_msgs.count_of(c, HM_DESTROY), 1);
        EXPECT_FALSE(IsWindow(c));
        EXPECT_EQ(IsWindow(t), destroyParent ? FALSE : TRUE);
        EXPECT_EQ(g_msgs.count_of(t, HM_DESTROY), destroyParent ? 1 : 0);
        if (destroyParent) {  // children first, also when deferred
            std::vector<HWND> order;
            for (const TeMsg& m : g_msgs)
                if (m.message == HM_DESTROY) order.push_back(m.hwnd);
            EXPECT_EQ(order, (std::vector<HWND>{c, t}));
        }
        tvkResetHost();
        // The lambda refers to this round's t and c, so it has to go before they leave scope. It
        // stays in place during the reset above, while they are still alive.
        g_hook = nullptr;
    }
}

TEST_F(HostWindow, DestroyInsideDestroyAndNestedSends) {
    HWND a = top(), b = top();
    // While a handles HM_DESTROY, a repeated destroy of a fails, destroying the unrelated b works,
    // and a can't take new children. A child accepted at this point would come after the children
    // were torn down and would lose its parent.
    g_hook = [&](HWND h, int m, WPARAM, LPARAM, LRESULT*) {
        if (h == a && m == HM_DESTROY) {
            EXPECT_FALSE(DestroyWindow(a));
            EXPECT_TRUE(DestroyWindow(b));  // another window, from inside a teardown
            EXPECT_EQ(CreateWindowEx(kRec, "", 0, 0, 0, 0, 0, 5, 5, a, 0), 0u);  // no children now
        }
        return false;
    };
    EXPECT_TRUE(DestroyWindow(a));
    EXPECT_FALSE(IsWindow(a));
    EXPECT_FALSE(IsWindow(b));
    EXPECT_EQ(g_msgs.count_of(b, HM_DESTROY), 1);
}

// --- messages ------------------------------------------------------------------------------

TEST_F(HostWindow, SendNotifyAndReplacedProcedure) {
    HWND t = top();
    // The id needs more than 16 bits on purpose: GetDlgCtrlID returns it whole, but the
    // notification below carries just 0x2345.
    HWND c = child(t, 0, 0, 20, 20, 0x12345);
    g_hook = [&](HWND h, int m, WPARAM w, LPARAM, LRESULT* r) {
        if (m == HM_USER) {
            *r = (LRESULT)(w * 2 + h % 2);
            return true;
        }
        return false;
    };
    // The answer mixes the doubled wParam with the lowest bit of the handle, so it is right only
    // if both reach the procedure and the result comes back: 21 gives 42, plus 1 for an odd
    // handle.
    EXPECT_EQ(SendMessage(c, HM_USER, 21, 0), (LRESULT)(42 + c % 2));
    g_msgs.clear();
    NotifyParentEx(c, GetDlgCtrlID(c), 0x0603, 77);
    ASSERT_EQ(g_msgs.size(), 1u);
    EXPECT_EQ(g_msgs[0].hwnd, t);
    EXPECT_EQ(g_msgs[0].message, HM_COMMAND);
    EXPECT_EQ(g_msgs[0].wParam, (WPARAM)(0x2345 | (0x0603 << 16)));  // the id keeps 16 bits
    // lParam names the sending child. The 77 given as the last argument of NotifyParentEx appears
    // in neither parameter of the message.
    EXPECT_EQ(g_msgs[0].lParam, (LPARAM)c);
    NotifyParentEx(t, 1, 1, 0);  // no parent: nothing
    EXPECT_EQ(g_msgs.size(), 1u);

    // A procedure in front of the window sees its messages first.
    static std::vector<int> front;
    front.clear();
    WNDPROC old = SetWindowCallbackProc(c, [](HWND h, int m, WPARAM w, LPARAM l) -> LRESULT {
        front.push_back(m);
        // Answers one message itself and chains the rest to rec_proc, the usual way to put a
        // procedure in front. That is why HM_USER still gets the hook's answer below, 1 * 2 plus
        // the handle bit.
        return m == HM_USER + 1 ? 5 : rec_proc(h, m, w, l);
    });
    EXPECT_EQ(old, rec_proc);
    EXPECT_EQ(SendMessage(c, HM_USER + 1, 0, 0), 5);
    EXPECT_EQ(SendMessage(c, HM_USER, 1, 0), (LRESULT)(2 + c % 2));
    EXPECT_EQ(front, (std::vector<int>{HM_USER + 1, HM_USER}));
    EXPECT_EQ(SetWindowCallbackProc(c, nullptr), nullptr);  // refused, the proc stays
    EXPECT_NE(GetWindowCallbackProc(c), nullptr);
    // Neither null nor rec_proc, so the lambda is still installed after the refused call.
    EXPECT_NE(GetWindowCallbackProc(c), rec_proc);
}

// A top-level window that hands its messages to DefaultWindowProc closes on
// HM_CLOSE; the controls' default procedure leaves a window open.
TEST_F(HostWindow, DefaultWindowProcClosesTopLevelWindows) {
    // Made while no hook is set, so its HM_CLOSE goes to the controls' default procedure.
    HWND kept = top();
    SendMessage(kept, HM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(kept));
    // From here on the windows' messages go to DefaultWindowProc, including HM_CREATE, so the
    // following creations also prove that its answer there isn't a refusal.
    g_hook = [](HWND h, int m, WPARAM w, LPARAM l, LRESULT* r) {
        *r = DefaultWindowProc(h, m, w, l);
        return true;
    };
    HWND closing = top();
    HWND inside = child(closing, 0, 0, 20, 20);
    ASSERT_TRUE(IsWindow(closing));
    EXPECT_EQ(SendMessage(closing, HM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(closing));
    // Closing goes through normal destruction, so the child falls with its parent, while the other
    // top-level window is untouched.
    EXPECT_FALSE(IsWindow(inside));
    EXPECT_TRUE(IsWindow(kept));
}

TEST_F(HostWindow, QueueDeliversPostedThenTimersThenPaints) {
    HWND a = top(), b = top();
    // Updating and then draining the queue leaves nothing from the creations, so that what is read
    // below was caused by the steps of this test.
    UpdateWindow(a);
    UpdateWindow(b);  // nothing pending from creation
    MSG m;
    while (PeekMessage(&m)) DispatchMessage(&m);
    EXPECT_FALSE(PeekMessage(&m));
    EXPECT_FALSE(PeekMessage(nullptr));

    // The paint is requested first and still expected last, which shows that the order comes from
    // the kind of message and not from the time of the request.
    InvalidateRect(b, nullptr, FALSE);
    EXPECT_TRUE(PostMessage(a, HM_USER, 1, 2));
    EXPECT_TRUE(PostMessage(b, HM_USER, 3, 4));
    EXPECT_TRUE(PostMessage(0, HM_QUIT, 0, 0));
    EXPECT_TRUE(PostMessage(a, HM_USER, 5, 6));
    // Two of the four posted messages belong to a and vanish. What remains, in posting order, is
    // HM_USER for b and HM_QUIT for handle 0, followed by b's paint.
    DestroyWindow(a);  // its posted messages go with it
    std::vector<std::pair<HWND, int>> got;
    g_msgs.clear();
    while (PeekMessage(&m)) {
        got.push_back({m.hwnd, m.message});
        // The dispatch is part of the test: b's HM_PAINT reaches its procedure this way, and the
        // list shows that the paint isn't reported again afterwards.
        DispatchMessage(&m);
    }
    EXPECT_EQ(got, (std::vector<std::pair<HWND, int>>{{b, HM_USER}, {0, HM_QUIT}, {b, HM_PAINT}}));
    EXPECT_EQ(g_msgs.count_of(b, HM_PAINT), 1);  // DispatchMessage delivered it with its region
    EXPECT_EQ(DispatchMessage(nullptr), 0);
}

TEST_F(HostWindow, TimersFireOnTheMonotonicClockUntilKilled) {
    HWND h = top();
    MSG m;
    while (PeekMessage(&m)) DispatchMessage(&m);
    // -1 stands for no timer at all, which a caller must tell apart from 0, a timer that is
    // already due.
    EXPECT_EQ(tvkNextTimerDelay(), -1);
    EXPECT_TRUE(SetTimer(h, 3, 5));
    EXPECT_GE(tvkNextTimerDelay(), 0);
    int fired = 0;
    // A deadline on the steady clock keeps a timer that never fires from hanging the test, and
    // changes of the wall clock don't affect it.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (fired < 2 && std::chrono::steady_clock::now() < until) {
        if (PeekMessage(&m)) {
            // The queue was drained before, so the timer is the one source of messages; anything
            // else ends the test at once.
            ASSERT_EQ(m.message, HM_TIMER);
            EXPECT_EQ(m.hwnd, h);
            EXPECT_EQ(m.wParam, 3u);
            ++fired;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(KillTimer(h, 3));
    // Killing a timer that is no longer there reports failure, so the first call really removed
    // it.
    EXPECT_FALSE(KillTimer(h, 3));
    EXPECT_EQ(tvkNextTimerDelay(), -1);
    SetTimer(h, 4, 1);
    DestroyWindow(h);  // timers go with their window
    EXPECT_EQ(tvkNextTimerDelay(), -1);
}

// --- window data --------------------------------------------------------------------------

TEST_F(HostWindow, DataStylesAndFont) {
    HWND h = top();
    // The setters return the previous value: 0 on a window made without data, then 11.
    EXPECT_EQ(SetWindowAdditionalData(h, 11), 0u);
    EXPECT_EQ(SetWindowAdditionalData(h, 12), 11u);
    EXPECT_EQ(SetWindowAdditionalData2(h, ~(DWORD_PTR)0), 0u);  // a full pointer-sized word
    EXPECT_EQ(GetWindowAdditionalData2(h), ~(DWORD_PTR)0);
    // The second data word has just been filled with ones, so this also shows that the two words
    // don't share storage.
    EXPECT_EQ(GetWindowAdditionalData(h), 12u);

    EXPECT_TRUE(IncludeWindowStyle(h, HWS_DISABLED | 0x0800));
    EXPECT_EQ(GetWindowStyle(h), HWS_DISABLED | 0x0800);
    EXPECT_TRUE(ExcludeWindowStyle(h, HWS_DISABLED));
    // Only the named bit is cleared. Since the window started with style 0, these exact values
    // also prove that the host mixes no bits of its own into the style.
    EXPECT_EQ(GetWindowStyle(h), 0x0800u);
    EXPECT_TRUE(IncludeWindowExStyle(h, HWS_EX_NOINPUT));
    // Clearing a bit that isn't set still succeeds and leaves the others alone.
    EXPECT_TRUE(ExcludeWindowExStyle(h, 0x8000));
    EXPECT_EQ(GetWindowExStyle(h), HWS_EX_NOINPUT);

    g_msgs.clear();
    LOGFONT other{};
    EXPECT_EQ(SetWindowFont(h, &other), GetSystemFont());
    // The window holds the address of the font and not a copy, so a font must live as long as a
    // window uses it. Setting null below also ends the use of this local before it goes out of
    // scope.
    EXPECT_EQ(GetWindowFont(h), &other);
    EXPECT_EQ(g_msgs.messages_of(h), (std::vector<int>{HM_FONTCHANGED}));
    EXPECT_EQ(SetWindowFont(h, nullptr), &other);  // null: back to the system font
    EXPECT_EQ(GetWindowFont(h), GetSystemFont());
}

// --- scroll bars and the client area -------------------------------------------------------

TEST_F(HostWindow, ShownBarsTakeTheClientAreaAndSendSizeChanged) {
    HWND h = top(200, 100);
    std::vector<RECT> sizes;
    g_hook = [&](HWND, int m, WPARAM, LPARAM l, LRESULT*) {
        if (m == HM_SIZECHANGED) sizes.push_back(*reinterpret_cast<const RECT*>(l));
        return false;
    };
    EXPECT_TRUE(ShowScrollBar(h, HSB_VERT, TRUE));
    EXPECT_TRUE(ShowScrollBar(h, HSB_VERT, TRUE));  // no change: no message
    EXPECT_TRUE(ShowScrollBar(h, HSB_HORZ, TRUE));
    RECT rc;
    GetClientRect(h, &rc);
    EXPECT_EQ(rc.right, 200 - TVK_SCROLLBAR_SIZE);
    EXPECT_EQ(rc.bottom, 100 - TVK_SCROLLBAR_SIZE);
    EXPECT_TRUE(ShowScrollBar(h, HSB_VERT, FALSE));
    // Four calls, three messages: the repeated show is silent. The widths and heights follow from
    // a bar of 12, as 200 - 12 = 188 and 100 - 12 = 88, and hiding the vertical bar gives the
    // width 200 back.
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[0].right, 188);
    EXPECT_EQ(sizes[0].bottom, 100);
    EXPECT_EQ(sizes[1].bottom, 88);
    EXPECT_EQ(sizes[2].right, 200);
    // A value that is neither of the two bars is refused and not treated as a pair.
    EXPECT_FALSE(ShowScrollBar(h, 0, TRUE));
    EXPECT_FALSE(ShowScrollBar(h, 3, TRUE));

    // Smaller than a bar: the client area is empty, never negative.
    HWND tiny = top(5, 5, HWS_VSCROLL | HWS_HSCROLL);
    GetClientRect(tiny, &rc);
    EXPECT_EQ(rc.right, 0);
    EXPECT_EQ(rc.bottom, 0);
}

TEST_F(HostWindow, ShowingABarFromInsideSizeChangedTerminates) {
    HWND h = top(200, 100);
    // A window that wants the bar exactly when it is wide: every answer
    // changes the question.
    int sizeMessages = 0, depth = 0, maxDepth = 0;
    // At width 200 the handler asks for the bar, the width becomes 188, at which it asks for the
    // bar to go, and so on without end. The host has to cut this off itself.
    g_hook = [&](HWND w, int m, WPARAM, LPARAM l, LRESULT*) {
        if (m != HM_SIZECHANGED) return false;
        ++sizeMessages;
        // The depth is raised before ShowScrollBar and lowered after it, so a size message sent
        // from within that call would raise the maximum to 2.
        maxDepth = std::max(maxDepth, ++depth);
        ShowScrollBar(w, HSB_VERT, reinterpret_cast<const RECT*>(l)->right == 200);
        --depth;
        return false;
    };
    MoveWindow(h, 0, 0, 200, 100);
    EXPECT_EQ(maxDepth, 1);  // never nested
    EXPECT_GT(sizeMessages, 1);
    // More than one message shows that changes made inside the handler are reported; the upper
    // limit shows that the host gives up on a window that never settles.
    EXPECT_LE(sizeMessages, 10);

    // A window that settles: shows the bar once, then the next message
    // reports the final size.
    g_hook = nullptr;
    // The cycle above may stop in either state. With the hook off, this fixes the bar as shown, so
    // that the hide below is a real change.
    ShowScrollBar(h, HSB_VERT, TRUE);
    std::vector<int> widths;
    g_hook = [&](HWND w, int m, WPARAM, LPARAM l, LRESULT*) {
        if (m != HM_SIZECHANGED) return false;
        widths.push_back(reinterpret_cast<const RECT*>(l)->right);
        ShowScrollBar(w, HSB_VERT, TRUE);
        return false;
    };
    ShowScrollBar(h, HSB_VERT, FALSE);
    // Hiding reports 200, the handler shows the bar again and gets 188, and its last request
    // changes nothing, which ends the sequence.
    EXPECT_EQ(widths, (std::vector<int>{200, 188}));
}

TEST_F(HostWindow, ScrollInfoMasksClampingAndState) {
    HWND h = top();
    TVKSCROLLBARINFO st{};
    ASSERT_TRUE(GetScrollBarState(h, HSB_VERT, &st));
    EXPECT_FALSE(st.shown);
    EXPECT_TRUE(st.enabled);

    // The fields are the mask, minimum, maximum, page and position, in that order.
    SCROLLINFO si{SIF_ALL, 0, 99, 10, 50};
    EXPECT_TRUE(SetScrollInfo(h, HSB_VERT, &si, TRUE));
    // The zeros for maximum and page must be ignored because the mask doesn't name them; taking
    // them over would make the range empty.
    si = SCROLLINFO{SIF_POS, 0, 0, 0, 80};  // only the position counts
    EXPECT_TRUE(SetScrollInfo(h, HSB_VERT, &si, TRUE));
    GetScrollBarState(h, HSB_VERT, &st);
    EXPECT_EQ(st.nMax, 99);
    EXPECT_EQ(st.nPage, 10u);
    EXPECT_EQ(st.nPos, 80);
    // With a maximum of 99 and a page of 10 the last position is 99 - 10 + 1 = 90, where the page
    // shows the end of the range. Below, -5 is raised to the minimum 0.
    EXPECT_TRUE(SetScrollPos(h, HSB_VERT, 1000));  // clamped to max - page + 1
    GetScrollBarState(h, HSB_VERT, &st);
    EXPECT_EQ(st.nPos, 90);
    EXPECT_TRUE(SetScrollPos(h, HSB_VERT, -5));
    SCROLLINFO out{SIF_ALL, 0, 0, 0, 0};
    EXPECT_TRUE(GetScrollInfo(h, HSB_VERT, &out));
    EXPECT_EQ(out.nPos, 0);
    EXPECT_EQ(out.nMax, 99);
    // Extreme values do not overflow.
    si = SCROLLINFO{SIF_ALL, INT32_MIN, INT32_MAX, 0xFFFFFFFFu, INT32_MAX};
    EXPECT_TRUE(SetScrollInfo(h, HSB_HORZ, &si, FALSE));
    GetScrollBarState(h, HSB_HORZ, &st);
    EXPECT_LE(st.nPos, st.nMax);
    EXPECT_TRUE(EnableScrollBar(h, HSB_HORZ, FALSE));
    GetScrollBarState(h, HSB_HORZ, &st);
    EXPECT_FALSE(st.enabled);

    EXPECT_FALSE(SetScrollInfo(h, HSB_VERT, nullptr, TRUE));
    EXPECT_FALSE(SetScrollInfo(h, 7, &si, TRUE));
    EXPECT_FALSE(GetScrollInfo(h, HSB_VERT, nullptr));
    EXPECT_FALSE(GetScrollBarState(h, 0, &st));

    auto log = tvkTestLogOf(TvkEv::ScrollInfo, h);
    // Three successful calls, three entries: the refused ones with a null record or a bad bar are
    // not logged. The last entry belongs to the horizontal bar, whose redraw argument was FALSE.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].bar, HSB_VERT);
    EXPECT_EQ(log[0].info.nPos, 50);
    EXPECT_EQ(log[2].flag, FALSE);
    // Setting just the position is logged under its own kind, with the refused calls above adding
    // nothing.
    EXPECT_EQ(tvkTestLogOf(TvkEv::ScrollPos, h).size(), 2u);
    EXPECT_EQ(tvkTestLogOf(TvkEv::ScrollEnable, h).size(), 1u);
}

// A bar set to what it already shows is not drawn again: the surface is
// touched only by real changes.
TEST_F(HostWindow, ScrollBarsRedrawOnlyWhenTheyChange) {
    HWND h = top();
    ShowScrollBar(h, HSB_VERT, TRUE);
    SCROLLINFO si{SIF_ALL, 0, 99, 10, 50};
    SetScrollInfo(h, HSB_VERT, &si, TRUE);
    // Taken after the bar is shown and filled, so the four calls that follow repeat the present
    // state exactly and must leave the version as it is.
    unsigned long before = tvkSurfaceVersion(h);
    SetScrollInfo(h, HSB_VERT, &si, TRUE);
    SetScrollPos(h, HSB_VERT, 50);
    EnableScrollBar(h, HSB_VERT, TRUE);
    ShowScrollBar(h, HSB_VERT, TRUE);
    EXPECT_EQ(tvkSurfaceVersion(h), before);
    SetScrollPos(h, HSB_VERT, 60);
    EXPECT_GT(tvkSurfaceVersion(h), before);
}

// --- coordinates ----------------------------------------------------------------------------

TEST_F(HostWindow, ScreenAndClientCoordinatesFollowTheTree) {
    HWND t = top(300, 200);  // at (50, 40) on the screen
    HWND a = child(t, 10, 20, 100, 100);
    HWND b = child(a, 3, 4, 20, 20, 2, HWS_VSCROLL);
    int x = 0, y = 0;
    // The origin is the sum along the parents: 50 + 10 + 3 = 63 and 40 + 20 + 4 = 64. The vertical
    // bar of b doesn't move its client origin.
    ClientToScreen(b, &x, &y);
    EXPECT_EQ(x, 50 + 10 + 3);
    EXPECT_EQ(y, 40 + 20 + 4);
    ScreenToClient(b, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    x = 0, y = 0;
    // The origin of a is at (60, 60) on the screen, so the screen's (0, 0) lies at (-60, -60) in
    // it.
    ScreenToClient(a, &x, &y);
    EXPECT_EQ(x, -60);
    EXPECT_EQ(y, -60);
    // Either coordinate may be null and the other is still converted: y goes from -60 to -60 + 40
    // = -20, and below x goes from -60 to -60 - 50 = -110.
    ClientToScreen(t, nullptr, &y);
    EXPECT_EQ(y, -20);
    ScreenToClient(t, &x, nullptr);
    EXPECT_EQ(x, -110);
    // Moving the top window shifts its descendants on the screen, although their own positions
    // stay the same: b is now at 10 + 3 = 13.
    MoveWindow(t, 0, 0, 300, 200);
    x = 0, y = 0;
    ClientToScreen(b, &x, &y);
    EXPECT_EQ(x, 13);
    // The deepest window under the point wins. With t at the origin, b starts at (13, 24) and a at
    // (10, 20), so (11, 21) hits a alone, and 350 lies outside the width of 300.
    EXPECT_EQ(tvkWindowFromPoint(t, 14, 25), b);
    EXPECT_EQ(tvkWindowFromPoint(t, 11, 21), a);
    EXPECT_EQ(tvkWindowFromPoint(t, 250, 150), t);
    EXPECT_EQ(tvkWindowFromPoint(t, 350, 150), 0u);
}

// --- focus, capture, cursors ------------------------------------------------------------------

TEST_F(HostWindow, FocusMovesWithKillAndSetFocus) {
    HWND a = top(), b = top();
    g_msgs.clear();
    EXPECT_EQ(SetFocus(a), 0u);
    EXPECT_EQ(GetFocus(), a);
    // The old window is told first, with the new one in wParam, then the new window with the old
    // one in wParam. With the first SetFocus that makes the three messages checked below.
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(SetFocus(b), b);  // already there: no messages
    ASSERT_EQ(g_msgs.size(), 3u);
    EXPECT_EQ(g_msgs[0].hwnd, a);
    EXPECT_EQ(g_msgs[0].message, HM_SETFOCUS);
    EXPECT_EQ(g_msgs[0].wParam, 0u);
    EXPECT_EQ(g_msgs[1].hwnd, a);
    EXPECT_EQ(g_msgs[1].message, HM_KILLFOCUS);
    EXPECT_EQ(g_msgs[1].wParam, (WPARAM)b);
    EXPECT_EQ(g_msgs[2].hwnd, b);
    EXPECT_EQ(g_msgs[2].message, HM_SETFOCUS);
    EXPECT_EQ(g_msgs[2].wParam, (WPARAM)a);
    EXPECT_TRUE(tvkInjectKey(HM_CHAR, 'x', 0));
    EXPECT_EQ(g_msgs.back().hwnd, b);
    EXPECT_EQ(g_msgs.back().message, HM_CHAR);
    // The focus isn't handed on to another window, so keys have no target afterwards and the
    // injection reports failure.
    DestroyWindow(b);
    EXPECT_EQ(GetFocus(), 0u);
    EXPECT_FALSE(tvkInjectKey(HM_CHAR, 'x', 0));
}

TEST_F(HostWindow, CaptureAndCursors) {
    HWND a = top(), b = top();
    EXPECT_EQ(SetCapture(a), 0u);
    EXPECT_EQ(SetCapture(b), a);
    // The return value is the present holder and not a sign of success; the next line shows that b
    // keeps the capture.
    EXPECT_EQ(SetCapture(0xBAD), b);  // refused
    EXPECT_EQ(GetCapture(), b);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), 0u);
    SetCapture(a);
    // The capture must end with its window, or later mouse input would be routed to a dead handle.
    DestroyWindow(a);
    EXPECT_EQ(GetCapture(), 0u);

    HCURSOR c0 = GetSystemCursor(0), c1 = GetSystemCursor(1);
    EXPECT_NE(c0, 0u);
    EXPECT_NE(c1, 0u);
    EXPECT_NE(c0, c1);
    EXPECT_EQ(GetSystemCursor(-1), 0u);
    EXPECT_EQ(GetSystemCursor(1 << 30), 0u);
    // Sets a known cursor first, so that the previous value returned by the next call is certain.
    SetCursorEx(c0, FALSE);
    EXPECT_EQ(SetCursorEx(c1, TRUE), c0);
    EXPECT_EQ(GetCurrentCursor(), c1);
    // Moves away from the class cursor, so that the default procedure's effect on HM_SETCURSOR can
    // be seen.
    SetCursorEx(c0, FALSE);
    SendMessage(b, HM_SETCURSOR, 0, 0);  // the default procedure: the class cursor
    EXPECT_EQ(GetCurrentCursor(), c1);
}

TEST_F(HostWindow, InjectedMouseGoesToThePointOrTheCaptureInScreenCoordinates) {
    HWND t = top(300, 200);
    HWND c = child(t, 10, 20, 100, 100);
    g_msgs.clear();
    // The position is relative to the top-level window. The child sits at (10, 20) in it, so (15,
    // 27) arrives as (5, 7), with x in the low half of lParam and y in the high half.
    EXPECT_EQ(tvkInjectMouse(t, HM_LBUTTONDOWN, 15, 27, KS_LEFTBUTTON), c);
    // The focus moves before the press is delivered, so a handler of HM_LBUTTONDOWN can count on
    // having it.
    ASSERT_EQ(g_msgs.messages_of(c), (std::vector<int>{HM_SETCURSOR, HM_SETFOCUS, HM_LBUTTONDOWN}));
    EXPECT_EQ(g_msgs.back().lParam, (LPARAM)(5 | (7 << 16)));
    EXPECT_EQ(g_msgs.back().wParam, (WPARAM)KS_LEFTBUTTON);
    EXPECT_EQ(GetFocus(), c);  // a press focuses
    SetCapture(c);
    // The point lies outside the child, which gets the message through its capture. For the
    // captured move lParam holds screen coordinates: 2 + 50 = 52 and 3 + 40 = 43.
    EXPECT_EQ(tvkInjectMouse(t, HM_MOUSEMOVE, 2, 3, 0), c);
    EXPECT_EQ(g_msgs.back().lParam, (LPARAM)(52 | (43 << 16)));  // screen coordinates
    EXPECT_EQ(tvkInjectMouse(t, HM_LBUTTONUP, 2, 3, 0), c);
    // The button message stays in client coordinates even under capture: 2 - 10 = -8 and 3 - 20 =
    // -17, packed as 16-bit values 0xFFF8 and 0xFFEF. A receiver must extend the sign of each
    // half. The cast to uint32_t keeps the sign from spreading when LPARAM is wider than 32 bits.
    EXPECT_EQ(g_msgs.back().lParam, (LPARAM)(uint32_t)((uint16_t)-8 | ((uint16_t)-17 << 16)));  // client, negative
    EXPECT_EQ(tvkInjectMouse(c, HM_MOUSEMOVE, 2, 3, 0), 0u);      // not a top-level window
}

// --- carets ---------------------------------------------------------------------------------

TEST_F(HostWindow, OneCaretPerWindow) {
    HWND h = top();
    TVKCARETINFO ci{};
    // Without a caret each of these calls fails, and so does creating one with a negative width.
    EXPECT_FALSE(ChangeCaretSize(h, 2, 2));  // none yet
    EXPECT_FALSE(SetCaretPos(h, 1, 1));
    EXPECT_FALSE(ShowCaretEx(h, TRUE));
    EXPECT_FALSE(DestroyCaret(h));
    EXPECT_FALSE(CreateCaret(h, nullptr, -1, 5));
    EXPECT_TRUE(CreateCaret(h, nullptr, 1, 16));
    ASSERT_TRUE(GetCaretInfo(h, &ci));
    EXPECT_TRUE(ci.exists);
    EXPECT_FALSE(ci.shown);  // made hidden
    EXPECT_EQ(ci.h, 16);
    EXPECT_TRUE(SetCaretPos(h, -3, 40));
    EXPECT_TRUE(ChangeCaretSize(h, 8, 12));
    // A refused size leaves the old one in place, which is why the width is still 8 when it is
    // read below.
    EXPECT_FALSE(ChangeCaretSize(h, -8, 12));
    EXPECT_TRUE(ShowCaretEx(h, TRUE));
    EXPECT_TRUE(ActiveCaret(h));
    GetCaretInfo(h, &ci);
    EXPECT_EQ(ci.x, -3);
    EXPECT_EQ(ci.y, 40);
    EXPECT_EQ(ci.w, 8);
    EXPECT_TRUE(ci.shown);
    EXPECT_TRUE(ci.active);
    EXPECT_TRUE(HideCaretEx(h, TRUE));
    GetCaretInfo(h, &ci);
    EXPECT_FALSE(ci.shown);
    EXPECT_TRUE(DestroyCaret(h));
    // The query itself still succeeds, because the window is alive; the record says that there is
    // no caret.
    GetCaretInfo(h, &ci);
    EXPECT_FALSE(ci.exists);
    EXPECT_FALSE(ci.active);
    EXPECT_FALSE(GetCaretInfo(h, nullptr));

    std::vector<TvkEv> kinds;
    for (const TvkEvent& e : tvkTestLog())
        if (e.hwnd == h) kinds.push_back(e.kind);
    // The first CaretSize is the attempt made before a caret existed and the third is the refused
    // negative width, so size changes are logged even when they fail. The failed moves, shows,
    // destroys and the refused creation leave no entry.
    EXPECT_EQ(kinds, (std::vector<TvkEv>{TvkEv::CaretSize, TvkEv::CaretCreate, TvkEv::CaretPos, TvkEv::CaretSize,
                                         TvkEv::CaretSize, TvkEv::CaretShow, TvkEv::CaretActive, TvkEv::CaretHide,
                                         TvkEv::CaretDestroy}));
    auto sizes = tvkTestLogOf(TvkEv::CaretSize, h);
    // The flag tells a size change that worked from one that didn't, and a holds the width.
    EXPECT_FALSE(sizes[0].flag);
    EXPECT_TRUE(sizes[1].flag);
    EXPECT_EQ(sizes[1].a, 8);
}

// --- clip regions ------------------------------------------------------------------------------

TEST_F(HostWindow, ClipRegionsKeepOrderBoundAndSurviveAllocationFailure) {
    PCLIPRGN r = CreateClipRgn();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(IsEmptyClipRgn(r));
    EXPECT_TRUE(tvkCheckClipRgn(r));
    // One rectangle has no width and one has its edges swapped. Both count as empty: adding them
    // succeeds but makes no node, so the list below has just a and b.
    RECT a{0, 0, 10, 10}, b{20, 5, 30, 40}, empty{5, 5, 5, 9}, inverted{9, 9, 1, 1};
    EXPECT_TRUE(AddClipRect(r, &a));
    EXPECT_TRUE(tvkCheckClipRgn(r));
    EXPECT_TRUE(AddClipRect(r, &empty));  // ignored
    EXPECT_TRUE(AddClipRect(r, &inverted));
    EXPECT_TRUE(AddClipRect(r, &b));
    EXPECT_TRUE(tvkCheckClipRgn(r));
    EXPECT_FALSE(IsEmptyClipRgn(r));
    EXPECT_EQ(r->head->rc.right, 10);
    EXPECT_EQ(r->head->next->rc.left, 20);
    EXPECT_EQ(r->head->next, r->tail);
    // The bound is the union of the two: the larger right edge, 30, and the larger bottom edge,
    // 40.
    EXPECT_EQ(r->rcBound.bottom, 40);
    EXPECT_EQ(r->rcBound.right, 30);

    tvkTestFailAllocation(1);
    // This rectangle would pull the bound out to -5. The left edge staying 0 proves that the bound
    // isn't touched before the new node is certain.
    RECT c{-5, -5, 0, 0};
    EXPECT_FALSE(AddClipRect(r, &c));
    tvkTestFailAllocation(0);
    EXPECT_TRUE(tvkCheckClipRgn(r));
    EXPECT_EQ(r->rcBound.left, 0);

    EmptyClipRgn(r);
    EXPECT_TRUE(IsEmptyClipRgn(r));
    EXPECT_TRUE(tvkCheckClipRgn(r));
    EXPECT_TRUE(AddClipRect(r, &b));
    EXPECT_TRUE(tvkCheckClipRgn(r));
    // Had the old bound survived the emptying, the left edge would be 0, the smaller of 0 and 20.
    EXPECT_EQ(r->rcBound.left, 20);  // the bound starts afresh
    DestroyClipRgn(r);

    DestroyClipRgn(nullptr);
    EmptyClipRgn(nullptr);
    EXPECT_TRUE(IsEmptyClipRgn(nullptr));
    EXPECT_FALSE(AddClipRect(nullptr, &a));
    tvkTestFailAllocation(1);
    EXPECT_EQ(CreateClipRgn(), nullptr);
    tvkTestFailAllocation(0);
}

TEST_F(HostWindow, RectangleHelpers) {
    RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, far{30, 30, 40, 40}, d{9, 9, 9, 9};
    EXPECT_TRUE(IntersectRect(&d, &a, &b));
    EXPECT_EQ(d.left, 5);
    EXPECT_EQ(d.right, 10);
    // The result is written even when the rectangles don't meet: d held the overlap from above and
    // is now set to zeros, so no stale values are left for a caller that ignores the return value.
    EXPECT_FALSE(IntersectRect(&d, &a, &far));
    EXPECT_TRUE(IsRectEmpty(&d));
    EXPECT_EQ(d.left, 0);
    EXPECT_EQ(d.right, 0);
    EXPECT_TRUE(IntersectRect(&a, &a, &b));  // the result may be an argument
    // With the result written over an input, the coordinates of both inputs must be read before
    // they are replaced.
    EXPECT_EQ(a.left, 5);
    EXPECT_FALSE(IntersectRect(&d, nullptr, &b));
    EXPECT_FALSE(IntersectRect(nullptr, &a, &far));
    EXPECT_TRUE(IsRectEmpty(nullptr));
    EXPECT_FALSE(IsRectEmpty(&b));
}

// --- clipboards, strings, alert --------------------------------------------------------------

TEST_F(HostWindow, ClipboardsAreNamedByteStores) {
    EXPECT_EQ(GetClipBoardDataLen("text"), 0);
    // A null pointer is accepted with length 0, which makes an empty entry; further down it is
    // refused with a length of 5.
    EXPECT_TRUE(SetClipBoardData("text", nullptr, 0, CBOP_NORMAL));
    // The length is explicit and the data holds a zero byte. Code that measured it as a string
    // would store 2 bytes instead of 4, and the total after the next append would not be 6.
    EXPECT_TRUE(SetClipBoardData("text", "ab\0c", 4, CBOP_APPEND));
    EXPECT_TRUE(SetClipBoardData("text", "de", 2, CBOP_APPEND));
    EXPECT_TRUE(SetClipBoardData("other", "zz", 2, CBOP_NORMAL));
    EXPECT_EQ(GetClipBoardDataLen("text"), 6);
    char buf[8] = {};
    EXPECT_EQ(GetClipBoardData("text", buf, 3), 3);  // at most n
    EXPECT_EQ(std::string(buf, 3), std::string("ab\0", 3));
    // The request is for the full 8 bytes of the buffer, but just the 6 stored ones are copied and
    // reported.
    EXPECT_EQ(GetClipBoardData("text", buf, 100 > 8 ? 8 : 100), 6);
    EXPECT_EQ(std::string(buf, 6), std::string("ab\0cde", 6));
    // CBOP_NORMAL replaces the 6 bytes, and the entry of the other name keeps its 2.
    EXPECT_TRUE(SetClipBoardData("text", "x", 1, CBOP_NORMAL));
    EXPECT_EQ(GetClipBoardDataLen("text"), 1);
    EXPECT_EQ(GetClipBoardDataLen("other"), 2);

    EXPECT_FALSE(SetClipBoardData(nullptr, "x", 1, 0));
    EXPECT_FALSE(SetClipBoardData("text", nullptr, 5, 0));
    EXPECT_FALSE(SetClipBoardData("text", "x", 1, 9));
    // The length is far beyond the one byte given, so it has to be refused before anything is read
    // or reserved.
    EXPECT_FALSE(SetClipBoardData("text", "x", (size_t)1 << 40, 0));
    EXPECT_EQ(GetClipBoardData("text", nullptr, 5), 0);
    EXPECT_EQ(GetClipBoardData("text", buf, -1), 0);
    EXPECT_EQ(GetClipBoardData(nullptr, buf, 5), 0);
    EXPECT_EQ(GetClipBoardDataLen(nullptr), 0);
    tvkTestFailAllocation(1);
    // An append has to get its memory before it changes the entry; the single byte set earlier
    // must survive.
    EXPECT_FALSE(SetClipBoardData("text", "yy", 2, CBOP_APPEND));
    tvkTestFailAllocation(0);
    EXPECT_EQ(GetClipBoardDataLen("text"), 1);  // the old content stays

    auto sets = tvkTestLogOf(TvkEv::ClipboardSet);
    ASSERT_GE(sets.size(), 3u);
    // The log keeps the bytes of the call itself, zero byte included, and not the joined content.
    // Entry 0 is the empty set at the top.
    EXPECT_EQ(sets[1].data, std::string("ab\0c", 4));
    EXPECT_EQ(sets[1].a, CBOP_APPEND);
    EXPECT_EQ(sets[0].name, "text");

    tvkResetHost();
    EXPECT_EQ(GetClipBoardDataLen("text"), 0);
}

TEST_F(HostWindow, FixedStringsAndAlerts) {
    char* s = FixStrAlloc(5);
    ASSERT_NE(s, nullptr);
    memcpy(s, "hello", 5);
    // The length leaves out the terminator: 5 characters are followed by a writable sixth byte for
    // the zero.
    s[5] = 0;
    EXPECT_STREQ(s, "hello");
    FreeFixStr(s);
    s = FixStrAlloc(0);
    ASSERT_NE(s, nullptr);
    // Length 0 is a valid request and gives an empty, terminated string, while a negative length
    // gives null.
    EXPECT_EQ(s[0], 0);
    FreeFixStr(s);
    EXPECT_EQ(FixStrAlloc(-1), nullptr);
    tvkTestFailAllocation(1);
    EXPECT_EQ(FixStrAlloc(10), nullptr);
    tvkTestFailAllocation(0);
    FreeFixStr(nullptr);

    // Zero holds here because the fixture's reset clears the counter.
    EXPECT_EQ(GetPingCount(), 0);
    Ping();
    Ping();
    EXPECT_EQ(GetPingCount(), 2);
    EXPECT_EQ(tvkTestLogOf(TvkEv::Ping).size(), 2u);
}

// --- hostile sizes and reset -------------------------------------------------------------------

TEST_F(HostWindow, HugeAndNegativeGeometryIsClamped) {
    // Position and size sit at the limits of int, where adding a width to a position would
    // overflow.
    HWND t = CreateWindowEx(kRec, "", 0, 0, 0, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, 0, 0);
    ASSERT_NE(t, 0u);
    const TvkSurface* s = tvkGetSurface(t);
    ASSERT_NE(s, nullptr);
    EXPECT_LE(s->width, 4096);
    // The buffer must match the clamped size. The product is formed in size_t, so it can't
    // overflow int in the test either.
    EXPECT_EQ(s->pixels.size(), (size_t)s->width * (size_t)s->height);
    HWND n = CreateWindowEx(kRec, "", 0, 0, 0, 0, 0, -50, -50, 0, 0);
    RECT rc;
    GetClientRect(n, &rc);
    EXPECT_EQ(rc.right, 0);
    HWND c = CreateWindowEx(kRec, "", 0, 0, 0, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, t, 0);
    ASSERT_NE(c, 0u);
    // The converted values aren't checked, since it is enough here that the sums with extreme
    // offsets run through and leave the host consistent.
    int x = INT32_MAX, y = INT32_MIN;
    ClientToScreen(c, &x, &y);
    ScreenToClient(c, &x, &y);
    EXPECT_TRUE(InvalidateRect(c, nullptr, TRUE));
    EXPECT_TRUE(UpdateWindow(t));
    EXPECT_TRUE(ScrollWindow(c, INT32_MIN, INT32_MAX, nullptr, nullptr));
    // A negative size becomes 0, so the surface loses its pixels but still exists and can be
    // queried.
    EXPECT_TRUE(MoveWindow(t, INT32_MAX, INT32_MAX, -1, -1));
    EXPECT_EQ(tvkGetSurface(t)->width, 0);

    // Nesting is bounded.
    HWND p = t;
    int depth = 0;
    // Goes one level deeper each round until the host refuses with 0. The limit of 1000 ends the
    // test if it never does, and the check after the loop asks that useful depths still work.
    while (HWND k = CreateWindowEx(kRec, "", 0, 0, 0, 0, 0, 1, 1, p, 0)) {
        p = k;
        ASSERT_LT(++depth, 1000);
    }
    EXPECT_GT(depth, 10);
}

TEST_F(HostWindow, ResetDestroysWindowsAndClearsStateButKeepsClasses) {
    HWND a = top();
    HWND c = child(a, 0, 0, 5, 5);
    // Each of the next calls sets one kind of state that the reset must clear: focus, capture, the
    // ping count, a clipboard and the queue.
    SetFocus(c);
    SetCapture(a);
    Ping();
    SetClipBoardData("text", "x", 1, 0);
    PostMessage(0, HM_QUIT, 0, 0);
    g_msgs.clear();
    tvkResetHost();
    // The reset destroys windows the normal way, so their procedures get HM_DESTROY once and can
    // free what they own.
    EXPECT_EQ(g_msgs.count_of(a, HM_DESTROY), 1);
    EXPECT_EQ(g_msgs.count_of(c, HM_DESTROY), 1);
    EXPECT_FALSE(IsWindow(a));
    EXPECT_EQ(GetFocus(), 0u);
    EXPECT_EQ(GetCapture(), 0u);
    EXPECT_EQ(GetPingCount(), 0);
    EXPECT_EQ(GetClipBoardDataLen("text"), 0);
    EXPECT_TRUE(tvkTestLog().empty());
    MSG m;
    EXPECT_FALSE(PeekMessage(&m));
    EXPECT_TRUE(tvkTopLevelWindows().empty());
    // SetUpTestSuite relies on this: it registers the class once, while the host is reset around
    // each test.
    EXPECT_TRUE(IsControlClassRegistered(kRec));
}

}  // namespace
