// The headless backend: surfaces as they are, copies with the caret drawn
// on them, the frames a real-window backend shows (caret and alert flash
// composed over the surface, time passed in), and PNG files.
#include <png.h>

#include <algorithm>
#include <cstring>

#include <cstdio>
#include <map>

#include "tvkbackend.h"
#include "tvkwindow.h"

// Keeps the order tvk_all_windows gives; a window counts as top-level when GetParent returns 0 for
// it.
std::vector<HWND> tvkTopLevelWindows() {
    std::vector<HWND> v;
    for (HWND h : tvk_all_windows())
        if (GetParent(h) == 0) v.push_back(h);
    return v;
}

// --- frames: the surface as a backend shows it --------------------------------------

namespace {

constexpr gal_pixel kFlashTint = 0xFFAA00;   // blended over every pixel
constexpr int kFlashTintCoverage = 48;       // of 255
constexpr gal_pixel kFlashFrameColor = 0xE67800;

// Calls fn on the pixels of r after clipping it to the surface, so a rectangle partly or wholly
// outside is harmless. Right and bottom are exclusive; an empty rectangle touches nothing.
void for_each_in(TvkSurface* s, const RECT& r, void (*fn)(gal_pixel*)) {
    int l = std::max(r.left, 0), t = std::max(r.top, 0);
    int rt = std::min(r.right, s->width), b = std::min(r.bottom, s->height);
    for (int y = t; y < b; ++y)
        for (int x = l; x < rt; ++x) fn(&s->pixels[(size_t)y * (size_t)s->width + (size_t)x]);
}

// The frame is painted after the tint, so its pixels end up as plain kFlashFrameColor. The side
// strips start and stop kTvkFlashFrame rows short of the corners, which the top and bottom strips
// already cover.
void draw_flash(TvkSurface* s) {
    for_each_in(s, RECT{0, 0, s->width, s->height}, [](gal_pixel* p) { *p = tvk_blend(kFlashTint, *p, kFlashTintCoverage); });
    const int f = kTvkFlashFrame, w = s->width, h = s->height;
    for (const RECT& edge : {RECT{0, 0, w, f}, RECT{0, h - f, w, h}, RECT{0, f, f, h - f}, RECT{w - f, f, w, h - f}})
        for_each_in(s, edge, [](gal_pixel* p) { *p = kFlashFrameColor; });
}

}  // namespace

BOOL tvkFlashShowing(uint32_t now, uint32_t flashUntil) {
    // The distance to the end, read as signed: positive until the end is reached.
    return (int32_t)(flashUntil - now) > 0 ? TRUE : FALSE;
}

void tvkComposeFrame(const TvkSurface& surface, const RECT* caret, uint32_t now, uint32_t flashUntil,
                     TvkSurface* out) {
    if (!out) return;
    *out = surface;
    // Inverting the colour bits keeps the caret visible on black and white alike. It is done on
    // the copy and before the flash, so the tint also covers the caret.
    if (caret) for_each_in(out, *caret, [](gal_pixel* p) { *p ^= 0xFFFFFF; });
    if (tvkFlashShowing(now, flashUntil)) draw_flash(out);
}

BOOL tvkRenderWindow(HWND top, BOOL drawCaret, TvkSurface* out) {
    const TvkSurface* s = tvkGetSurface(top);
    if (!s || !out) return FALSE;
    RECT c;
    bool caret = drawCaret && tvkGetCaretOverlay(top, &c);
    tvkComposeFrame(*s, caret ? &c : nullptr, 0, 0, out);  // a screenshot never shows a flash
    return TRUE;
}

static bool write_png(FILE* f, const TvkSurface& s) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // Built before setjmp, so that a libpng error jumping back there still leaves the vector to be
    // destroyed by the normal return.
    std::vector<png_byte> row((size_t)s.width * 3 + 1);
    // libpng reports write errors by jumping back here, where setjmp then returns nonzero and the
    // structures are freed.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)s.width, (png_uint_32)s.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            gal_pixel p = s.pixels[(size_t)y * (size_t)s.width + (size_t)x];
            // Pixels hold red in bits 16 to 23, then green, then blue: 0xFFAA00 is written as 255,
            // 170, 0.
            row[(size_t)x * 3] = (png_byte)(p >> 16);
            row[(size_t)x * 3 + 1] = (png_byte)(p >> 8);
            row[(size_t)x * 3 + 2] = (png_byte)p;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

BOOL tvkSaveWindowPNG(HWND top, const char* path, BOOL drawCaret) {
    TvkSurface copy;
    // A PNG has at least one pixel each way.
    if (!path || !tvkRenderWindow(top, drawCaret, &copy) || copy.width <= 0 || copy.height <= 0) return FALSE;
    FILE* f = fopen(path, "wb");
    if (!f) return FALSE;
    bool ok = write_png(f, copy);
    // fclose comes first in the expression so that it runs even after a failed write; it can
    // itself fail when flushing buffered data.
    ok = fclose(f) == 0 && ok;
    if (!ok) remove(path);
    return ok ? TRUE : FALSE;
}

// --- presenting ---------------------------------------------------------------------

namespace {

// What the hook was last given for a window, compared by tvkPresent to skip unchanged ones.
struct Presented {
    unsigned long version = 0;
    bool caret = false;
    RECT caretRect{};
};

TvkPresentFn g_present = nullptr;
void* g_present_user = nullptr;
std::map<HWND, Presented> g_presented;

}  // namespace

void tvkSetPresentHook(TvkPresentFn fn, void* user) {
    g_present = fn;
    g_present_user = user;
    // Forgetting the old states makes the next tvkPresent hand every top-level window to the new
    // hook.
    g_presented.clear();
}

int tvkPresent(BOOL force) {
    std::vector<HWND> tops = tvkTopLevelWindows();
    // Drops windows that are no longer top-level, even when no hook is set.
    std::erase_if(g_presented, [&](const auto& kv) {
        return std::find(tops.begin(), tops.end(), kv.first) == tops.end();
    });
    if (!g_present) return 0;
    int n = 0;
    for (HWND top : tops) {
        Presented now;
        now.version = tvkSurfaceVersion(top);
        now.caret = tvkGetCaretOverlay(top, &now.caretRect) != FALSE;
        auto it = g_presented.find(top);
        // The caret's rectangle counts only while the caret shows. The alert flash is not compared
        // at all, so its progress alone presents nothing unless force is set.
        bool changed = it == g_presented.end() || it->second.version != now.version ||
                       it->second.caret != now.caret ||
                       (now.caret && memcmp(&it->second.caretRect, &now.caretRect, sizeof(RECT)) != 0);
        if (!force && !changed) continue;
        // Recorded before the call, so an unforced tvkPresent made from inside the hook does not
        // present the same state again.
        g_presented[top] = now;
        g_present(top, tvkGetSurface(top), now.caret ? &now.caretRect : nullptr, g_present_user);
        ++n;
    }
    return n;
}
