// Character sets: character boundaries and decoding to Unicode for glyph
// lookup. ISO-8859-1 and UTF-8 decode arithmetically; GBK pairs go through
// iconv once per lead byte into a static table (no heap of our own).
#include <iconv.h>

#include <cstring>

#include "tvkfont_internal.h"

const char* tvk_charset_name(TvkCharset cs) {
    switch (cs) {
    case TVK_CS_UTF8: return "UTF-8";
    case TVK_CS_GBK: return "GBK";
    default: return "ISO8859-1";
    }
}

static bool is_cont(unsigned b) { return (b & 0xC0) == 0x80; }

// Bounds of the second byte after a UTF-8 lead; the others are 0x80..0xBF.
static void utf8_second_range(unsigned lead, unsigned* lo, unsigned* hi) {
    *lo = 0x80;
    *hi = 0xBF;
    if (lead == 0xE0) *lo = 0xA0;       // below: overlong
    else if (lead == 0xED) *hi = 0x9F;  // above: surrogates
    else if (lead == 0xF0) *lo = 0x90;  // below: overlong
    else if (lead == 0xF4) *hi = 0x8F;  // above: beyond U+10FFFF
}

static int utf8_decode(const unsigned char* p, int n, uint32_t* cp) {
    unsigned b = p[0];
    if (b < 0x80) {
        if (cp) *cp = b;
        return 1;
    }
    int need;
    uint32_t v;
    if (b >= 0xC2 && b <= 0xDF) need = 2, v = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) need = 3, v = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4) need = 4, v = b & 0x07;
    else return -1;  // continuation byte, 0xC0/0xC1 (always overlong), 0xF5..0xFF
    unsigned lo, hi;
    utf8_second_range(b, &lo, &hi);
    // Every byte present must be right before a shortage can count as "incomplete".
    for (int i = 1; i < need; ++i) {
        if (i >= n) return 0;
        unsigned c = p[i];
        if (i == 1 ? (c < lo || c > hi) : !is_cont(c)) return -1;
        v = (v << 6) | (c & 0x3F);
    }
    if (cp) *cp = v;
    return need;
}

static bool gbk_lead(unsigned b) { return b >= 0x81 && b <= 0xFE; }
static bool gbk_trail(unsigned b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE); }

static int gbk_decode(const unsigned char* p, int n, uint32_t* cp) {
    unsigned b = p[0];
    if (b < 0x80) {
        if (cp) *cp = b;
        return 1;
    }
    if (!gbk_lead(b)) return -1;  // 0x80, 0xFF
    if (n < 2) return 0;
    if (!gbk_trail(p[1])) return -1;
    if (cp) *cp = tvk_gbk_to_unicode(b, p[1]);
    return 2;
}

int tvk_charset_decode(TvkCharset cs, const unsigned char* p, int n, uint32_t* cp) {
    if (!p || n <= 0) return 0;
    switch (cs) {
    case TVK_CS_UTF8: return utf8_decode(p, n, cp);
    case TVK_CS_GBK: return gbk_decode(p, n, cp);
    default:
        if (cp) *cp = p[0];
        return 1;
    }
}

// --- GBK to Unicode -------------------------------------------------------------

enum { GBK_LEADS = 0xFE - 0x81 + 1, GBK_TRAILS = (0x7E - 0x40 + 1) + (0xFE - 0x80 + 1) };

static uint16_t g_gbk_table[GBK_LEADS][GBK_TRAILS];  // GBK lies within the BMP
static bool g_gbk_row_done[GBK_LEADS];

static int gbk_trail_index(unsigned trail) { return trail <= 0x7E ? (int)trail - 0x40 : (int)trail - 0x41; }
static unsigned gbk_trail_at(int index) { return index < 0x3F ? 0x40u + (unsigned)index : 0x41u + (unsigned)index; }

static uint32_t gbk_convert(iconv_t cd, unsigned lead, unsigned trail) {
    char in[2] = {(char)lead, (char)trail};
    unsigned char out[8];
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 2, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset shift state
    if (iconv(cd, &ip, &il, &op, &ol) == (size_t)-1 || il != 0 || sizeof out - ol != 4) return 0xFFFD;
    uint32_t v = (uint32_t)out[0] | (uint32_t)out[1] << 8 | (uint32_t)out[2] << 16 | (uint32_t)out[3] << 24;
    return v > 0xFFFF || v == 0 ? 0xFFFD : v;
}

static void gbk_fill_row(int row) {
    static iconv_t cd = iconv_open("UTF-32LE", "GBK");  // kept for the process
    unsigned lead = 0x81u + (unsigned)row;
    for (int t = 0; t < GBK_TRAILS; ++t)
        g_gbk_table[row][t] =
            (uint16_t)(cd == (iconv_t)-1 ? 0xFFFD : gbk_convert(cd, lead, gbk_trail_at(t)));
    g_gbk_row_done[row] = true;
}

uint32_t tvk_gbk_to_unicode(unsigned lead, unsigned trail) {
    if (!gbk_lead(lead) || !gbk_trail(trail)) return 0xFFFD;
    int row = (int)lead - 0x81;
    if (!g_gbk_row_done[row]) gbk_fill_row(row);
    return g_gbk_table[row][gbk_trail_index(trail)];
}
