// The text renderer: measures and draws runs of text taken from a text
// iterator, and converts between character counts and byte counts at a
// position. It is the one place where the text meets the host's fonts.
//
// There is exactly one renderer object, the static g_textRender, shared by
// every editor, layout and iterator; it holds no state, every call reads the
// font from the device context it is given. Runs are measured and drawn in
// place from the buffer's storage (getMore hands out a pointer into it), so
// nothing is copied and nothing is allocated.
//
// Character boundaries follow the character set of the font selected into the
// device context (GetFirstMCharLen). A byte that starts no character, and the
// bytes of a sequence cut short by the end of the content, count as one-byte
// characters, so that every byte of the content belongs to some character.
#include <climits>
#include <cstdint>

#include "mredact.h"
#include "textscan.h"

mTextRenderClass gmTextRenderClass = te_class_table<mTextRenderClass>(mTextRenderClassConstructor);
mTextRender g_textRender;

namespace {

// The longest character of the supported character sets, in bytes.
constexpr int kMaxCharBytes = 4;

// Byte length of the character at p, of the n bytes available there (n > 0).
// Bytes that start no character, and a sequence cut short by the end of the
// content, are one-byte characters.
int char_len_at(PLOGFONT font, const char* p, int n) {
    int l = font ? GetFirstMCharLen(font, p, n) : 1;
    if (l <= 0) return 1;
    return l > n ? n : l;
}

// The width a bound allows, clamped into what the host can take. A bound
// narrower than nothing fits nothing (one pixel: no visible character is that
// narrow); 0 would mean "no limit" to the host.
int bound_width(const RECT* maxBound) {
    if (!maxBound) return 0;
    int64_t w = (int64_t)maxBound->right - maxBound->left;
    if (w <= 0) return w == 0 ? 0 : 1;
    return w > INT_MAX ? INT_MAX : (int)w;
}

// A byte limit as getMore takes it: -1 (no limit) or a count >= 0.
int run_limit(int str_count) { return str_count < 0 ? -1 : str_count; }

}  // namespace

// Measures the run at `begin` (at most str_count bytes, -1: to its end) within
// the width of maxBound; answers the bytes placed. When all visible bytes fit,
// the closing line return is placed too and counts as one character.
static int mTextRender_calc(mTextRender*, HDC hdc, ITextIterator* begin, int str_count, int* ptext_count,
                            const RECT* maxBound, RECT* bound) {
    if (!begin) return 0;
    const int limit = run_limit(str_count);
    const int width = bound_width(maxBound);
    // With a width limit (a wrapping view) only the bytes that can fit need
    // looking at: a window of the run, grown while all of it fits, instead of
    // the run to the end of its paragraph.
    int window = width > 0 && width < TE_NO_WRAP ? 256 : -1;
    int len, visible, fit, chars;
    const char* text;
    SIZE size;
    for (;;) {
        bool capped = window >= 0 && (limit < 0 || limit > window);
        len = capped ? window : limit;
        visible = 0;
        text = TE_ICALL(begin, getMore, &len, &visible, FALSE);
        if (!text) len = visible = 0;
        chars = 0;
        size = SIZE{0, 0};
        fit = GetTabbedTextExtentPoint(hdc, text ? text : "", visible, width, &chars, nullptr, nullptr, &size);
        // A window cut before the run's end may end inside a character, which
        // the host measures as single bytes: only a break before the last
        // three bytes of the window is certain to be the break of the whole run.
        if (!capped || fit < visible - 3 || visible < window) break;
        window = window > (1 << 28) ? -1 : window * 4;
    }
    if (fit < 0) fit = 0;
    if (fit > visible) fit = visible;
    if (bound) *bound = RECT{0, 0, size.cx, size.cy};
    if (fit != visible) {
        if (ptext_count) *ptext_count = chars;
        return fit;
    }
    if (fit < len) chars += len - fit;  // the line return
    if (ptext_count) *ptext_count = chars;
    return len;
}

// Draws the visible part of the run at `text` at (x, y) and moves the
// iterator past the run and its line return; the line return is not drawn.
static int mTextRender_draw(mTextRender*, HDC hdc, int x, int y, ITextIterator* text, int str_count) {
    if (!text) return 0;
    int len = run_limit(str_count);
    int visible = 0;
    const char* run = TE_ICALL(text, getMore, &len, &visible, TRUE);
    if (!run || visible <= 0) return 0;
    return TabbedTextOutLen(hdc, x, y, run, visible);
}

