// Painting in the host: update regions and their delivery, erasing,
// BeginPaint clipping, device contexts and their attributes, children's
// offsets and clipping, dotted lines, the theme, ScrollWindow (moving pixels
// must give what a full repaint gives), PNG export and the frames a
// real-window backend presents.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tolvik/tolvik.h"
#include "tolvik/tvkbackend.h"
#include "tolvik/tvkdesktop.h"

namespace {

// A window that shows a scrollable picture: inside its view rectangle every
// pixel is a function of the content point under it (client point + the
// scroll offset) and of the "edits" made to that part of the content;
// outside the view a fixed pattern of the client point.
struct Picture {
    int offX = 0, offY = 0;
    RECT view{0, 0, 1 << 20, 1 << 20};
    std::map<std::pair<int, int>, int> edits;  // 8x8 content cells -> version
    int paints = 0, erases = 0;
    std::vector<std::vector<RECT>> regions;    // what each HM_PAINT carried
    HDC eraseDC = 0;
};

std::map<HWND, Picture> g_pics;

gal_pixel content_pixel(const Picture& p, int cx, int cy) {
    auto it = p.edits.find({cx >> 3, cy >> 3});
    int v = it == p.edits.end() ? 0 : it->second;
    uint32_t h = (uint32_t)cx * 73856093u ^ (uint32_t)cy * 19349663u ^ (uint32_t)v * 83492791u;
    return (h ^ (h >> 13)) & 0xFFFFFF;
}

gal_pixel picture_pixel(const Picture& p, int x, int y) {
    if (x >= p.view.left && x < p.view.right && y >= p.view.top && y < p.view.bottom)
        return content_pixel(p, x + p.offX, y + p.offY);
    return ((x / 4 + y / 4) % 2) ? 0x202020 : 0xE0E0E0;
}

LRESULT paint_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
    Picture& p = g_pics[hwnd];
    switch (message) {
        case HM_PAINT: {
            ++p.paints;
            std::vector<RECT> rects;
            for (const CLIPRECT* r = reinterpret_cast<const CLIPRGN*>(lParam)->head; r; r = r->next)
                rects.push_back(r->rc);
            p.regions.push_back(rects);
            HDC hdc = BeginPaint(hwnd);
            RECT rc;
            GetClientRect(hwnd, &rc);
            for (int y = 0; y < rc.bottom; ++y)
                for (int x = 0; x < rc.right; ++x) SetPixel(hdc, x, y, picture_pixel(p, x, y));
            EndPaint(hwnd, hdc);
            return 0;
        }
        case HM_ERASEBKGND:
            ++p.erases;
            p.eraseDC = (HDC)wParam;
            break;
        case HM_DESTROY:
            g_pics.erase(hwnd);
            return 0;
    }
    return __tvk_def_proc[2](hwnd, message, wParam, lParam);
}

const char* kPaint = "tvktest-paint";

class HostPaint : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASS wc{};
        wc.spClassName = kPaint;
        wc.iBkColor = 0x00FF00;
        wc.WinProc = paint_proc;
        AddNewControlClass(&wc);
    }
    void SetUp() override { tvkResetHost(); }
    void TearDown() override {
        std::string why;
        EXPECT_TRUE(tvkCheckHost(&why)) << why;
        tvkResetHost();
        g_pics.clear();
    }
    static HWND make(int w, int h, HWND parent = 0, int x = 0, int y = 0, DWORD style = 0) {
        HWND hwnd = CreateWindowEx(kPaint, "", style, 0, 1, x, y, w, h, parent, 0);
        UpdateWindow(hwnd);
        return hwnd;
    }
    // A child at (x, y) of `parent` showing the active caret, 2 x 10 at (4, 5);
    // 0 when no caret can be made.
    static HWND child_with_caret(HWND parent, int w, int h, int x, int y) {
        HWND c = make(w, h, parent, x, y);
        if (!CreateCaret(c, nullptr, 2, 10)) return 0;
        SetCaretPos(c, 4, 5);
        ShowCaretEx(c, TRUE);
        ActiveCaret(c);
        return c;
    }
    static std::vector<RECT> pending(HWND h, BOOL* erase = nullptr) {
        std::vector<RECT> v;
        tvkGetUpdateRegion(h, &v, erase);
        return v;
    }
    // Compares a window's client pixels with a freshly made window showing
    // the same picture, painted in full.
    static ::testing::AssertionResult same_as_full_repaint(HWND h) {
        RECT rc;
        GetClientRect(h, &rc);
        HWND ref = CreateWindowEx(kPaint, "", 0, 0, 2, 0, 0, rc.right, rc.bottom, 0, 0);
        Picture copy = g_pics[h];
        g_pics[ref].offX = copy.offX;
        g_pics[ref].offY = copy.offY;
        g_pics[ref].view = copy.view;
        g_pics[ref].edits = copy.edits;
        UpdateWindow(ref);
        int bad = 0;
        std::string first;
        for (int y = 0; y < rc.bottom; ++y)
            for (int x = 0; x < rc.right; ++x)
                if (tvkGetClientPixel(h, x, y) != tvkGetClientPixel(ref, x, y) && bad++ == 0)
                    first = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
        DestroyWindow(ref);
        if (bad == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << bad << " pixels differ, first at " << first;
    }
};

bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// --- update regions ----------------------------------------------------------------------

