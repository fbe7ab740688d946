// The host's memory: its entry points under the allocation countdown (which
// reaches the host's own containers), the calls that allocate nothing, and
// the bounds of the test log.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/recording_window.h"
#include "tolvik/tolvik.h"
#include "tolvik/tvkbackend.h"

namespace {

const char* const kWin = "tvktest-memory";
int g_creates = 0;

LRESULT count_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
    if (message == HM_CREATE) ++g_creates;
    return __tvk_def_proc[2](hwnd, message, wParam, lParam);
}

class HostMemory : public ::testing::Test {
protected:
    static void SetUpTestSuite() { te_register_window_class(kWin, count_proc, 0xFFFFFF); }
    void SetUp() override { reset(); }
    void TearDown() override {
        tvkTestFailAllocation(0);
        tvkTestLogEnable(TRUE);
        reset();
    }
    static void reset() {
        tvkResetHost();
        g_creates = 0;
    }
    static HWND top(int w = 200, int h = 100, DWORD style = 0) {
        return CreateWindowEx(kWin, "a caption longer than a short string", style, 0, 1, 10, 10, w, h, 0, 0);
    }
    static HWND child(HWND parent) { return CreateWindowEx(kWin, "child", 0, 0, 7, 5, 5, 80, 40, parent, 0); }
    static size_t windows() { return tvkTopLevelWindows().size(); }
};

std::string pending(HWND h) {
    std::vector<RECT> rects;
    BOOL erase = FALSE;
    tvkGetUpdateRegion(h, &rects, &erase);
    std::string s = erase ? "erase" : "";
    for (const RECT& r : rects)
        s += " " + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
             std::to_string(r.bottom);
    return s;
}

// An entry point that takes memory of the host's: `call` answers whether it
// succeeded; after a failed call `unchanged` says whether all is as before.
struct OomCase {
    const char* name;
    std::function<void()> setup;
    std::function<bool()> call;
    std::function<bool()> unchanged;
};

}  // namespace

// Each allocation of the call fails in turn: the call answers its failure
// value, leaves the host as it was and consistent, and succeeds once its
// allocations are past.
TEST_F(HostMemory, EntryPointsFailCleanlyAtEveryAllocationOfTheirs) {
    static int classes = 0;
    std::string class_name;
    HWND t = 0, c = 0;
    HDC dc = HDC_INVALID;
    std::string region;
    const std::vector<OomCase> cases = {
        {"CreateWindowEx (top-level)", [] {}, [&] { return (t = top()) != 0; },
         [&] { return windows() == 0 && g_creates == 0; }},
        {"CreateWindowEx (child)", [&] { t = top(); },
         [&] { return (c = child(t)) != 0; },
         [&] { return tvkWindowFromPoint(t, 20, 20) == t && g_creates == 1; }},
        {"AddNewControlClass",
         [&] { class_name = "tvktest-memory-class-" + std::to_string(++classes); },
         [&] {
             WNDCLASS wc{};
             wc.spClassName = class_name.c_str();
             wc.WinProc = count_proc;
             return AddNewControlClass(&wc) == 0;
         },
         [&] { return !IsControlClassRegistered(class_name.c_str()); }},
        {"GetClientDC", [&] { t = top(); }, [&] { return (dc = GetClientDC(t)) != HDC_INVALID; },
         [] { return true; }},
        {"BeginPaint",
         [&] {
             t = top();
             child(t);
             RECT rc{1, 2, 30, 40};
             InvalidateRect(t, &rc, TRUE);
             region = pending(t);
         },
         [&] { return (dc = BeginPaint(t)) != HDC_INVALID; }, [&] { return pending(t) == region; }},
        {"SetClipBoardData (a new name)", [] {},
         [] { return SetClipBoardData("a clipboard of a long name", "bytes", 5, CBOP_NORMAL) == TRUE; },
         [] { return GetClipBoardDataLen("a clipboard of a long name") == 0; }},
        {"MoveWindow (a top-level window grows)", [&] { t = top(10, 10); },
         [&] { return MoveWindow(t, 10, 10, 300, 200) == TRUE; },
         [&] {
             RECT rc{};
             GetWindowRect(t, &rc);
             return rc.right - rc.left == 10 && tvkGetSurface(t)->width == 10;
         }},
        {"UpdateWindow", [&] { child(t = top()); }, [&] { return UpdateWindow(t) == TRUE; },
         [&] { return !pending(t).empty(); }},
    };
    for (const OomCase& k : cases) {
        int failed = 0;
        for (long n = 1;; ++n) {
            ASSERT_LT(n, 200) << k.name << " never succeeded";
            reset();
            t = c = 0;
            dc = HDC_INVALID;
            k.setup();
            tvkTestFailAllocation(n);
            bool ok = k.call();
            tvkTestFailAllocation(0);
            std::string why;
            EXPECT_TRUE(tvkCheckHost(&why)) << k.name << ", allocation " << n << " failing: " << why;
            if (ok) break;
            ++failed;
            EXPECT_TRUE(k.unchanged()) << k.name << ", allocation " << n << " failing";
        }
        EXPECT_GT(failed, 0) << k.name << " took no memory of the host's";
    }
}

