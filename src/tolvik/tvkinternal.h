// What the parts of the host stand-in share inside the library: its memory
// and the guard of its entry points, surfaces and device contexts. Not for
// the control, which sees only tolvik.h.
#pragma once

#include <map>
#include <new>
#include <string>
#include <vector>

#include "tolvik/tolvik.h"

// --- memory and entry points ---------------------------------------------------
//
// The host's C entry points never throw. Its own containers and records take
// their memory from tvkMalloc, so the test countdown reaches them like the
// control's allocations, and out of memory they throw std::bad_alloc; an
// entry point whose body may allocate runs it through tvk_guard, which turns
// any exception into the entry point's failure result. Such a body does all
// that may fail before it changes anything, so a failed call leaves the host
// as it was.

template <class T>
struct TvkAllocator {
    using value_type = T;
    TvkAllocator() noexcept = default;
    template <class U>
    TvkAllocator(const TvkAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        void* p = n <= SIZE_MAX / sizeof(T) ? tvkMalloc(n * sizeof(T)) : nullptr;
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { tvkFree(p); }
    template <class U>
    bool operator==(const TvkAllocator<U>&) const noexcept {
        return true;
    }
};

template <class T>
using TvkVector = std::vector<T, TvkAllocator<T>>;
using TvkString = std::basic_string<char, std::char_traits<char>, TvkAllocator<char>>;
// Ordered by std::less<>, so that a lookup by a key of another type (a C
// string for a TvkString key) makes no key of its own.
template <class K, class V>
using TvkMap = std::map<K, V, std::less<>, TvkAllocator<std::pair<const K, V>>>;

// Base of host records made with new (and held by std::unique_ptr).
struct TvkHeapRecord {
    static void* operator new(size_t n) {
        if (void* p = tvkMalloc(n)) return p;
        throw std::bad_alloc();
    }
    static void operator delete(void* p) noexcept { tvkFree(p); }
};

// Runs `body`, answering `failed` if it throws.
template <class R, class F>
R tvk_guard(R failed, F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return failed;
    }
}

// Runs `body`, which answers nothing: false if it throws.
template <class F>
bool tvk_guard(F&& body) noexcept {
    return tvk_guard(false, [&] {
        body();
        return true;
    });
}

// The 32-bit RGB surface of one top-level window, row after row.
struct TvkSurface {
    int width = 0;
    int height = 0;
    TvkVector<gal_pixel> pixels;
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
    TvkVector<RECT> paint_rects;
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