TEST_F(HostPaint, CreationPaintsOnceThenNothingIsPending) {
    HWND h = CreateWindowEx(kPaint, "", 0, 0, 1, 0, 0, 40, 30, 0, 0);
    BOOL erase = FALSE;
    auto u = pending(h, &erase);
    ASSERT_EQ(u.size(), 1u);
    EXPECT_TRUE(same(u[0], RECT{0, 0, 40, 30}));
    EXPECT_TRUE(erase);
    EXPECT_TRUE(UpdateWindow(h));
    EXPECT_EQ(g_pics[h].paints, 1);
    EXPECT_EQ(g_pics[h].erases, 1);
    EXPECT_TRUE(pending(h).empty());
    UpdateWindow(h);
    EXPECT_EQ(g_pics[h].paints, 1);
    EXPECT_TRUE(same_as_full_repaint(h));
}

TEST_F(HostPaint, InvalidateClipsToTheClientAndMergesContainedRectangles) {
    HWND h = make(100, 50);
    RECT a{10, 10, 20, 20}, inside{12, 12, 15, 15}, outside{200, 0, 300, 10}, partly{90, 40, 150, 80};
    EXPECT_TRUE(InvalidateRect(h, &a, FALSE));
    EXPECT_TRUE(InvalidateRect(h, &inside, FALSE));
    EXPECT_TRUE(InvalidateRect(h, &outside, FALSE));
    EXPECT_TRUE(InvalidateRect(h, &partly, FALSE));
    BOOL erase = TRUE;
    auto u = pending(h, &erase);
    ASSERT_EQ(u.size(), 2u);
    EXPECT_TRUE(same(u[0], a));
    EXPECT_TRUE(same(u[1], RECT{90, 40, 100, 50}));
    EXPECT_FALSE(erase);
    // The log keeps what the caller asked for.
    auto log = tvkTestLogOf(TvkEv::Invalidate, h);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_TRUE(same(log[2].rc, outside));
    EXPECT_FALSE(log[0].flag);

    UpdateWindow(h);
    ASSERT_EQ(g_pics[h].regions.size(), 2u);
    EXPECT_EQ(g_pics[h].regions[1].size(), 2u);  // HM_PAINT carried the region
    EXPECT_EQ(g_pics[h].erases, 1);              // only at creation

    InvalidateRect(h, nullptr, TRUE);
    u = pending(h, &erase);
    ASSERT_EQ(u.size(), 1u);
    EXPECT_TRUE(same(u[0], RECT{0, 0, 100, 50}));
    EXPECT_TRUE(erase);
    EXPECT_TRUE(same(tvkTestLog().back().rc, RECT{0, 0, 100, 50}));

    // Many scattered rectangles collapse into their bound rather than growing without end.
    for (int i = 0; i < 200; ++i) {
        RECT r{i % 100, i % 50, i % 100 + 1, i % 50 + 1};
        InvalidateRect(h, &r, FALSE);
    }
    EXPECT_LE(pending(h).size(), 33u);
}

TEST_F(HostPaint, BeginPaintErasesFirstAndClipsToTheUpdateRegion) {
    HWND h = make(60, 40);
    // Something other than the picture everywhere, to see what gets painted.
    HDC dc = GetClientDC(h);
    SetDCAttr(dc, HDCA_BRUSHCOLOR, 0x123456);
    FillBox(dc, 0, 0, 60, 40);
    ReleaseDC(dc);
    RECT a{5, 5, 10, 8}, b{30, 20, 35, 40};
    InvalidateRect(h, &a, TRUE);
    InvalidateRect(h, &b, FALSE);
    Picture& p = g_pics[h];
    int erasesBefore = p.erases;
    UpdateWindow(h);
    EXPECT_EQ(p.erases, erasesBefore + 1);
    EXPECT_NE(p.eraseDC, 0);  // the painting context
    EXPECT_EQ(tvk_get_dc(p.eraseDC), nullptr);  // released by EndPaint
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            bool in = (x >= 5 && x < 10 && y >= 5 && y < 8) || (x >= 30 && x < 35 && y >= 20);
            ASSERT_EQ(tvkGetClientPixel(h, x, y), in ? picture_pixel(p, x, y) : 0x123456u) << x << "," << y;
        }
}

TEST_F(HostPaint, InvalidationDuringPaintingStaysPending) {
    static HWND self;
    static int rounds;
    rounds = 0;
    WNDCLASS wc{};
    wc.spClassName = "tvktest-repaint";
    wc.WinProc = [](HWND h, int m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == HM_PAINT) {
            HDC hdc = BeginPaint(h);
            if (rounds++ == 0) InvalidateRect(h, nullptr, FALSE);
            EndPaint(h, hdc);
            return 0;
        }
        return __tvk_def_proc[2](h, m, w, l);
    };
    AddNewControlClass(&wc);
    self = CreateWindowEx("tvktest-repaint", "", 0, 0, 0, 0, 0, 20, 20, 0, 0);
    UpdateWindow(self);
    EXPECT_EQ(rounds, 1);
    EXPECT_EQ(pending(self).size(), 1u);
    UpdateWindow(self);
    EXPECT_EQ(rounds, 2);
    EXPECT_TRUE(pending(self).empty());
}

