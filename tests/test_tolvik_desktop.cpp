// The desktop input layer: characters packed for HM_CHAR, keys with their
// text and the keys the layer keeps for itself (Ctrl+Tab, Ctrl+Q), the
// clipboard bridge against a fake desktop clipboard, and the pointer on
// scroll bars, wheel and double clicks. Driven on recording windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_window.h"
#include "tolvik/tolvik.h"
#include "tolvik/tvkbackend.h"
#include "tolvik/tvkdesktop.h"

namespace {

TeMessageLog g_msgs;
// Bytes a recording window puts into the clipboard "text" on Ctrl+C.
std::string g_copy;

LRESULT rec_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
    g_msgs.record(hwnd, message, wParam, lParam);
    if (message == HM_KEYDOWN && wParam == SCANCODE_C && (lParam & KS_CTRL) && !g_copy.empty())
        SetClipBoardData("text", g_copy.data(), g_copy.size(), CBOP_NORMAL);
    return __tvk_def_proc[2](hwnd, message, wParam, lParam);
}

const char* kRec = "tvktest-desk";

std::string host_clipboard() {
    int n = GetClipBoardDataLen("text");
    std::string s(n > 0 ? (size_t)n : 0, '\0');
    if (n > 0) GetClipBoardData("text", s.data(), n);
    return s;
}

// A desktop clipboard that keeps only what precedes a zero byte, as a real one does.
struct FakeDesktop {
    bool has = false;
    std::string text;
    int sets = 0;
    static bool get(std::string* t, void* u) {
        auto* d = static_cast<FakeDesktop*>(u);
        if (d->has) *t = d->text;
        return d->has;
    }
    static void set(const std::string& t, void* u) {
        auto* d = static_cast<FakeDesktop*>(u);
        d->has = true;
        d->text = t.substr(0, t.find('\0'));
        ++d->sets;
    }
};

class Desktop : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        te_register_window_class(kRec, rec_proc);
    }
    void SetUp() override {
        tvkResetHost();
        tvkDesktopReset();
        tvkDesktopSetClipboard(nullptr);
        g_msgs.clear();
        g_copy.clear();
        top = CreateWindowEx(kRec, "top", 0, 0, 0, 0, 0, 400, 300, 0, 0);
        a = CreateWindowEx(kRec, "a", 0, 0, 1, 10, 10, 100, 100, top, 0);
        b = CreateWindowEx(kRec, "b", HWS_VSCROLL | HWS_HSCROLL, 0, 2, 150, 10, 200, 200, top, 0);
        c = CreateWindowEx(kRec, "c", 0, 0, 3, 10, 150, 100, 100, top, 0);
        SetFocus(a);
        g_msgs.clear();
    }
    void TearDown() override {
        std::string why;
        EXPECT_TRUE(tvkCheckHost(&why)) << why;
        tvkDesktopSetClipboard(nullptr);
        tvkDesktopReset();
        tvkResetHost();
    }
    void press_release(int x, int y, int clicks = 1) {
        tvkDesktopButton(top, x, y, TRUE, clicks, 0);
        tvkDesktopButton(top, x, y, FALSE, clicks, 0);
    }
    HWND top = 0, a = 0, b = 0, c = 0;
};

// --- characters and keys -------------------------------------------------------------

TEST(DesktopPack, CharactersArePackedLowestByteFirst) {
    struct Case {
        const char* bytes;
        size_t n;
        uint32_t code;
        size_t len;
    } cases[] = {
        {"a", 1, 0x61, 1},
        {"\xC3\xA9", 2, 0xA9C3, 2},                   // é
        {"\xE4\xBD\xA0", 3, 0xA0BDE4, 3},             // 你
        {"\xF0\x9F\x98\x80", 4, 0x80989FF0u, 4},      // a four-byte character fills bits 24-31
        {"\xFF" "a", 2, 0xFF, 1},                     // a byte that starts no character
        {"\xE4\xBD", 2, 0xE4, 1},                     // cut short
        {"\xE4" "ab", 3, 0xE4, 1},                    // not followed by continuation bytes
        {"\xC0\x80", 2, 0xC0, 1},                     // an overlong lead byte
        {"", 0, 0, 0},
    };
    for (const Case& k : cases) {
        size_t len = 99;
        EXPECT_EQ(tvkPackChar(k.bytes, k.n, &len), k.code) << k.bytes;
        EXPECT_EQ(len, k.len) << k.bytes;
    }
    EXPECT_EQ(tvkPackChar(nullptr, 5, nullptr), 0u);
}

