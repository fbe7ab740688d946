// The text functions of device contexts: thin wrappers that take the DC's
// font, colours and background mode to the measuring and drawing core.
// A context without a font of its own uses the system font.
#include "tvkfont_internal.h"

static PLOGFONT dc_font(const TvkDC* dc) { return dc->font ? dc->font : GetSystemFont(); }

PLOGFONT GetCurFont(HDC hdc) noexcept {
    TvkDC* dc = tvk_get_dc(hdc);
    return dc ? dc_font(dc) : nullptr;
}

PLOGFONT SelectFont(HDC hdc, PLOGFONT font) noexcept {
    TvkDC* dc = tvk_get_dc(hdc);
    if (!dc || !font) return nullptr;
    PLOGFONT old = dc_font(dc);
    dc->font = font;
    return old;
}

int GetTabbedTextExtentPoint(HDC hdc, const char* text, int len, int max_extent, int* fit_chars,
                             int* pos_chars, int* dx_chars, SIZE* size) noexcept {
    TvkDC* dc = tvk_get_dc(hdc);
    if (fit_chars) *fit_chars = 0;
    if (size) *size = SIZE{0, 0};
    if (!dc) return 0;
    PLOGFONT font = dc_font(dc);
    TvkTextExtent ext = tvk_font_measure(font, text, len, max_extent, pos_chars, dx_chars);
    if (fit_chars) *fit_chars = ext.chars;
    if (size) *size = SIZE{ext.width, tvk_font_impl(font)->metrics.font_height};
    return ext.bytes;
}

int TabbedTextOutLen(HDC hdc, int x, int y, const char* text, int len) noexcept {
    TvkDC* dc = tvk_get_dc(hdc);
    return dc ? tvk_font_draw(dc_font(dc), dc, x, y, text, len) : 0;
}