TEST_F(HostPaint, DefaultProcedureValidatesAndErasesWithTheWindowColour) {
    // A window whose procedure leaves everything to the default one.
    WNDCLASS wc{};
    wc.spClassName = "tvktest-plain";
    wc.iBkColor = 0x0000FF;
    wc.WinProc = __tvk_def_proc[2];
    AddNewControlClass(&wc);
    HWND h = CreateWindowEx("tvktest-plain", "", 0, 0, 0, 0, 0, 10, 10, 0, 0);
    EXPECT_EQ(GetWindowBkColor(h), 0x0000FFu);
    UpdateWindow(h);
    EXPECT_TRUE(pending(h).empty());
    EXPECT_EQ(tvkGetClientPixel(h, 9, 9), 0x0000FFu);
    EXPECT_EQ(SetWindowBkColor(h, 0xFF000000u | 0xABCDEF), 0x0000FFu);
    EXPECT_EQ(GetWindowBkColor(h), 0xABCDEFu);
    HDC dc = GetClientDC(h);
    RECT part{2, 2, 4, 4};
    SendMessage(h, HM_ERASEBKGND, (WPARAM)dc, (LPARAM)&part);
    ReleaseDC(dc);
    EXPECT_EQ(tvkGetClientPixel(h, 3, 3), 0xABCDEFu);
    EXPECT_EQ(tvkGetClientPixel(h, 5, 5), 0x0000FFu);
    SendMessage(h, HM_ERASEBKGND, 0, 0);  // no context: the whole client area
    EXPECT_EQ(tvkGetClientPixel(h, 5, 5), 0xABCDEFu);
}

// --- device contexts ---------------------------------------------------------------------

TEST_F(HostPaint, ContextAttributesAndStaleHandles) {
    HWND h = make(30, 30);
    HDC dc = GetClientDC(h);
    ASSERT_NE(dc, HDC_INVALID);
    EXPECT_EQ(GetCurFont(dc), GetWindowFont(h));
    struct {
        int attr;
        DWORD value;
    } cases[] = {{HDCA_BKCOLOR, 0x111111}, {HDCA_PENCOLOR, 0x222222}, {HDCA_BRUSHCOLOR, 0x333333},
                 {HDCA_TEXTCOLOR, 0x444444}, {HDCA_BKMODE, HBM_TRANSPARENT}};
    for (auto& c : cases) {
        DWORD before = GetDCAttr(dc, c.attr);
        EXPECT_EQ(SetDCAttr(dc, c.attr, c.value), before);
        EXPECT_EQ(GetDCAttr(dc, c.attr), c.value);
    }
    EXPECT_EQ(SetDCAttr(dc, 99, 1), 0u);
    EXPECT_EQ(GetDCAttr(dc, -1), 0u);

    SetPixel(dc, 3, 4, 0xFEDCBA);
    EXPECT_EQ(GetPixel(dc, 3, 4), 0xFEDCBAu);
    EXPECT_EQ(GetPixel(dc, -1, 4), 0u);
    EXPECT_EQ(GetPixel(dc, 30, 4), 0u);
    ReleaseDC(dc);
    // A released handle finds nothing.
    EXPECT_EQ(tvk_get_dc(dc), nullptr);
    SetPixel(dc, 5, 5, 0x0);
    EXPECT_EQ(GetDCAttr(dc, HDCA_PENCOLOR), 0u);
    FillBox(dc, 0, 0, 30, 30);
    EXPECT_NE(tvkGetClientPixel(h, 5, 5), 0u);
    ReleaseDC(dc);
    for (HDC bad : {HDC_INVALID, HDC_NONE, (HDC)0x7FFFFFFF}) {
        SetPixel(bad, 1, 1, 0);
        FillBox(bad, 0, 0, 5, 5);
        DrawHVDotLine(bad, 0, 0, 5, TRUE);
        ClipRectIntersect(bad, nullptr);
        SelectClipRect(bad, nullptr);
        ReleaseDC(bad);
        EndPaint(h, bad);
        EXPECT_EQ(GetPixel(bad, 1, 1), 0u);
    }

    // Contexts of a destroyed window die with it; the secondary one is
    // released only together with its own window.
    HDC second = GetSecondaryClientDC(h);
    ASSERT_NE(tvk_get_dc(second), nullptr);
    ReleaseDC(second);  // the wrong release call
    EXPECT_NE(tvk_get_dc(second), nullptr);
    ReleaseSecondaryDC(h + 1, second);
    EXPECT_NE(tvk_get_dc(second), nullptr);
    HDC kept = GetClientDC(h);
    DestroyWindow(h);
    EXPECT_EQ(tvk_get_dc(second), nullptr);
    EXPECT_EQ(tvk_get_dc(kept), nullptr);
    ReleaseSecondaryDC(h, second);
    ReleaseDC(kept);
}

