// A FreeType face opened straight from the file fontconfig finds for a
// family, at a pixel size and in the host's load mode (light hinting,
// outlines only): what the host's FreeType fonts are checked against, glyph
// by glyph, without going through the host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

class DirectFace {
public:
    DirectFace(const char* family, int size);
    ~DirectFace();
    DirectFace(const DirectFace&) = delete;
    DirectFace& operator=(const DirectFace&) = delete;

    bool ok() const { return face_ != nullptr; }
    // The advance of cp in whole pixels, as the host rounds it.
    int advance(uint32_t cp) const;
    // Every code point the face's character map reaches, ascending.
    std::vector<uint32_t> code_points() const;
    // The pixel rows the rendered bitmap of cp covers above the baseline and
    // below it; false when it draws nothing (a space, an empty glyph).
    bool ink(uint32_t cp, int* above, int* below) const;
    // The face's own ascender and descender at this size, rounded outwards.
    int ascender() const;
    int descender() const;

private:
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

// Of the code points given, the one whose ink reaches highest above the
// baseline and the one whose ink reaches lowest below it (the first of each
// in the list), and how far.
struct InkExtremes {
    uint32_t highest = 0, deepest = 0;
    int above = 0, below = 0;
};
InkExtremes ink_extremes(const DirectFace& face, const std::vector<uint32_t>& cps);

// UTF-8 of a code point (no checks).
std::string utf8_of(uint32_t cp);