// The byte length of the next *ptext_count characters at `it`, cut at the end
// of the content. Line returns count as characters like any other byte.
static int mTextRender_getTextByteLen(mTextRender*, HDC hdc, ITextIterator* it, int* ptext_count) {
    if (!it || !ptext_count || !IsDCValid(hdc)) return 0;
    int len = -1;
    const char* text = TE_ICALL(it, getMore, &len, nullptr, FALSE);
    if (!text || len <= 0) return 0;
    PLOGFONT font = GetCurFont(hdc);
    int pos = 0;
    for (int i = 0; i < *ptext_count && pos < len;) {
        // A run of ASCII bytes is as many characters.
        int ascii = te_ascii_prefix(text + pos, len - pos < *ptext_count - i ? len - pos : *ptext_count - i);
        if (ascii > 0) {
            pos += ascii;
            i += ascii;
            continue;
        }
        pos += char_len_at(font, text + pos, len - pos);
        ++i;
    }
    return pos;
}

// The number of whole characters within the next *pstr_len bytes at `it`
// (-1: to the end); *pstr_len receives the bytes they occupy. A character that
// straddles the limit is neither counted nor included.
static int mTextRender_getTextCount(mTextRender*, HDC hdc, ITextIterator* it, int* pstr_len) {
    if (!it || !pstr_len || !IsDCValid(hdc)) return 0;
    int left = -1;  // bytes from the position to the end of the content
    const char* text = TE_ICALL(it, getMore, &left, nullptr, FALSE);
    if (!text) return 0;
    int limit = *pstr_len < 0 || *pstr_len > left ? left : *pstr_len;
    PLOGFONT font = GetCurFont(hdc);
    int count = 0, len = 0;
    while (len < limit) {
        // A run of ASCII bytes is as many characters.
        int ascii = te_ascii_prefix(text + len, limit - len);
        len += ascii;
        count += ascii;
        if (len >= limit) break;
        int window = left - len < kMaxCharBytes ? left - len : kMaxCharBytes;
        int l = char_len_at(font, text + len, window);
        if (len + l > limit) break;
        len += l;
        ++count;
    }
    *pstr_len = len;
    return count;
}

// The size of a caret placed at `it`: as wide as the character under it (the
// font's average width at a line return or the end of the text), never lower
// than the font. Always 1.
static int mTextRender_getCaretSize(mTextRender* self, HDC hdc, ITextIterator* it, int* pwidth, int* pheight) {
    if (!pwidth && !pheight) return 1;
    if (!IsDCValid(hdc)) return 1;
    int bytes = 0;
    if (it && TE_ICALL(it, getCharType, 0) == TI_VISIBILE_CHAR) {
        int one = 1;
        bytes = klass(self)->ITextRender.getTextByteLen(te_obj(self), hdc, it, &one);
    }
    FONTMETRICS fm = {};
    PLOGFONT font = GetCurFont(hdc);
    if (font) GetFontMetrics(font, &fm);
    if (pwidth) *pwidth = fm.ave_width;
    if (pheight) *pheight = fm.font_height;
    if (bytes <= 0) return 1;

    int len = bytes, visible = 0;
    const char* text = TE_ICALL(it, getMore, &len, &visible, FALSE);
    if (!text || visible <= 0) return 1;
    SIZE size = {0, 0};
    if (GetTabbedTextExtentPoint(hdc, text, visible, 0x7FFFFFFF, nullptr, nullptr, nullptr, &size) <= 0) return 1;
    if (pwidth) *pwidth = size.cx;
    if (pheight && size.cy > fm.font_height) *pheight = size.cy;
    return 1;
}

mObjectClass* mTextRenderClassConstructor(mObjectClass* table) {
    gmObjectClass.classConstructor(table);
    mTextRenderClass* t = te_table<mTextRenderClass>(table);
    t->base.super = &gmObjectClass;
    t->base.typeName = "mTextRender";
    t->base.objSize = sizeof(mTextRender);
    t->base.intfOffset = offsetof(mTextRenderClass, ITextRender);
    t->ITextRender._ITextRender_obj_offset = offsetof(mTextRender, ITextRender_);
    t->ITextRender._ITextRender_next_offset = 0;
    t->ITextRender.calc = TE_THUNK(mObject, mTextRender_calc);
    t->ITextRender.draw = TE_THUNK(mObject, mTextRender_draw);
    t->ITextRender.getTextByteLen = TE_THUNK(mObject, mTextRender_getTextByteLen);
    t->ITextRender.getTextCount = TE_THUNK(mObject, mTextRender_getTextCount);
    t->ITextRender.getCaretSize = TE_THUNK(mObject, mTextRender_getCaretSize);
    tvk_initObject(&g_textRender, &gmTextRenderClass);
    return table;
}

static_assert(std::is_standard_layout_v<mTextRender> && offsetof(mTextRender, ITextRender_) == sizeof(void*));