TEST_F(HostPaint, FillClipAndDottedLines) {
    HWND h = make(40, 20);
    HDC dc = GetClientDC(h);
    SetDCAttr(dc, HDCA_BRUSHCOLOR, 0x0000AA);
    FillBox(dc, -10, -10, 1 << 30, 1 << 30);  // clipped to the client area, no overflow
    FillBox(dc, 0, 0, -5, 10);
    FillBox(dc, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX);
    EXPECT_EQ(GetPixel(dc, 39, 19), 0x0000AAu);

    RECT clip{10, 5, 20, 15};
    ClipRectIntersect(dc, &clip);
    SetDCAttr(dc, HDCA_BRUSHCOLOR, 0x00BB00);
    FillBox(dc, 0, 0, 40, 20);
    EXPECT_EQ(tvkGetClientPixel(h, 9, 5), 0x0000AAu);
    EXPECT_EQ(tvkGetClientPixel(h, 10, 5), 0x00BB00u);
    EXPECT_EQ(tvkGetClientPixel(h, 19, 14), 0x00BB00u);
    EXPECT_EQ(tvkGetClientPixel(h, 20, 14), 0x0000AAu);
    RECT tighter{0, 0, 12, 40};
    ClipRectIntersect(dc, &tighter);  // intersects with what is there
    SetDCAttr(dc, HDCA_BRUSHCOLOR, 0xCC0000);
    FillBox(dc, 0, 0, 40, 20);
    EXPECT_EQ(tvkGetClientPixel(h, 11, 6), 0xCC0000u);
    EXPECT_EQ(tvkGetClientPixel(h, 12, 6), 0x00BB00u);

    SelectClipRect(dc, nullptr);  // the whole client area again
    SetDCAttr(dc, HDCA_PENCOLOR, 0xFFFFFF);
    DrawHVDotLine(dc, 3, 2, 7, TRUE);
    DrawHVDotLine(dc, 30, -3, 9, FALSE);  // starts above the client area
    DrawHVDotLine(dc, 0, 0, -4, TRUE);
    DrawHVDotLine(dc, -1000000, 18, INT32_MAX, TRUE);
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(tvkGetClientPixel(h, x, 2) == 0xFFFFFFu, x >= 3 && x < 10 && (x - 3) % 2 == 0) << x;
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(tvkGetClientPixel(h, 30, y) == 0xFFFFFFu, y < 6 && (y + 3) % 2 == 0) << y;
    EXPECT_EQ(tvkGetClientPixel(h, 0, 18), 0xFFFFFFu);  // -1000000 + even
    EXPECT_NE(tvkGetClientPixel(h, 1, 18), 0xFFFFFFu);
    SelectClipRect(dc, &clip);
    SetDCAttr(dc, HDCA_BRUSHCOLOR, 0x000001);
    FillBox(dc, 0, 0, 40, 20);
    EXPECT_EQ(tvkGetClientPixel(h, 9, 5), 0x0000AAu);
    EXPECT_EQ(tvkGetClientPixel(h, 10, 5), 0x000001u);
    ReleaseDC(dc);
}

TEST_F(HostPaint, ChildrenDrawAtTheirOffsetClippedToParentAndOwnClient) {
    HWND t = make(100, 60);
    HWND a = make(50, 40, t, 10, 10);
    HWND b = make(40, 40, a, 30, 20, HWS_VSCROLL);  // sticks out of a
    HDC dc = GetClientDC(b);
    SetDCAttr(dc, HDCA_BRUSHCOLOR, 0x010203);
    FillBox(dc, -100, -100, 1000, 1000);
    ReleaseDC(dc);
    const TvkSurface* s = tvkGetSurface(t);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(tvkGetSurface(a), nullptr);
    int n = 0;
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x)
            if (s->pixels[(size_t)y * s->width + x] == 0x010203) {
                // b's client: (40..68, 30..70) minus its bar, within a's (10..60, 10..50)
                ASSERT_TRUE(x >= 40 && x < 60 && y >= 30 && y < 50) << x << "," << y;
                ++n;
            }
    EXPECT_EQ(n, 20 * 20);
    EXPECT_EQ(tvkGetClientPixel(b, 0, 0), 0x010203u);
    // Painting a child goes through the same region and clipping.
    InvalidateRect(t, nullptr, TRUE);
    InvalidateRect(b, nullptr, TRUE);
    UpdateWindow(t);
    EXPECT_TRUE(pending(b).empty());
    EXPECT_EQ(tvkGetClientPixel(b, 1, 1), picture_pixel(g_pics[b], 1, 1));
}

TEST_F(HostPaint, ParentsDoNotDrawOverChildrenAndMovedChildrenRepaint) {
    HWND t = make(100, 60);
    HWND c = make(30, 20, t, 10, 10);
    gal_pixel childPixel = tvkGetClientPixel(c, 5, 5);
    HDC dc = GetClientDC(t);
    SetDCAttr(dc, HDCA_BRUSHCOLOR, 0x445566);
    FillBox(dc, 0, 0, 100, 60);
    ReleaseDC(dc);
    EXPECT_EQ(tvkGetClientPixel(c, 5, 5), childPixel);
    EXPECT_EQ(tvkGetClientPixel(t, 5, 5), 0x445566u);
    EXPECT_EQ(tvkGetClientPixel(t, 45, 5), 0x445566u);
    InvalidateRect(t, nullptr, TRUE);
    UpdateWindow(t);
    EXPECT_EQ(tvkGetClientPixel(c, 5, 5), childPixel);
    EXPECT_TRUE(pending(c).empty());

    // Moved: the child shows its picture at the new place, the parent's
    // picture fills the old one.
    MoveWindow(c, 50, 30, 30, 20);
    UpdateWindow(t);
    EXPECT_EQ(tvkGetClientPixel(c, 5, 5), childPixel);
    EXPECT_EQ(tvkGetClientPixel(t, 15, 15), picture_pixel(g_pics[t], 15, 15));
    EXPECT_EQ(tvkGetClientPixel(t, 55, 35), childPixel);
}