TEST_F(Desktop, TextBecomesOneCharMessagePerCharacter) {
    const char s[] = "a\xC3\xA9\xE4\xBD\xA0\xFF";
    EXPECT_TRUE(tvkDesktopText(s, sizeof s - 1, KS_LEFTSHIFT));
    std::vector<TeMsg> chars = g_msgs.of(a, HM_CHAR);
    ASSERT_EQ(chars.size(), 4u);
    EXPECT_EQ(chars[0].wParam, 0x61u);
    EXPECT_EQ(chars[1].wParam, 0xA9C3u);
    EXPECT_EQ(chars[2].wParam, 0xA0BDE4u);
    EXPECT_EQ(chars[3].wParam, 0xFFu);
    EXPECT_EQ(chars[0].lParam, (LPARAM)KS_LEFTSHIFT);
    SetFocus(0);
    EXPECT_FALSE(tvkDesktopText("x", 1, 0));
}

TEST_F(Desktop, KeysGoToTheFocusAndTextKeysAlsoAsCharacters) {
    struct Case {
        int code;
        WPARAM ch;  // 0: no HM_CHAR
    } cases[] = {{SCANCODE_BACKSPACE, 0x08}, {SCANCODE_ENTER, 0x0A}, {SCANCODE_KP_ENTER, 0x0A},
                 {SCANCODE_TAB, 0x09},       {SCANCODE_LEFT, 0},     {SCANCODE_DELETE, 0}};
    for (const Case& k : cases) {
        g_msgs.clear();
        EXPECT_EQ(tvkDesktopKey(top, k.code, KS_RIGHTSHIFT, TRUE), TVK_KEY_DELIVERED);
        ASSERT_EQ(g_msgs.of(a, HM_KEYDOWN).size(), 1u) << k.code;
        EXPECT_EQ(g_msgs.of(a, HM_KEYDOWN)[0].wParam, (WPARAM)k.code);
        EXPECT_EQ(g_msgs.of(a, HM_KEYDOWN)[0].lParam, (LPARAM)KS_RIGHTSHIFT);
        ASSERT_EQ(g_msgs.of(a, HM_CHAR).size(), k.ch ? 1u : 0u) << k.code;
        if (k.ch) {
            EXPECT_EQ(g_msgs.of(a, HM_CHAR)[0].wParam, k.ch);
        }
        // The key down comes before its character.
        EXPECT_EQ(g_msgs.front().message, HM_KEYDOWN);
    }
    g_msgs.clear();
    EXPECT_EQ(tvkDesktopKey(top, SCANCODE_LEFT, 0, FALSE), TVK_KEY_DELIVERED);
    EXPECT_EQ(g_msgs.of(a, HM_KEYUP).size(), 1u);
    SetFocus(0);
    EXPECT_EQ(tvkDesktopKey(top, SCANCODE_LEFT, 0, TRUE), TVK_KEY_NO_FOCUS);
}

