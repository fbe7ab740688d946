/*
 * Turns client coordinates into surface coordinates by adding the context's origin, and writes
 * 24-bit colours into the surface's row-by-row pixel array. Single pixels pass tvk_dc_visible
 * first, while the fill cuts its rectangle to the same limits once and then writes whole rows.
 */
#include <algorithm>
#include <climits>

#include "tvkinternal.h"

// Right and bottom are exclusive: left 0 and right 10 cover x from 0 to 9.
static bool inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

bool tvk_dc_visible(const TvkDC* dc, int x, int y) {
    if (!dc || !dc->surface) return false;
    // Summed in long long, because a large x plus the origin could overflow an int.
    long long wx = (long long)x + dc->org_x, wy = (long long)y + dc->org_y;
    if (wx < 0 || wy < 0 || wx >= dc->surface->width || wy >= dc->surface->height) return false;
    int sx = (int)wx, sy = (int)wy;
    if (!inside(dc->clip, sx, sy)) return false;
    if (dc->paint_rects.empty()) return true;
    return std::any_of(dc->paint_rects.begin(), dc->paint_rects.end(),
                       [&](const RECT& r) { return inside(r, sx, sy); });
}

void tvk_dc_set_pixel(TvkDC* dc, int x, int y, gal_pixel color) {
    // This test also rejects a null context and keeps the index below inside the pixel array.
    if (!tvk_dc_visible(dc, x, y)) return;
    dc->surface->pixels[(size_t)(y + dc->org_y) * (size_t)dc->surface->width + (size_t)(x + dc->org_x)] =
        color & 0xFFFFFF;
}

gal_pixel tvk_blend(gal_pixel over, gal_pixel under, int coverage) {
    auto mix = [&](int shift) {
        int a = (int)((over >> shift) & 0xFF), b = (int)((under >> shift) & 0xFF);
        // Adding 127 rounds to nearest: 200 over 100 at coverage 64 gives (12800 + 19100 + 127) /
        // 255 = 125.
        return (gal_pixel)((a * coverage + b * (255 - coverage) + 127) / 255) << shift;
    };
    return mix(16) | mix(8) | mix(0);
}

void tvk_dc_blend_pixel(TvkDC* dc, int x, int y, gal_pixel color, int coverage) {
    if (coverage <= 0 || !tvk_dc_visible(dc, x, y)) return;
    // Above 255 the weight of the pixel underneath would turn negative.
    if (coverage > 255) coverage = 255;
    gal_pixel& p =
        dc->surface->pixels[(size_t)(y + dc->org_y) * (size_t)dc->surface->width + (size_t)(x + dc->org_x)];
    p = tvk_blend(color, p, coverage);
}

// Fills whole rows of the part of `rc` that is on the surface, inside the
// clip and (while painting) inside each update rectangle; an overlap of two
// update rectangles is filled twice with the same colour.
void tvk_dc_fill_rect(TvkDC* dc, const RECT& rc, gal_pixel color) {
    if (!dc || !dc->surface) return;
    TvkSurface* s = dc->surface;
    // Surface coordinates, computed wide: an application may pass any rectangle.
    auto at = [](int v, int org, int lo, int hi) {
        long long w = (long long)v + org;
        return (int)std::clamp<long long>(w, lo, hi);
    };
    RECT r;
    // Left and top are only raised and right and bottom only lowered, so a rectangle wholly
    // outside ends up with left >= right or top >= bottom and is dropped below. With origin 5 and
    // clip.left 20, a left of 10 becomes 15, then 20.
    r.left = at(rc.left, dc->org_x, std::max(dc->clip.left, 0), INT_MAX);
    r.top = at(rc.top, dc->org_y, std::max(dc->clip.top, 0), INT_MAX);
    r.right = at(rc.right, dc->org_x, INT_MIN, std::min(dc->clip.right, s->width));
    r.bottom = at(rc.bottom, dc->org_y, INT_MIN, std::min(dc->clip.bottom, s->height));
    auto fill = [&](const RECT& a) {
        for (int y = a.top; y < a.bottom; ++y) {
            gal_pixel* row = &s->pixels[(size_t)y * (size_t)s->width];
            std::fill(row + a.left, row + a.right, color & 0xFFFFFF);
        }
    };
    if (r.left >= r.right || r.top >= r.bottom) return;
    if (dc->paint_rects.empty()) return fill(r);
    for (const RECT& p : dc->paint_rects) {
        RECT a{std::max(r.left, p.left), std::max(r.top, p.top), std::min(r.right, p.right), std::min(r.bottom, p.bottom)};
        if (a.left < a.right && a.top < a.bottom) fill(a);
    }
}