TEST_F(HostPaint, ThemeColours) {
    EXPECT_EQ(GetWindowElementPixelEx(0, HDC_NONE, HWE_TEXT_NORMAL), 0x000000u);
    EXPECT_EQ(GetWindowElementPixelEx(0, HDC_NONE, HWE_TEXT_SELECTED), 0xFFFFFFu);
    EXPECT_EQ(GetWindowElementPixelEx(0, HDC_NONE, HWE_BACK_WINDOW), 0xFFFFFFu);
    gal_pixel sel = GetWindowElementPixelEx(0, HDC_NONE, HWE_BACK_SELECTED);
    EXPECT_GT(sel & 0xFF, (sel >> 16) & 0xFF);  // blue
    gal_pixel nofocus = GetWindowElementPixelEx(0, 0, HWE_BACK_SELECTED_NOFOCUS);
    EXPECT_EQ(nofocus & 0xFF, (nofocus >> 16) & 0xFF);  // grey
    EXPECT_GT(nofocus & 0xFF, 0x80u);
    gal_pixel disabled = GetWindowElementPixelEx(0, 0, HWE_TEXT_DISABLED);
    EXPECT_NE(disabled, 0u);
    EXPECT_NE(disabled, 0xFFFFFFu);
    EXPECT_EQ(GetWindowElementPixelEx(0, 0, 12345), GetWindowElementPixelEx(0xBAD, 77, -1));
}

// --- pixel scrolling -----------------------------------------------------------------------

TEST_F(HostPaint, ScrollWindowMovesPixelsAndInvalidatesTheUncoveredBand) {
    HWND h = make(80, 60);
    Picture& p = g_pics[h];
    int paints = p.paints;
    p.offY += 10;  // the view moves down the content: pixels move up
    EXPECT_TRUE(ScrollWindow(h, 0, -10, nullptr, nullptr));
    BOOL erase = FALSE;
    auto u = pending(h, &erase);
    ASSERT_EQ(u.size(), 1u);
    EXPECT_TRUE(same(u[0], RECT{0, 50, 80, 60}));
    EXPECT_TRUE(erase);
    // Before the repaint, all but the band already shows the new view.
    for (int y = 0; y < 50; y += 7)
        for (int x = 0; x < 80; x += 5) ASSERT_EQ(tvkGetClientPixel(h, x, y), picture_pixel(p, x, y));
    UpdateWindow(h);
    EXPECT_EQ(p.paints, paints + 1);
    EXPECT_TRUE(same_as_full_repaint(h));
    auto log = tvkTestLogOf(TvkEv::ScrollWindow, h);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].a, 0);
    EXPECT_EQ(log[0].b, -10);
    EXPECT_TRUE(same(log[0].rc, RECT{0, 0, 80, 60}));
}

TEST_F(HostPaint, ScrollWindowTableOfMoves) {
    struct Case {
        int dx, dy;
        RECT view;
        bool withRect;
    } cases[] = {
        {0, 7, {}, false},           {5, 0, {}, false},          {-3, -4, {}, false},
        {13, -9, {}, false},         {0, 60, {}, false},         {-1000, 0, {}, false},
        {INT32_MAX, INT32_MIN, {}, false},
        {0, -6, {10, 5, 70, 50}, true}, {4, 3, {10, 5, 70, 50}, true}, {-8, 0, {0, 20, 80, 60}, true},
        {2, 2, {60, 40, 200, 200}, true},  // partly outside the client area
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        HWND h = CreateWindowEx(kPaint, "", 0, 0, 1, 0, 0, 80, 60, 0, 0);
        Picture& p = g_pics[h];
        if (c.withRect) p.view = c.view;
        UpdateWindow(h);
        long long ndx = std::clamp<long long>(c.dx, -1000, 1000), ndy = std::clamp<long long>(c.dy, -1000, 1000);
        p.offX -= (int)ndx;
        p.offY -= (int)ndy;
        ScrollWindow(h, c.dx, c.dy, c.withRect ? &c.view : nullptr, nullptr);
        UpdateWindow(h);
        EXPECT_TRUE(same_as_full_repaint(h));
        DestroyWindow(h);
    }
}

TEST_F(HostPaint, PendingInvalidationMovesWithThePixels) {
    HWND h = make(80, 60);
    Picture& p = g_pics[h];
    // The content of one cell changes; before it is painted the view scrolls.
    p.edits[{2, 2}] = 1;  // content (16..24, 16..24), shown at the same client place
    RECT cell{16, 16, 24, 24};
    InvalidateRect(h, &cell, FALSE);
    p.offX += 4;
    p.offY += 6;
    ScrollWindow(h, -4, -6, nullptr, nullptr);
    auto u = pending(h);
    bool moved = false;
    for (const RECT& r : u) moved |= same(r, RECT{12, 10, 20, 18});
    EXPECT_TRUE(moved);
    UpdateWindow(h);
    EXPECT_TRUE(same_as_full_repaint(h));

    // A pending rectangle that straddles the scrolled area is not lost either.
    p.view = RECT{0, 0, 80, 30};
    InvalidateRect(h, nullptr, TRUE);
    UpdateWindow(h);
    p.edits[{5, 5}] = 2;  // content (40..48, 40..48): client (36..44, 34..42)... below the view
    p.edits[{3, 2}] = 3;  // content (24..32, 16..24): client (20..28, 10..18)
    RECT straddle{20, 10, 28, 40};
    InvalidateRect(h, &straddle, FALSE);
    p.offY -= 5;
    ScrollWindow(h, 0, 5, &p.view, nullptr);
    UpdateWindow(h);
    EXPECT_TRUE(same_as_full_repaint(h));
}