TEST_F(Desktop, CtrlTabCyclesTheFocusAndSkipsDisabledWindows) {
    EXPECT_EQ(tvkDesktopKey(top, SCANCODE_TAB, KS_LEFTCTRL, TRUE), TVK_KEY_FOCUS_MOVED);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_TRUE(g_msgs.of(a, HM_KEYDOWN).empty() && g_msgs.of(b, HM_KEYDOWN).empty() && g_msgs.of(b, HM_CHAR).empty());
    EXPECT_EQ(tvkDesktopKey(top, SCANCODE_TAB, KS_LEFTCTRL, FALSE), TVK_KEY_FOCUS_MOVED);  // its release too
    EXPECT_TRUE(g_msgs.of(b, HM_KEYUP).empty());
    tvkDesktopKey(top, SCANCODE_TAB, KS_RIGHTCTRL, TRUE);
    EXPECT_EQ(GetFocus(), c);
    tvkDesktopKey(top, SCANCODE_TAB, KS_LEFTCTRL, TRUE);
    EXPECT_EQ(GetFocus(), a);  // wraps around
    tvkDesktopKey(top, SCANCODE_TAB, KS_LEFTCTRL | KS_LEFTSHIFT, TRUE);
    EXPECT_EQ(GetFocus(), c);  // backwards
    IncludeWindowStyle(a, HWS_DISABLED);
    tvkDesktopKey(top, SCANCODE_TAB, KS_LEFTCTRL, TRUE);
    EXPECT_EQ(GetFocus(), b);
    SetFocus(top);  // a focus outside the ring starts it from the first window
    EXPECT_EQ(tvkFocusNext(top, FALSE), b);
    EXPECT_EQ(tvkFocusNext(0, FALSE), 0u);
}

TEST_F(Desktop, CtrlQAsksTheTopLevelWindowToClose) {
    EXPECT_EQ(tvkDesktopKey(top, SCANCODE_Q, KS_LEFTCTRL, TRUE), TVK_KEY_CLOSE);
    EXPECT_EQ(g_msgs.of(top, HM_CLOSE).size(), 1u);
    EXPECT_TRUE(g_msgs.of(a, HM_KEYDOWN).empty());
    g_msgs.clear();
    tvkDesktopKey(top, SCANCODE_Q, 0, TRUE);  // a plain Q is a key like any other
    EXPECT_EQ(g_msgs.of(a, HM_KEYDOWN).size(), 1u);
}

// --- clipboard bridge ------------------------------------------------------------------

TEST_F(Desktop, CopiedBytesReachTheDesktopAndComeBackExactly) {
    FakeDesktop desk;
    TvkDesktopClipboard cb{FakeDesktop::get, FakeDesktop::set, &desk};
    tvkDesktopSetClipboard(&cb);
    g_copy = std::string("caf\xC3\xA9\0tail", 10);
    tvkDesktopKey(top, SCANCODE_C, KS_LEFTCTRL, TRUE);
    EXPECT_EQ(desk.sets, 1);
    EXPECT_EQ(desk.text, "caf\xC3\xA9");
    // Pasting while the desktop still holds our text keeps the host bytes, zero byte and all.
    tvkDesktopKey(top, SCANCODE_V, KS_LEFTCTRL, TRUE);
    EXPECT_EQ(host_clipboard(), g_copy);
    // A key that sets no clipboard gives the desktop nothing.
    g_copy.clear();
    tvkDesktopKey(top, SCANCODE_C, KS_LEFTCTRL, TRUE);
    tvkDesktopKey(top, SCANCODE_LEFT, 0, TRUE);
    EXPECT_EQ(desk.sets, 1);
}

TEST_F(Desktop, ForeignDesktopTextComesInBeforePasteWithLineFeeds) {
    FakeDesktop desk;
    desk.has = true;
    desk.text = "one\r\ntwo\rthree\r\n";
    TvkDesktopClipboard cb{FakeDesktop::get, FakeDesktop::set, &desk};
    tvkDesktopSetClipboard(&cb);
    SetClipBoardData("text", "old", 3, CBOP_NORMAL);
    tvkDesktopKey(top, SCANCODE_C, 0, TRUE);  // not a paste: nothing comes in
    EXPECT_EQ(host_clipboard(), "old");
    tvkDesktopKey(top, SCANCODE_V, KS_RIGHTCTRL, TRUE);
    EXPECT_EQ(host_clipboard(), "one\ntwo\rthree\n");
    EXPECT_EQ(g_msgs.of(a, HM_KEYDOWN).size(), 2u);  // the paste key itself still reaches the window
    EXPECT_EQ(desk.sets, 0);
    // A desktop without text leaves the host clipboard alone.
    desk.has = false;
    tvkDesktopKey(top, SCANCODE_V, KS_LEFTCTRL, TRUE);
    EXPECT_EQ(host_clipboard(), "one\ntwo\rthree\n");
    // Without a bridge nothing comes in.
    desk.has = true;
    desk.text = "elsewhere";
    tvkDesktopSetClipboard(nullptr);
    tvkDesktopKey(top, SCANCODE_V, KS_LEFTCTRL, TRUE);
    EXPECT_EQ(host_clipboard(), "one\ntwo\rthree\n");
}

