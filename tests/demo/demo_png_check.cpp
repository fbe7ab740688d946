// Checks a screenshot of textedit-demo: its size, that it is not blank, that
// each control and the status line hold text-coloured pixels, and that the
// tour's selection shows. Usage: demo_png_check PNG WIDTH HEIGHT
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "demo.h"

namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    // Packs the pixel as 0xRRGGBB. There is no bounds check, so callers keep x in [0, w) and y in
    // [0, h); with w = 100, pixel (2, 1) starts at byte (100 + 2) * 3 = 306.
    unsigned px(int x, int y) const {
        const unsigned char* p = &rgb[((size_t)y * (size_t)w + (size_t)x) * 3];
        return (unsigned)p[0] << 16 | (unsigned)p[1] << 8 | p[2];
    }
};

bool load(const char* path, Image* img) {
    png_image pi{};
    pi.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&pi, path)) return false;
    // Set between the two read calls so that libpng converts any PNG to three bytes per pixel;
    // with the row stride of 0 below, rows are packed without padding, as px() assumes.
    pi.format = PNG_FORMAT_RGB;
    img->w = (int)pi.width;
    img->h = (int)pi.height;
    img->rgb.resize(PNG_IMAGE_SIZE(pi));
    bool ok = png_image_finish_read(&pi, nullptr, img->rgb.data(), 0, nullptr) != 0;
    png_image_free(&pi);
    return ok;
}

// All three channels must be below 110, so the selection colour 0x3366CC, whose blue is 204, does
// not count as text.
bool dark(unsigned c) { return ((c >> 16) & 0xFF) < 110 && ((c >> 8) & 0xFF) < 110 && (c & 0xFF) < 110; }
// The host's theme colour for a focused selection, 0x3366CC, give or take antialiasing.
bool selection(unsigned c) { return c == 0x3366CC; }

// Clips r to the image, which keeps px() in range; right and bottom are exclusive, and a rectangle
// wholly outside counts 0.
long count(const Image& img, RECT r, bool (*pred)(unsigned)) {
    long n = 0;
    for (int y = std::max(0, r.top); y < std::min(img.h, r.bottom); ++y)
        for (int x = std::max(0, r.left); x < std::min(img.w, r.right); ++x) n += pred(img.px(x, y));
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: demo_png_check PNG WIDTH HEIGHT\n");
        return 2;
    }
    Image img;
    if (!load(argv[1], &img)) {
        fprintf(stderr, "FAIL: %s is not a readable PNG\n", argv[1]);
        return 1;
    }
    int w = atoi(argv[2]), h = atoi(argv[3]);
    int failures = 0;
    auto check = [&](bool ok, const char* what, long value) {
        printf("%s: %s (%ld)\n", ok ? "ok" : "FAIL", what, value);
        failures += !ok;
    };
    // The printed value packs both sizes: 660 x 500 shows as 6600500.
    check(img.w == w && img.h == h, "size as expected", (long)img.w * 10000 + img.h);
    // The areas below are laid out from the expected size, so their counts would mean nothing on
    // another one.
    if (img.w != w || img.h != h) return 1;
    std::set<unsigned> colours;
    // Every third pixel both ways, about a ninth of the image, is enough to tell.
    for (int y = 0; y < img.h; y += 3)
        for (int x = 0; x < img.w; x += 3) colours.insert(img.px(x, y));
    check(colours.size() > 30, "not blank: distinct colours", (long)colours.size());
    DemoLayout d = demo_layout(w, h);
    struct Area {
        const char* name;
        RECT r;
        long least;
    } areas[] = {{"text in the notes", d.notes, 400},
                 {"text in the source listing", d.source, 1500},
                 {"text in the read-only pane", d.readonly, 400},
                 {"text in the status line", d.status, 150}};
    for (const Area& a : areas) check(count(img, a.r, dark) >= a.least, a.name, count(img, a.r, dark));
    check(count(img, d.notes, selection) >= 300, "the tour's selection in the notes", count(img, d.notes, selection));
    return failures ? 1 : 0;
}