TEST_F(HostPaint, RandomScrollsEditsAndPaintsMatchAFullRepaint) {
    const unsigned seed = 20261218;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    HWND t = make(120, 90);
    HWND h = make(100, 70, t, 7, 9);  // a child: offsets and clipping take part
    Picture& p = g_pics[h];
    p.view = RECT{6, 4, 94, 64};
    InvalidateRect(h, nullptr, TRUE);
    UpdateWindow(h);
    for (int step = 0; step < 300; ++step) {
        int op = pick(0, 9);
        if (op < 4) {  // scroll the view
            int dx = pick(0, 5) == 0 ? pick(-200, 200) : pick(-12, 12);
            int dy = pick(0, 5) == 0 ? pick(-200, 200) : pick(-12, 12);
            p.offX += dx;
            p.offY += dy;
            ScrollWindow(h, -dx, -dy, &p.view, nullptr);
        } else if (op < 7) {  // change a content cell under the view and invalidate it
            int cx = (p.offX + pick(p.view.left, p.view.right - 1)) >> 3;
            int cy = (p.offY + pick(p.view.top, p.view.bottom - 1)) >> 3;
            ++p.edits[{cx, cy}];
            RECT r{cx * 8 - p.offX, cy * 8 - p.offY, cx * 8 + 8 - p.offX, cy * 8 + 8 - p.offY};
            InvalidateRect(h, &r, pick(0, 1));
        } else if (op < 9) {
            UpdateWindow(h);
        } else {
            RECT r{pick(-10, 100), pick(-10, 70), pick(-10, 110), pick(-10, 80)};
            InvalidateRect(h, &r, FALSE);
        }
        std::string why;
        ASSERT_TRUE(tvkCheckHost(&why)) << why << " at step " << step;
        if (step % 50 == 49) {
            UpdateWindow(h);
            ASSERT_TRUE(same_as_full_repaint(h)) << "step " << step;
        }
    }
    UpdateWindow(h);
    EXPECT_TRUE(same_as_full_repaint(h));
}

TEST_F(HostPaint, ScrollBarsAreNotClientPixels) {
    HWND h = make(50, 40);
    ShowScrollBar(h, HSB_VERT, TRUE);
    SCROLLINFO si{SIF_ALL, 0, 99, 20, 40};
    SetScrollInfo(h, HSB_VERT, &si, TRUE);
    const TvkSurface* s = tvkGetSurface(h);
    gal_pixel bar = s->pixels[(size_t)5 * s->width + 45];
    HDC dc = GetClientDC(h);
    SetDCAttr(dc, HDCA_BRUSHCOLOR, 0x0A0B0C);
    FillBox(dc, 0, 0, 50, 40);
    ReleaseDC(dc);
    EXPECT_EQ(s->pixels[(size_t)5 * s->width + 37], 0x0A0B0Cu);
    EXPECT_EQ(s->pixels[(size_t)5 * s->width + 45], bar);  // the bar's strip is untouched
    InvalidateRect(h, nullptr, TRUE);
    UpdateWindow(h);
    // Hiding the bar gives its strip back, to be painted.
    ShowScrollBar(h, HSB_VERT, FALSE);
    auto u = pending(h);
    ASSERT_FALSE(u.empty());
    EXPECT_EQ(u.back().right, 50);
    UpdateWindow(h);
    EXPECT_TRUE(same_as_full_repaint(h));
}

// A window with HWS_BORDER: a frame of the theme's colour on the edge of its
// window rectangle, around the client area and the bars, which nothing the
// window or its parent paints can reach; the client area and its coordinates
// begin inside it. Taking the style bit away gives the frame's pixels back to
// the client area; setting it takes them again.
TEST_F(HostPaint, BorderFramesTheWindowOutsideItsClientArea) {
    HWND t = make(60, 50, 0, 0, 0, HWS_BORDER);
    HWND c = make(30, 20, t, 10, 8, HWS_BORDER | HWS_VSCROLL);
    const TvkSurface& s = *tvkGetSurface(t);
    const gal_pixel frame = GetWindowElementPixelEx(c, HDC_INVALID, HWE_BORDER);
    auto px = [&](int x, int y) { return s.pixels[(size_t)y * (size_t)s.width + (size_t)x]; };
    // The frame's pixels of a window box (surface coordinates), or "" when all are the frame's colour.
    auto framed = [&](RECT box) -> std::string {
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x) {
                bool edge = x == box.left || x == box.right - 1 || y == box.top || y == box.bottom - 1;
                if (edge && px(x, y) != frame) return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
                if (!edge && (x == box.left + 1 || y == box.top + 1) && px(x, y) == frame)
                    return "frame inside at (" + std::to_string(x) + "," + std::to_string(y) + ")";
            }
        return "";
    };
    RECT rc;
    ASSERT_TRUE(GetClientRect(c, &rc));
    EXPECT_TRUE(same(rc, RECT{0, 0, 30 - 2 - TVK_SCROLLBAR_SIZE, 20 - 2}));
    ASSERT_TRUE(GetClientRect(t, &rc));
    EXPECT_TRUE(same(rc, RECT{0, 0, 58, 48}));
    EXPECT_EQ(framed(RECT{0, 0, 60, 50}), "");
    EXPECT_EQ(framed(RECT{11, 9, 41, 29}), "");  // the child inside its parent's border
    int x = 0, y = 0;
    ClientToScreen(c, &x, &y);
    EXPECT_EQ(x, 1 + 10 + 1);
    EXPECT_EQ(y, 1 + 8 + 1);
    EXPECT_EQ(tvkGetClientPixel(c, 0, 0), px(12, 10));
    EXPECT_EQ(tvkWindowFromPoint(t, 11, 9), c);  // the frame belongs to its window
    EXPECT_EQ(tvkWindowFromPoint(t, 10, 9), t);
    RECT bar;
    ASSERT_TRUE(tvkScrollBarGeometry(c, HSB_VERT, &bar, nullptr));
    EXPECT_TRUE(same(bar, RECT{12 + 16, 10, 12 + 16 + TVK_SCROLLBAR_SIZE, 28}));

    // Painting every client pixel of both windows leaves the frames alone.
    for (HWND h : {c, t}) {
        HDC dc = GetClientDC(h);
        SetDCAttr(dc, HDCA_BRUSHCOLOR, frame ^ 0x5A5A5A);
        FillBox(dc, -10, -10, 100, 100);
        ReleaseDC(dc);
    }
    InvalidateRect(t, nullptr, TRUE);
    UpdateWindow(t);
    EXPECT_EQ(framed(RECT{0, 0, 60, 50}), "");
    EXPECT_EQ(framed(RECT{11, 9, 41, 29}), "");

    // The style bit, later: the client area grows into the frame and shrinks again.
    ExcludeWindowStyle(c, HWS_BORDER);
    ASSERT_TRUE(GetClientRect(c, &rc));
    EXPECT_TRUE(same(rc, RECT{0, 0, 30 - TVK_SCROLLBAR_SIZE, 20}));
    EXPECT_TRUE(same(pending(c).back(), rc));
    UpdateWindow(t);
    EXPECT_NE(px(11, 9), frame);
    EXPECT_TRUE(same_as_full_repaint(c));
    ASSERT_TRUE(tvkScrollBarGeometry(c, HSB_VERT, &bar, nullptr));
    EXPECT_EQ(bar.right, 41);
    IncludeWindowStyle(c, HWS_BORDER);
    ASSERT_TRUE(GetClientRect(c, &rc));
    EXPECT_EQ(rc.right, 30 - 2 - TVK_SCROLLBAR_SIZE);
    UpdateWindow(t);
    EXPECT_EQ(framed(RECT{11, 9, 41, 29}), "");
    EXPECT_TRUE(same_as_full_repaint(c));

    // Moved, the frame goes along and its old place is the parent's again.
    MoveWindow(c, 20, 16, 30, 20);
    UpdateWindow(t);
    EXPECT_EQ(framed(RECT{21, 17, 51, 37}), "");
    EXPECT_EQ(px(11, 9), picture_pixel(g_pics[t], 10, 8));
}

