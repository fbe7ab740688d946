// What the fuzz harnesses share: reading the input, text in the three
// character sets, the control's set-up, a fresh layout of an editor's text
// for comparison, and the host's registration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "textedit/mredact.h"

namespace te_fuzz {

// The input as a stream of bytes; reading past its end gives zeros.
struct Input {
    const uint8_t* p = nullptr;
    size_t n = 0;
    size_t i = 0;

    bool empty() const { return i >= n; }
    uint8_t byte() { return i < n ? p[i++] : 0; }
    uint16_t u16() { return (uint16_t)(byte() | byte() << 8); }
    uint32_t u32() { return u16() | (uint32_t)u16() << 16; }
    uint64_t u64() { return u32() | (uint64_t)u32() << 32; }
    // Up to k bytes, fewer when the input ends.
    std::string bytes(size_t k);
};

// One CJK character in UTF-8 (three bytes), and one double-byte GBK
// character, chosen by b.
std::string utf8_cjk(uint8_t b);
std::string gbk_char(uint8_t b);

// A text read from the input: a length, then bytes turned into one of the
// kinds the control meets (raw bytes, ASCII words, UTF-8 with CJK, GBK, line
// returns and carriage returns, cut multi-byte sequences and zero bytes).
std::string text(Input& in);

// A font by number: the three test fonts, and now and then a FreeType font.
// Made once and kept for the whole process.
PLOGFONT font(uint8_t which);

// Window-style bits of the control chosen by the bits of `mask`.
DWORD style_bits(uint16_t mask);

struct ControlSetup {
    const char* cls;
    DWORD style, exstyle;
    int w, h;
    PLOGFONT font;  // null: the host's system font
    std::string caption;
};
ControlSetup read_setup(Input& in);

// Registers the control and the harness's top-level window class (once).
void register_once();
// A top-level window of 72 x 56. The control is larger and mostly clipped:
// it lays out and draws in full, but the host (whose pixel loops are slow)
// writes only a corner of it.
HWND make_top();

// A second layout of an editor's text, laid out from scratch with the
// editor's metrics and device contexts but without touching the editor (its
// caret and view updates go nowhere).
struct FreshLayout {
    explicit FreshLayout(mRedactor* editor);
    ~FreshLayout();
    FreshLayout(const FreshLayout&) = delete;
    FreshLayout& operator=(const FreshLayout&) = delete;
    mTextLayout* layout = nullptr;
    mObject* context = nullptr;
};

// The first difference between the leaves of two layouts, or "".
std::string compare_lines(mTextLayout* a, mTextLayout* b);

}  // namespace te_fuzz