// What the control calls while it edits, scrolls and paints takes no memory
// of the host's once a context has been made and released, so none of it
// can fail for want of memory: invalidations past what a region keeps, pixel
// scrolls, scroll bars (also shown and hidden, which resizes the client
// area), carets, contexts, messages and destruction.
TEST_F(HostMemory, TheControlsEverydayCallsAllocateNothing) {
    HWND t = top(300, 200, HWS_VSCROLL);
    HWND c = child(t);
    ASSERT_TRUE(c);
    ASSERT_TRUE(CreateCaret(c, nullptr, 1, 16));
    ReleaseDC(GetClientDC(c));
    EndPaint(c, BeginPaint(c));
    tvkTestResetAllocationCount();
    for (int i = 0; i < 3 * 32; ++i) {
        RECT rc{i % 70, i % 30, i % 70 + 3, i % 30 + 2};
        InvalidateRect(c, &rc, i & 1);
    }
    ScrollWindow(c, 0, -7, nullptr, nullptr);
    ScrollWindow(c, 5, 3, nullptr, nullptr);
    SCROLLINFO si{SIF_ALL, 0, 500, 40, 30};
    SetScrollInfo(t, HSB_VERT, &si, TRUE);
    SetScrollPos(t, HSB_VERT, 80);
    EnableScrollBar(t, HSB_VERT, FALSE);
    ShowScrollBar(t, HSB_HORZ, TRUE);
    ShowScrollBar(t, HSB_VERT, FALSE);
    SetCaretPos(c, 4, 5);
    ChangeCaretSize(c, 2, 18);
    ShowCaretEx(c, TRUE);
    ActiveCaret(c);
    HideCaretEx(c, TRUE);
    HDC dc = GetClientDC(c);
    SetDCAttr(dc, HDCA_BRUSHCOLOR, 0x102030);
    FillBox(dc, 0, 0, 10, 10);
    ReleaseDC(dc);
    EndPaint(c, BeginPaint(c));
    SendMessage(c, HM_USER, 0, 0);
    Ping();
    DestroyCaret(c);
    DestroyWindow(c);
    EXPECT_EQ(tvkTestAllocationCount(), 0);
}

// Off, the log records nothing; on, it keeps lengths and short prefixes of
// what it is given and stays within its bounds, keeping the newest entries.
TEST_F(HostMemory, TheLogIsOffUnlessTurnedOnAndBoundedWhenOn) {
    HWND t = top();
    const std::string big(1 << 20, 'x'), name(100, 'n');
    tvkTestLogEnable(FALSE);
    tvkTestLogClear();
    Ping();
    InvalidateRect(t, nullptr, TRUE);
    ASSERT_TRUE(SetClipBoardData(name.c_str(), big.data(), big.size(), CBOP_NORMAL));
    EXPECT_TRUE(tvkTestLog().empty());
    EXPECT_EQ(tvkTestLogBytes(), 0u);

    tvkTestLogEnable(TRUE);
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(SetClipBoardData(name.c_str(), big.data(), big.size(), CBOP_NORMAL));
    auto sets = tvkTestLogOf(TvkEv::ClipboardSet);
    ASSERT_EQ(sets.size(), 64u);
    EXPECT_EQ(sets[0].b, 1 << 20);
    EXPECT_EQ(sets[0].data, big.substr(0, kTvkLogDataBytes));
    EXPECT_EQ(sets[0].name, name.substr(0, kTvkLogNameBytes));
    EXPECT_LT(tvkTestLogBytes(), 64 * 1024u);
    EXPECT_EQ(GetClipBoardDataLen(name.c_str()), 1 << 20);  // the store itself has every byte

    // Past the bound in entries (small ones), and in bytes (entries carrying
    // a name and a prefix): the older half goes, the newest stays.
    const struct {
        const char* what;
        int calls;
        std::function<void(int)> call;
        std::function<bool(const TvkEvent&, int)> is_call;
    } floods[] = {
        {"caret creations", (int)kTvkLogMaxEvents + 100, [&](int i) { CreateCaret(t, nullptr, i, 1); },
         [](const TvkEvent& e, int i) { return e.kind == TvkEv::CaretCreate && e.a == i; }},
        {"clipboard sets", (int)(kTvkLogMaxBytes / sizeof(TvkEvent)),
         [&](int i) {
             char data[kTvkLogDataBytes + 1];
             snprintf(data, sizeof data, "%0*d", (int)kTvkLogDataBytes, i);
             SetClipBoardData(name.c_str(), data, kTvkLogDataBytes, CBOP_NORMAL);
         },
         [](const TvkEvent& e, int i) { return e.kind == TvkEv::ClipboardSet && std::stoi(e.data) == i; }},
    };
    for (const auto& f : floods) {
        tvkTestLogClear();
        for (int i = 0; i < f.calls; ++i) f.call(i);
        const auto& log = tvkTestLog();
        EXPECT_LE(log.size(), kTvkLogMaxEvents) << f.what;
        EXPECT_GE(log.size(), kTvkLogMaxEvents / 4) << f.what;
        EXPECT_LE(tvkTestLogBytes(), kTvkLogMaxBytes) << f.what;
        ASSERT_FALSE(log.empty());
        EXPECT_TRUE(f.is_call(log.back(), f.calls - 1)) << f.what << ": " << tvkEventText(log.back());
        EXPECT_LT(log.size(), (size_t)f.calls) << f.what << ": nothing was dropped";
    }
}