// --- PNG export and the caret overlay -----------------------------------------------------

static bool read_png(const std::string& path, int* w, int* h, std::vector<unsigned char>* rgb) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGB;
    rgb->resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgb->data(), 0, nullptr)) return false;
    *w = (int)img.width;
    *h = (int)img.height;
    return true;
}

TEST_F(HostPaint, PngExportIsReadableAndTheCaretIsOnlyOnTheCopy) {
    HWND t = make(64, 48);
    HWND c = child_with_caret(t, 30, 20, 10, 12);
    ASSERT_NE(c, 0u);
    RECT caret;
    ASSERT_TRUE(tvkGetCaretOverlay(t, &caret));
    EXPECT_TRUE(same(caret, RECT{14, 17, 16, 27}));
    EXPECT_FALSE(tvkGetCaretOverlay(c, &caret));  // not a top-level window

    const char* dir = getenv("TE_BINARY_DIR");
    std::string base = std::string(dir ? dir : ".") + "/test_tolvik_paint_";
    std::string plain = base + "plain.png", withCaret = base + "caret.png";
    const TvkSurface before = *tvkGetSurface(t);
    ASSERT_TRUE(tvkSaveWindowPNG(t, plain.c_str(), FALSE));
    ASSERT_TRUE(tvkSaveWindowPNG(t, withCaret.c_str(), TRUE));
    EXPECT_EQ(tvkGetSurface(t)->pixels, before.pixels);  // the surface never holds the caret

    int w = 0, h = 0;
    std::vector<unsigned char> rgb, rgb2;
    ASSERT_TRUE(read_png(plain, &w, &h, &rgb));
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 48);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            gal_pixel p = before.pixels[(size_t)y * w + x];
            const unsigned char* q = &rgb[((size_t)y * w + x) * 3];
            ASSERT_EQ((gal_pixel)(q[0] << 16 | q[1] << 8 | q[2]), p) << x << "," << y;
        }
    ASSERT_TRUE(read_png(withCaret, &w, &h, &rgb2));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool inCaret = x >= 14 && x < 16 && y >= 17 && y < 27;
            size_t i = ((size_t)y * w + x) * 3;
            ASSERT_EQ(rgb2[i], inCaret ? (unsigned char)(255 - rgb[i]) : rgb[i]) << x << "," << y;
        }

    HideCaretEx(c, TRUE);
    EXPECT_FALSE(tvkGetCaretOverlay(t, &caret));
    EXPECT_FALSE(tvkSaveWindowPNG(c, plain.c_str(), FALSE));
    EXPECT_FALSE(tvkSaveWindowPNG(t, nullptr, FALSE));
    EXPECT_FALSE(tvkSaveWindowPNG(t, "/nonexistent-dir/x.png", FALSE));
    remove(plain.c_str());
    remove(withCaret.c_str());
}