// --- pointer ---------------------------------------------------------------------------

TEST_F(Desktop, PressesGoToTheClientAreaAndDoubleClicksAreReported) {
    press_release(20, 20);
    EXPECT_EQ(g_msgs.of(a, HM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(g_msgs.of(a, HM_LBUTTONDOWN)[0].wParam & KS_LEFTBUTTON, (WPARAM)KS_LEFTBUTTON);
    EXPECT_EQ(g_msgs.of(a, HM_LBUTTONDOWN)[0].lParam, (LPARAM)(10 | 10 << 16));  // client coordinates
    EXPECT_EQ(g_msgs.of(a, HM_LBUTTONUP).size(), 1u);
    EXPECT_TRUE(g_msgs.of(a, HM_LBUTTONDBCLK).empty());
    press_release(20, 20, 2);
    EXPECT_EQ(g_msgs.of(a, HM_LBUTTONDOWN).size(), 2u);
    EXPECT_EQ(g_msgs.of(a, HM_LBUTTONDBCLK).size(), 1u);
    press_release(160, 20);  // the press gives the focus
    EXPECT_EQ(GetFocus(), b);
}

TEST_F(Desktop, TrackPressesPageAndTheThumbDrags) {
    SCROLLINFO si{SIF_ALL, 0, 999, 100, 0};
    SetScrollInfo(b, HSB_VERT, &si, TRUE);
    RECT strip, thumb;
    ASSERT_TRUE(tvkScrollBarGeometry(b, HSB_VERT, &strip, &thumb));
    // b: client 188x188 at (150, 10); the vertical strip at its right.
    EXPECT_EQ(strip.left, 150 + 188);
    EXPECT_EQ(strip.top, 10);
    EXPECT_EQ(strip.bottom, 10 + 188);
    EXPECT_EQ(thumb.top, 10);
    EXPECT_EQ(thumb.bottom - thumb.top, 188 * 100 / 1000);
    EXPECT_EQ(tvkScrollBarAt(b, strip.left + 3, strip.top + 100), HSB_VERT);
    EXPECT_EQ(tvkScrollBarAt(b, strip.left - 1, strip.top + 100), 0);

    tvkDesktopButton(top, strip.left + 5, strip.bottom - 5, TRUE, 1, 0);
    ASSERT_EQ(g_msgs.of(b, HM_VSCROLL).size(), 1u);
    EXPECT_EQ(g_msgs.of(b, HM_VSCROLL)[0].wParam, (WPARAM)SB_PAGEDOWN);
    EXPECT_GT(tvkDesktopTick(), 0);  // held: a repeat is coming
    tvkDesktopButton(top, strip.left + 5, strip.bottom - 5, FALSE, 1, 0);
    EXPECT_TRUE(g_msgs.of(b, HM_LBUTTONDOWN).empty() && g_msgs.of(b, HM_LBUTTONUP).empty());  // not client presses
    EXPECT_EQ(tvkDesktopTick(), -1);  // released: no repeat

    SetScrollPos(b, HSB_VERT, 450);
    ASSERT_TRUE(tvkScrollBarGeometry(b, HSB_VERT, &strip, &thumb));
    g_msgs.clear();
    press_release(strip.left + 5, strip.top + 2);
    ASSERT_EQ(g_msgs.of(b, HM_VSCROLL).size(), 1u);
    EXPECT_EQ(g_msgs.of(b, HM_VSCROLL)[0].wParam, (WPARAM)SB_PAGEUP);

    // The thumb: dragged to the bottom end of the strip, then released.
    g_msgs.clear();
    int x = strip.left + 5, y = (thumb.top + thumb.bottom) / 2;
    tvkDesktopButton(top, x, y, TRUE, 1, 0);
    EXPECT_EQ(tvkDesktopTick(), -1);  // a thumb drag does not repeat
    tvkDesktopMotion(top, x, y + 1000, KS_LEFTBUTTON);
    tvkDesktopMotion(top, x, y + 2000, KS_LEFTBUTTON);  // no change: nothing more sent
    tvkDesktopButton(top, x, y + 2000, FALSE, 1, 0);
    std::vector<TeMsg> v = g_msgs.of(b, HM_VSCROLL);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].wParam, (WPARAM)SB_THUMBTRACK);
    EXPECT_EQ(v[0].lParam, 900);  // nMax - nPage + 1
    EXPECT_EQ(v[1].wParam, (WPARAM)SB_THUMBPOSITION);
    EXPECT_EQ(v[1].lParam, 900);
    EXPECT_TRUE(g_msgs.of(b, HM_MOUSEMOVE).empty());
}

