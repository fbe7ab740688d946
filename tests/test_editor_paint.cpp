// Rows of the host's FreeType fonts as the editor paints them. The glyphs
// whose ink reaches highest and lowest stand side by side in rows that are
// all selected: every row must show all of their ink, neither painted over
// by the highlight of the row below nor cut by the view's edge, and nothing
// may reach into the line space between the rows. What a row must show is
// the same text drawn alone by the host, in the selection's colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/direct_face.h"
#include "support/editor_fixture.h"
#include "support/recording_window.h"

namespace {

const char* kRefClass = "te-paint-reference";

class EditorPaint : public ::testing::Test {
protected:
    void SetUp() override {
        tvkResetHost();
        te_register_window_class(kRefClass, __tvk_def_proc[2], 0xFFFFFF);
    }
    void TearDown() override { tvkResetHost(); }
};

// The rows and the gaps between them, against the row drawn alone; "" when
// all agree, else where they first differ.
std::string compare_rows(const TeEdit& h, const std::string& row, int rows) {
    FONTMETRICS m{};
    GetFontMetrics(h.font, &m);
    const int fh = m.font_height, width = 200;
    const int pitch = (int)h.send(TEM_GETLINEHEIGHT, 0, 0);
    const gal_pixel back = GetWindowBkColor(h.edit);
    // Three rows tall, the text in the middle one.
    HWND ref = CreateWindowEx(kRefClass, "", HWS_VISIBLE, 0, 0, 0, 0, width, 3 * fh, 0, 0);
    HDC hdc = GetClientDC(ref);
    SelectFont(hdc, h.font);
    SetDCAttr(hdc, HDCA_BRUSHCOLOR, back);
    FillBox(hdc, 0, 0, width, 3 * fh);
    SetDCAttr(hdc, HDCA_BKMODE, HBM_OPAQUE);
    SetDCAttr(hdc, HDCA_BKCOLOR, GetWindowElementPixelEx(h.edit, hdc, HWE_BACK_SELECTED));
    SetDCAttr(hdc, HDCA_TEXTCOLOR, GetWindowElementPixelEx(h.edit, hdc, HWE_TEXT_SELECTED));
    TabbedTextOutLen(hdc, 0, fh, row.data(), (int)row.size());
    ReleaseDC(hdc);

    auto at = [](int x, int y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; };
    std::string fault;
    for (int y = 0; y < 3 * fh && fault.empty(); ++y)
        for (int x = 0; x < width && fault.empty(); ++x)
            if ((y < fh || y >= 2 * fh) && tvkGetClientPixel(ref, x, y) != back)
                fault = "drawn alone, the row has ink outside its box at " + at(x, y - fh);
    RECT view = h.view_rect();
    for (int k = 0; k < rows && fault.empty(); ++k)
        for (int y = 0; y < pitch && fault.empty(); ++y)
            for (int x = 0; x < width && fault.empty(); ++x) {
                gal_pixel want = y < fh ? tvkGetClientPixel(ref, x, fh + y) : back;
                if (tvkGetClientPixel(h.edit, view.left + x, view.top + k * pitch + y) != want)
                    fault = "row " + std::to_string(k) + " differs at " + at(x, y);
            }
    DestroyWindow(ref);
    return fault;
}

TEST_F(EditorPaint, TheHighestAndDeepestGlyphsKeepTheirInkInAdjacentSelectedRows) {
    std::vector<std::string> missing;
    for (const char* family : {"DejaVu Sans", "DejaVu Sans Mono", "WenQuanYi Micro Hei"}) {
        SCOPED_TRACE(family);
        TeEdit h(family, 0, 240, 120);
        DirectFace face(family, 16);  // the fixture's size
        if (!h.font || !face.ok()) {
            missing.push_back(family);
            continue;
        }
        InkExtremes e = ink_extremes(face, face.code_points());
        ASSERT_GT(e.above, 0);
        ASSERT_GT(e.below, 0);
        // The deepest first, so that its ink stands over the next row's highest.
        std::string row = utf8_of(e.deepest) + utf8_of(e.highest) + "_gq" + utf8_of(e.deepest);
        // Grey around the rows: selected text is white, and so is the window.
        SetWindowBkColor(h.edit, 0x808080);
        SetFocus(h.edit);
        h.set_text(row + "\n" + row + "\n" + row);
        h.send(TEM_SELECTALL);
        InvalidateRect(h.edit, nullptr, TRUE);
        h.paint();
        EXPECT_EQ(compare_rows(h, row, 3), "") << "U+" << std::hex << e.deepest << " and U+" << e.highest;
    }
    if (!missing.empty()) GTEST_SKIP() << "fontconfig has no " << missing.front();
}

}  // namespace