// What a real-window backend presents: the surface, the caret inverted on
// it, and the alert flash only from the alert until its end. A pane (a child
// window of its own colour) is looked at inside, under the caret and at the
// window's edge, on a clock that also wraps during the flash.
TEST_F(HostPaint, ComposedFrameShowsTheFlashOnlyUntilItEnds) {
    HWND t = make(64, 48);
    ASSERT_NE(child_with_caret(t, 40, 30, 10, 8), 0u);  // the pane
    RECT caret;
    ASSERT_TRUE(tvkGetCaretOverlay(t, &caret));
    const TvkSurface& s = *tvkGetSurface(t);
    auto px = [](const TvkSurface& f, int x, int y) { return f.pixels[(size_t)y * (size_t)f.width + (size_t)x]; };
    const int paneX = 30, paneY = 30, caretX = caret.left, caretY = caret.top;
    const gal_pixel paneAtRest = px(s, paneX, paneY), edgeAtRest = px(s, 0, 0);
    ASSERT_NE(paneAtRest, edgeAtRest);  // the pane is a picture of its own

    struct Case {
        const char* name;
        uint32_t now, until;
        bool flash;
    } cases[] = {
        {"at rest: no flash due", 5000, 5000, false},
        {"at rest: long after an alert", 900000, 5000 + kTvkFlashMs, false},
        {"the alert's moment", 5000, 5000 + kTvkFlashMs, true},
        {"late in the flash", 5000 + kTvkFlashMs - 1, 5000 + kTvkFlashMs, true},
        {"its end", 5000 + kTvkFlashMs, 5000 + kTvkFlashMs, false},
        {"after it", 5001 + kTvkFlashMs, 5000 + kTvkFlashMs, false},
        {"flash while the clock wraps", 0xFFFFFFF0u, 0xFFFFFFF0u + kTvkFlashMs, true},
        {"after the wrap", 0xFFFFFFF0u + kTvkFlashMs, 0xFFFFFFF0u + kTvkFlashMs, false},
    };
    TvkSurface frame;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tvkFlashShowing(c.now, c.until), c.flash ? TRUE : FALSE);
        tvkComposeFrame(s, &caret, c.now, c.until, &frame);
        ASSERT_EQ(frame.width, s.width);
        ASSERT_EQ(frame.height, s.height);
        gal_pixel pane = px(frame, paneX, paneY), under = px(frame, caretX, caretY), edge = px(frame, 0, 0);
        if (!c.flash) {
            EXPECT_EQ(pane, paneAtRest);
            EXPECT_EQ(under, px(s, caretX, caretY) ^ 0xFFFFFF);
            EXPECT_EQ(edge, edgeAtRest);
            continue;
        }
        // Tinted warm: more red, less blue than the pane's own colour, and
        // the frame at the edge hides what is under it.
        EXPECT_NE(pane, paneAtRest);
        EXPECT_GE(pane >> 16, paneAtRest >> 16);
        EXPECT_LT(pane & 0xFF, paneAtRest & 0xFF);
        EXPECT_EQ(edge, px(frame, s.width - 1, s.height - 1));
        EXPECT_EQ(edge, px(frame, kTvkFlashFrame - 1, s.height / 2));
        EXPECT_NE(px(frame, kTvkFlashFrame, s.height / 2), edge);
    }
    EXPECT_EQ(tvkGetSurface(t)->pixels, s.pixels);  // composing never touches the surface

    // Without a caret (or in the blink's dark phase) its pixels are the surface's;
    // a caret reaching past the surface is clipped, an empty surface stays empty.
    tvkComposeFrame(s, nullptr, 0, 0, &frame);
    EXPECT_EQ(frame.pixels, s.pixels);
    RECT wide{-5, -5, 1000, 2};
    tvkComposeFrame(s, &wide, 0, 0, &frame);
    EXPECT_EQ(px(frame, 63, 1), px(s, 63, 1) ^ 0xFFFFFF);
    EXPECT_EQ(px(frame, 63, 2), px(s, 63, 2));
    TvkSurface none;
    tvkComposeFrame(none, &wide, 5000, 5000 + kTvkFlashMs, &frame);
    EXPECT_EQ(frame.width, 0);
    EXPECT_TRUE(frame.pixels.empty());
}

TEST_F(HostPaint, SurfaceVersionCountsChanges) {
    HWND h = make(10, 10);
    unsigned long v = tvkSurfaceVersion(h);
    HDC dc = GetClientDC(h);
    SetPixel(dc, 1, 1, 0);
    ReleaseDC(dc);
    EXPECT_GT(tvkSurfaceVersion(h), v);
    v = tvkSurfaceVersion(h);
    ScrollWindow(h, 0, 1, nullptr, nullptr);
    EXPECT_GT(tvkSurfaceVersion(h), v);
    EXPECT_EQ(tvkTopLevelWindows(), std::vector<HWND>{h});

    // The presenting hook sees only what changed.
    static std::vector<std::pair<HWND, bool>> shown;
    shown.clear();
    tvkSetPresentHook([](HWND top, const TvkSurface* s, const RECT* caret, void*) {
        EXPECT_EQ(s, tvkGetSurface(top));
        shown.push_back({top, caret != nullptr});
    }, nullptr);
    EXPECT_EQ(tvkPresent(FALSE), 1);
    EXPECT_EQ(tvkPresent(FALSE), 0);
    CreateCaret(h, nullptr, 1, 5);
    ShowCaretEx(h, TRUE);
    ActiveCaret(h);
    EXPECT_EQ(tvkPresent(FALSE), 1);
    EXPECT_EQ(tvkPresent(TRUE), 1);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_FALSE(shown[0].second);
    EXPECT_TRUE(shown[1].second);
    tvkSetPresentHook(nullptr, nullptr);
    EXPECT_EQ(tvkPresent(TRUE), 0);
}

}  // namespace