TEST_F(Desktop, DisabledOrHiddenBarsTakeNoScrolling) {
    SCROLLINFO si{SIF_ALL, 0, 999, 100, 0};
    SetScrollInfo(b, HSB_HORZ, &si, TRUE);
    RECT strip;
    ASSERT_TRUE(tvkScrollBarGeometry(b, HSB_HORZ, &strip, nullptr));
    EnableScrollBar(b, HSB_HORZ, FALSE);
    press_release(strip.right - 5, strip.top + 5);
    EXPECT_TRUE(g_msgs.of(b, HM_HSCROLL).empty());
    EXPECT_TRUE(g_msgs.of(b, HM_LBUTTONDOWN).empty());
    ShowScrollBar(b, HSB_HORZ, FALSE);
    EXPECT_FALSE(tvkScrollBarGeometry(b, HSB_HORZ, &strip, nullptr));
    EXPECT_EQ(tvkScrollBarAt(a, 20, 20), 0);
}

TEST_F(Desktop, WheelScrollsTheWindowUnderThePointerByLines) {
    EXPECT_EQ(tvkDesktopWheel(top, 200, 100, 0, -1, 0), b);
    std::vector<TeMsg> v = g_msgs.of(b, HM_VSCROLL);
    ASSERT_EQ(v.size(), 3u);
    for (const TeMsg& m : v) EXPECT_EQ(m.wParam, (WPARAM)SB_LINEDOWN);
    g_msgs.clear();
    tvkDesktopWheel(top, 200, 100, 0, 2, 0);
    EXPECT_EQ(g_msgs.of(b, HM_VSCROLL).size(), 6u);
    EXPECT_EQ(g_msgs.of(b, HM_VSCROLL)[0].wParam, (WPARAM)SB_LINEUP);
    g_msgs.clear();
    tvkDesktopWheel(top, 200, 100, 0, -1, KS_LEFTSHIFT);  // Shift: sideways, down is right
    EXPECT_TRUE(g_msgs.of(b, HM_VSCROLL).empty());
    ASSERT_EQ(g_msgs.of(b, HM_HSCROLL).size(), 3u);
    EXPECT_EQ(g_msgs.of(b, HM_HSCROLL)[0].wParam, (WPARAM)SB_LINERIGHT);
    g_msgs.clear();
    tvkDesktopWheel(top, 200, 100, -1, 0, 0);
    EXPECT_EQ(g_msgs.of(b, HM_HSCROLL)[0].wParam, (WPARAM)SB_LINELEFT);
    EXPECT_EQ(tvkDesktopWheel(top, 5000, 5000, 0, 1, 0), 0u);  // off the window
}

}  // namespace
