/*
 * Copies window surfaces, compares the copies and saves the ones that differ as images.
 * te_pixel_identity controls the order of painting and copying, then gives both copies to
 * te_same_snapshots. That function gets its verdict from te_diff_box and writes files only when
 * the box is not empty. A snapshot owns its pixels, so the second paint cannot change the first
 * copy.
 */
#include "support/pixel_identity.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

// --- snapshots -------------------------------------------------------------------------

TeSnapshot te_snapshot(HWND top) {
    TeSnapshot shot;
    // Without a surface the snapshot stays 0 by 0; te_write_png refuses that size, and te_diff_box
    // finds two such snapshots equal.
    if (const TvkSurface* s = tvkGetSurface(top)) {
        shot.width = s->width;
        shot.height = s->height;
        shot.pixels.assign(s->pixels.begin(), s->pixels.end());
    }
    return shot;
}

bool te_write_png(const TeSnapshot& shot, const std::string& path) {
    if (shot.width <= 0 || shot.height <= 0) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    // Built before setjmp, so that an error jump out of libpng does not skip its construction.
    std::vector<png_byte> row((size_t)shot.width * 3);
    // libpng reports an error by jumping back here with a non-zero value, which leads to the else
    // branch and a false result.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, (png_uint_32)shot.width, (png_uint_32)shot.height, 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                gal_pixel p = shot.pixels[(size_t)y * shot.width + x];
                // The casts keep the low eight bits: 0x00123456 is stored as 0x12, 0x34, 0x56.
                row[(size_t)x * 3] = (png_byte)(p >> 16);
                row[(size_t)x * 3 + 1] = (png_byte)(p >> 8);
                row[(size_t)x * 3 + 2] = (png_byte)p;
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    // Reached on success and failure alike; a structure that was not created is passed as null.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    std::fclose(f);
    return ok;
}

RECT te_diff_box(const TeSnapshot& a, const TeSnapshot& b) {
    if (a.width != b.width || a.height != b.height)
        return RECT{0, 0, std::max(a.width, b.width), std::max(a.height, b.height)};
    // Starts inside out, so the first differing pixel sets all four sides. Right and bottom are
    // exclusive: a single difference at (3, 5) gives (3, 5)-(4, 6).
    RECT box{a.width, a.height, 0, 0};
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            size_t i = (size_t)y * a.width + x;
            if (a.pixels[i] == b.pixels[i]) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    if (box.left >= box.right) box = RECT{0, 0, 0, 0};
    return box;
}

std::string te_artifact_dir() {
    const char* bin = std::getenv("TE_BINARY_DIR");
    std::filesystem::path dir =
        bin && *bin ? std::filesystem::path(bin) / "pixel-identity" : std::filesystem::temp_directory_path();
    // With an error code the call does not throw for a directory it cannot make; the failure shows
    // later, when te_write_png cannot open its file.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir.string();
}

static std::string file_stem(const std::string& label) {
    std::string s;
    // Labels are free text, so other characters become underscores: "a b/c" gives "a_b_c". The
    // cast is needed because isalnum is undefined for negative char values.
    for (char c : label) s += (std::isalnum((unsigned char)c) || c == '-' || c == '_') ? c : '_';
    return s.empty() ? std::string("step") : s;
}

::testing::AssertionResult te_same_snapshots(const TeSnapshot& a, const TeSnapshot& b, const std::string& label,
                                             const char* name_a, const char* name_b, const char* what) {
    RECT box = te_diff_box(a, b);
    if (box.left >= box.right) return ::testing::AssertionSuccess();
    std::string base = te_artifact_dir() + "/" + file_stem(label);
    bool written = te_write_png(a, base + "-" + name_a + ".png") && te_write_png(b, base + "-" + name_b + ".png");
    return ::testing::AssertionFailure() << label << ": " << what << " in (" << box.left << ", " << box.top << ")-("
                                         << box.right << ", " << box.bottom << ") of the surface; "
                                         << (written ? "images: " + base + "-{" + name_a + "," + name_b + "}.png"
                                                     : std::string("images could not be written"));
}

::testing::AssertionResult te_pixel_identity(HWND top, HWND control, const std::string& label) {
    if (!IsWindow(top) || !IsWindow(control)) return ::testing::AssertionFailure() << label << ": no window";
    // Pending paints must land before the first copy, or it would differ from the repaint merely
    // by being out of date.
    UpdateWindow(top);
    TeSnapshot incremental = te_snapshot(top);
    InvalidateRect(control, nullptr, TRUE);
    UpdateWindow(top);
    TeSnapshot repainted = te_snapshot(top);
    return te_same_snapshots(incremental, repainted, label, "incremental", "repainted",
                             "the incremental repaint differs from a full repaint");
}
