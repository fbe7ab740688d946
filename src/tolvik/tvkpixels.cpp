#include <algorithm>

#include "tvkinternal.h"

static bool inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

bool tvk_dc_visible(const TvkDC* dc, int x, int y) {
    if (!dc || !dc->surface) return false;
    int sx = x + dc->org_x, sy = y + dc->org_y;
    if (sx < 0 || sy < 0 || sx >= dc->surface->width || sy >= dc->surface->height) return false;
    if (!inside(dc->clip, sx, sy)) return false;
    if (dc->paint_rects.empty()) return true;
    return std::any_of(dc->paint_rects.begin(), dc->paint_rects.end(),
                       [&](const RECT& r) { return inside(r, sx, sy); });
}

void tvk_dc_set_pixel(TvkDC* dc, int x, int y, gal_pixel color) {
    if (!tvk_dc_visible(dc, x, y)) return;
    dc->surface->pixels[(size_t)(y + dc->org_y) * (size_t)dc->surface->width + (size_t)(x + dc->org_x)] =
        color & 0xFFFFFF;
}

void tvk_dc_blend_pixel(TvkDC* dc, int x, int y, gal_pixel color, int coverage) {
    if (coverage <= 0 || !tvk_dc_visible(dc, x, y)) return;
    if (coverage > 255) coverage = 255;
    gal_pixel& p =
        dc->surface->pixels[(size_t)(y + dc->org_y) * (size_t)dc->surface->width + (size_t)(x + dc->org_x)];
    auto mix = [&](int shift) {
        int a = (int)((color >> shift) & 0xFF), b = (int)((p >> shift) & 0xFF);
        return (gal_pixel)((a * coverage + b * (255 - coverage) + 127) / 255) << shift;
    };
    p = mix(16) | mix(8) | mix(0);
}

void tvk_dc_fill_rect(TvkDC* dc, const RECT& rc, gal_pixel color) {
    if (!dc || !dc->surface) return;
    int x0 = std::max(rc.left, dc->clip.left - dc->org_x), x1 = std::min(rc.right, dc->clip.right - dc->org_x);
    int y0 = std::max(rc.top, dc->clip.top - dc->org_y), y1 = std::min(rc.bottom, dc->clip.bottom - dc->org_y);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) tvk_dc_set_pixel(dc, x, y, color);
}
