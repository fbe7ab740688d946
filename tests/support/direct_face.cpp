/*
 * Matches a family name to a font file, opens that file with FreeType and measures its glyphs. The
 * constructor does the matching and sizing, and ok() must hold before any other query, since they
 * all go through face_. Each glyph query loads into the face's single glyph slot and so replaces
 * the previous glyph. ink_extremes builds on ink(), while utf8_of needs no face.
 */
#include "support/direct_face.h"

#include <fontconfig/fontconfig.h>

namespace {

// Shared by advance() and ink(), so widths and pixel rows come from the same hinting.
constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;

}  // namespace

DirectFace::DirectFace(const char* family, int size) {
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    FcChar8* file = nullptr;
    int index = 0;
    // The file string belongs to m, so the face is opened before m is destroyed below.
    if (m && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch && FT_Init_FreeType(&lib_) == 0) {
        FcPatternGetInteger(m, FC_INDEX, 0, &index);
        if (FT_New_Face(lib_, reinterpret_cast<const char*>(file), index, &face_) != 0) face_ = nullptr;
        if (face_) FT_Set_Pixel_Sizes(face_, 0, (FT_UInt)size);
    }
    if (m) FcPatternDestroy(m);
    FcPatternDestroy(pat);
}

DirectFace::~DirectFace() {
    // The face goes first: closing the library also frees its faces, and the reverse order would
    // free this one twice.
    if (face_) FT_Done_Face(face_);
    if (lib_) FT_Done_FreeType(lib_);
}

int DirectFace::advance(uint32_t cp) const {
    if (FT_Load_Char(face_, cp, kLoadFlags) != 0) return 0;
    // Advances are in 1/64 pixel, and adding 32 rounds to nearest: 480 (7.5 px) becomes 512 >> 6 =
    // 8.
    long a = (face_->glyph->advance.x + 32) >> 6;
    return a < 0 ? 0 : a > 4096 ? 4096 : (int)a;
}

std::vector<uint32_t> DirectFace::code_points() const {
    std::vector<uint32_t> cps;
    FT_UInt gi = 0;
    // The end of the map is signalled by glyph index 0, not by a code point.
    for (FT_ULong cp = FT_Get_First_Char(face_, &gi); gi != 0; cp = FT_Get_Next_Char(face_, cp, &gi))
        cps.push_back((uint32_t)cp);
    return cps;
}

bool DirectFace::ink(uint32_t cp, int* above, int* below) const {
    if (FT_Load_Char(face_, cp, kLoadFlags | FT_LOAD_RENDER) != 0) return false;
    const FT_GlyphSlot s = face_->glyph;
    // With bitmap_top 6 and 2 rows, below is 2 - 6 = -4: the ink ends above the baseline.
    if (s->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || s->bitmap.rows == 0 || s->bitmap.width == 0) return false;
    *above = s->bitmap_top;
    *below = (int)s->bitmap.rows - s->bitmap_top;
    return true;
}

int DirectFace::ascender() const { return (int)((face_->size->metrics.ascender + 63) >> 6); }
// FreeType's descender is negative below the baseline, so it is negated first: -250 gives 313 >> 6
// = 4.
int DirectFace::descender() const { return (int)((-face_->size->metrics.descender + 63) >> 6); }

InkExtremes ink_extremes(const DirectFace& face, const std::vector<uint32_t>& cps) {
    InkExtremes e;
    bool any = false;
    for (uint32_t cp : cps) {
        int above = 0, below = 0;
        if (!face.ink(cp, &above, &below)) continue;
        // The first glyph with ink is taken whatever its values, which may be negative; after that
        // the strict comparison keeps the earlier of equals.
        if (!any || above > e.above) e.above = above, e.highest = cp;
        if (!any || below > e.below) e.below = below, e.deepest = cp;
        any = true;
    }
    return e;
}

std::string utf8_of(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += (char)cp;
    } else if (cp < 0x800) {
        s += (char)(0xC0 | cp >> 6);
        s += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // For example 0x4E2D becomes E4 B8 AD.
        s += (char)(0xE0 | cp >> 12);
        s += (char)(0x80 | (cp >> 6 & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    } else {
        s += (char)(0xF0 | cp >> 18);
        s += (char)(0x80 | (cp >> 12 & 0x3F));
        s += (char)(0x80 | (cp >> 6 & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    }
    return s;
}
