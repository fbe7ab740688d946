// What the parts of the host stand-in share inside the library: surfaces and
// device contexts. Not for the control, which sees only tolvik.h.
#pragma once

#include <vector>

#include "tolvik.h"

// The 32-bit RGB surface of one top-level window, row after row.
struct TvkSurface {
    int width = 0;
    int height = 0;
    std::vector<gal_pixel> pixels;
};

// A device context. Drawing calls take client coordinates of `hwnd`; the
// context adds the client origin on the surface and clips.
struct TvkDC {
    HWND hwnd = 0;
    TvkSurface* surface = nullptr;  // the top-level window's surface
    int org_x = 0, org_y = 0;       // client origin of hwnd on the surface
    RECT clip{};                    // surface coordinates; nothing is drawn outside it
    // While painting: the update region's rectangles in surface coordinates
    // (a pixel must also lie in one of them). Empty: `clip` alone decides.
    std::vector<RECT> paint_rects;
    gal_pixel bk_color = 0xFFFFFF;
    gal_pixel pen_color = 0;
    gal_pixel brush_color = 0xFFFFFF;
    gal_pixel text_color = 0;
    int bk_mode = HBM_OPAQUE;
    PLOGFONT font = nullptr;  // the window font when the context is made
};

// The context behind a handle, or null for an invalid or released one.
TvkDC* tvk_get_dc(HDC hdc);

// Pixel primitives over a context, in client coordinates, clipped.
bool tvk_dc_visible(const TvkDC* dc, int x, int y);
void tvk_dc_set_pixel(TvkDC* dc, int x, int y, gal_pixel color);
// Blends `color` over the pixel with coverage 0 (nothing) .. 255 (opaque).
void tvk_dc_blend_pixel(TvkDC* dc, int x, int y, gal_pixel color, int coverage);
// `over` blended onto `under` with coverage 0..255, per channel, rounded.
gal_pixel tvk_blend(gal_pixel over, gal_pixel under, int coverage);
void tvk_dc_fill_rect(TvkDC* dc, const RECT& client_rc, gal_pixel color);
