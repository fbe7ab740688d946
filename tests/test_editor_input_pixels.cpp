// Pixel identity of the editor's input paths: after every typed character,
// Backspace, Delete, key and mouse selection, cut and paste, the screen the
// control left by moving and invalidating equals a full repaint. Wrapped
// lines, a title, multi-byte text and a scrolled view are all in play; each
// session runs with every extension off and again with every one on
// (TEX_ALL), then with grapheme clusters (combining marks, an emoji sequence)
// in the text and among the typed characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/editor_fixture.h"
#include "support/pixel_identity.h"
#include "tolvik/tvkbackend.h"

namespace {

struct PixelParam {
    const char* font;
    DWORD extensions;  // TEX_* bits turned on
};

class InputPixels : public ::testing::TestWithParam<PixelParam> {
protected:
    void SetUp() override { tvkResetHost(); }
    void TearDown() override { tvkResetHost(); }
    const char* font() const { return GetParam().font; }
    DWORD extensions() const { return GetParam().extensions; }
    // Opens a control of the session's font with its extensions.
    void open(TeEdit& h) const {
        if (extensions()) h.send(TEM_SETEXTENSIONS, TEX_ALL, extensions());
    }
};

#define EXPECT_SAME_SCREEN(h, label)                                                                               \
    EXPECT_TRUE(te_pixel_identity((h).top, (h).edit,                                                              \
                                  std::string(font()) + (extensions() ? "-ext-" : "-") + (label)))

// The session's text: with the extensions on and a UTF-8 font, a letter with
// two combining marks, a Hangul syllable of jamo and an emoji ZWJ sequence
// with a skin tone, some at wrap edges.
std::string session_text(const std::string& font, DWORD extensions) {
    if (!extensions || font != "test-utf8")
        return "first line\nsecond line that wraps\nthird\n\nfifth line here\nlast";
    return "first line\nsecond lin\x65\xCC\x81\xCC\xA3 that\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8 wraps\nthird\n\n"
           "fifth \xF0\x9F\x91\xA9\xF0\x9F\x8F\xBD\xE2\x80\x8D\xF0\x9F\x92\xBB here\nlast";
}

// A wrapped control, 12 one-byte characters a line, 5 lines in view.
struct Session {
    TeEdit h;
    Session(const char* font, DWORD extensions) : h(font, TES_TITLE | TES_AUTOWRAP | HWS_VSCROLL, 108, 90) {
        SetFocus(h.edit);
        if (extensions) h.send(TEM_SETEXTENSIONS, TEX_ALL, extensions);
        std::string text = session_text(font, extensions);
        h.send(HM_SETTEXT, 0, (LPARAM)text.c_str());
        h.send(TEM_SETTITLETEXT, 0, (LPARAM) "To: ");
        h.paint();
    }
};

// Sends one character given as its bytes (one to three).
void type_char(TeEdit& h, const std::string& c) {
    uint32_t code = 0;
    for (size_t k = 0; k < c.size(); ++k) code |= (uint32_t)(unsigned char)c[k] << (8 * k);
    h.ch((int)code);
}

// Characters to type: one-byte ones and two of the font's multi-byte ones;
// with the extensions on in UTF-8, also combining marks, a skin tone and a
// joiner, which join the cluster before them.
std::vector<std::string> typed_chars(const std::string& font, DWORD extensions = 0) {
    std::string w1 = "\xE9", w2 = "\xE8";
    if (font == "test-utf8") w1 = "\xE4\xB8\xAD", w2 = "\xF0\x9F\x98\x80";
    if (font == "test-gbk") w1 = "\xB0\xA1", w2 = "\xB0\xA2";
    if (extensions && font == "test-utf8")
        return {"a", "b", " ", w1, w2, "c", "\xCC\x81", "\xCC\xA3", "d", "\xF0\x9F\x91\xA9", "\xF0\x9F\x8F\xBD",
                "\xE2\x80\x8D", "\xF0\x9F\x92\xBB", "e"};
    return {"a", "b", " ", w1, w2, "c", "d"};
}

TEST_P(InputPixels, TypingAndDeletingAcrossLineEnds) {
    Session s(font(), extensions());
    TeEdit& h = s.h;
    h.key(SCANCODE_END);
    EXPECT_SAME_SCREEN(h, "end");
    int i = 0;
    for (const std::string& c : typed_chars(font(), extensions())) {
        type_char(h, c);
        EXPECT_SAME_SCREEN(h, "type" + std::to_string(i++));
    }
    h.ch('\r');
    EXPECT_SAME_SCREEN(h, "return");
    for (i = 0; i < 4; ++i) {
        h.ch(0x08);
        EXPECT_SAME_SCREEN(h, "backspace" + std::to_string(i));
    }
    h.key(SCANCODE_HOME);
    h.key(SCANCODE_DOWN);
    for (i = 0; i < 14; ++i) {
        h.key(SCANCODE_DELETE);
        EXPECT_SAME_SCREEN(h, "delete" + std::to_string(i));
    }
    h.key(SCANCODE_INSERT);
    type_char(h, "x");
    type_char(h, typed_chars(font())[3]);
    EXPECT_SAME_SCREEN(h, "overwrite");
    EXPECT_TRUE(h.consistent());
}

TEST_P(InputPixels, SelectingCuttingAndPasting) {
    Session s(font(), extensions());
    TeEdit& h = s.h;
    h.key(SCANCODE_RIGHT);
    for (int i = 0; i < 3; ++i) {
        h.key(SCANCODE_DOWN, KS_LEFTSHIFT);
        EXPECT_SAME_SCREEN(h, "shift-down" + std::to_string(i));
    }
    h.key(SCANCODE_LEFT, KS_LEFTSHIFT);
    EXPECT_SAME_SCREEN(h, "shift-left");
    h.key(SCANCODE_UP, KS_LEFTSHIFT);
    EXPECT_SAME_SCREEN(h, "shift-up");
    h.key(SCANCODE_X, KS_LEFTCTRL);
    EXPECT_SAME_SCREEN(h, "cut");
    h.key(SCANCODE_END);
    h.key(SCANCODE_V, KS_LEFTCTRL);
    EXPECT_SAME_SCREEN(h, "paste");

    h.mouse_down(10, 5);
    EXPECT_SAME_SCREEN(h, "press");
    for (int y = 20; y <= 140; y += 30) {
        h.mouse_move(50, y);
        EXPECT_SAME_SCREEN(h, "drag" + std::to_string(y));
    }
    h.mouse_up(50, 140);
    h.key(SCANCODE_C, KS_LEFTCTRL);
    h.mouse_down(30, 30);
    EXPECT_SAME_SCREEN(h, "collapse");
    h.mouse_up(30, 30);
    h.key(SCANCODE_V, KS_LEFTCTRL);
    EXPECT_SAME_SCREEN(h, "paste-long");
    h.key(SCANCODE_A, KS_LEFTCTRL);
    EXPECT_SAME_SCREEN(h, "select-all");
    h.ch(0x08);
    EXPECT_SAME_SCREEN(h, "remove-all");
    EXPECT_TRUE(h.consistent());
}

// Zero bytes are lines of their own: typing and deleting among them adds and
// removes lines in front of lines that stay, which the view slides.
TEST_P(InputPixels, TypingAndDeletingAmongZeroBytes) {
    for (DWORD wrap : {0u, (DWORD)TES_AUTOWRAP}) {
        TeEdit h(font(), wrap | HWS_VSCROLL, 108, 90);
        open(h);
        SetFocus(h.edit);
        std::string text = "first\n" + std::string(40, '\0') + "\nlast";
        h.send(TEM_INSERTTEXT, text.size(), text.data());
        const std::string w = wrap ? "wrap-" : "nowrap-";
        h.set_cursor(6);
        h.paint();
        type_char(h, "a");
        EXPECT_SAME_SCREEN(h, w + "type-first");
        h.key(SCANCODE_DELETE);
        EXPECT_SAME_SCREEN(h, w + "delete-first");
        h.send(TEM_INSERTTEXT, 2, "\0\0");
        EXPECT_SAME_SCREEN(h, w + "zeros-inserted");
        h.set_cursor(20);
        h.paint();
        type_char(h, typed_chars(font())[3]);
        EXPECT_SAME_SCREEN(h, w + "type-middle");
        h.ch('\r');
        EXPECT_SAME_SCREEN(h, w + "return-middle");
        for (int i = 0; i < 3; ++i) {
            h.ch(0x08);
            EXPECT_SAME_SCREEN(h, w + "backspace" + std::to_string(i));
        }
        h.set_cursor(6 + 41);  // after the last zero byte
        h.paint();
        h.ch(0x08);
        EXPECT_SAME_SCREEN(h, w + "backspace-last");
        EXPECT_TRUE(h.consistent());
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, InputPixels,
                         ::testing::Values(PixelParam{"test", 0}, PixelParam{"test-utf8", 0}, PixelParam{"test-gbk", 0},
                                           PixelParam{"test", TEX_ALL}, PixelParam{"test-utf8", TEX_ALL},
                                           PixelParam{"test-gbk", TEX_ALL}),
                         [](const auto& info) {
                             std::string n = info.param.font;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return info.param.extensions ? n + "_all" : n;
                         });

}  // namespace
