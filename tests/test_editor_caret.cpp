// The caret: its size (insert and overwrite mode), where it is placed, when it
// is hidden (outside the view, without the focus, disabled by the
// application) and how enableCaret answers.
//
// Test fonts: "test" has 8 px characters, "test-utf8" 16 px multi-byte
// characters; both are 16 px high. A line is 18 px.
#include <gtest/gtest.h>

#include "support/pixel_identity.h"

namespace {

constexpr int kLine = 18;

class EditorCaret : public ::testing::Test {
protected:
    void SetUp() override { tvkResetHost(); }
    void TearDown() override { tvkResetHost(); }
};

TVKCARETINFO caret(const TeEdit& h) {
    TVKCARETINFO info{};
    GetCaretInfo(h.edit, &info);
    return info;
}

void refresh(const TeEdit& h) { SendMessage(h.edit, TEM_REFRESHCARET, 0, 0); }

void focus(const TeEdit& h) { SetFocus(h.edit); }

TEST_F(EditorCaret, InsertModeCaretIsOnePixelWideAtTheCursor) {
    TeEdit h({.height = 120});
    focus(h);
    h.replace_all("hello\nworld");
    h.paint();
    h.set_cursor(8);  // "wo|rld"
    TVKCARETINFO c = caret(h);
    EXPECT_TRUE(c.exists);
    EXPECT_TRUE(c.shown);
    EXPECT_EQ(c.x, 16);
    EXPECT_EQ(c.y, kLine);
    EXPECT_EQ(c.w, 1);
    EXPECT_EQ(c.h, 16);
    EXPECT_EQ(h.ed()->caretWidth, 1);
    EXPECT_EQ(h.ed()->caretHeight, 16);

    // Margins and the scroll position shift it in client coordinates.
    h.set_margins(RECT{10, 6, 0, 0});
    h.set_cursor(8);
    refresh(h);
    c = caret(h);
    EXPECT_EQ(c.x, 26);
    EXPECT_EQ(c.y, kLine + 6);
}

TEST_F(EditorCaret, OverwriteModeCaretIsAsWideAsTheCharacterUnderIt) {
    TeEdit h({.height = 120});
    focus(h);
    h.replace_all("ab\ncd");
    h.paint();
    SendMessage(h.edit, TEM_SETOVERWRITE, 1, 0);
    struct Case {
        const char* what;
        int cursor;
        int width;
    };
    for (Case c : {Case{"on a character", 1, 8}, Case{"at a line return", 2, 8}, Case{"at the end", 5, 8}}) {
        SCOPED_TRACE(c.what);
        h.set_cursor(c.cursor);
        EXPECT_EQ(h.ed()->caretWidth, c.width);
        EXPECT_EQ(caret(h).w, c.width);
        EXPECT_EQ(caret(h).h, 16);
    }
    // With a selection the caret is a line again.
    h.set_cursor(0);
    h.set_cursor(2, true);
    EXPECT_EQ(h.ed()->caretWidth, 1);
    // Back to insert mode.
    h.set_cursor(1);
    SendMessage(h.edit, TEM_SETOVERWRITE, 0, 0);
    refresh(h);
    EXPECT_EQ(caret(h).w, 1);
}

TEST_F(EditorCaret, OverwriteCaretOnAWideCharacter) {
    TeEdit h({.height = 120});
    PLOGFONT font = CreateLogFontByName("test-utf8", 16);
    ASSERT_NE(font, nullptr);
    SetWindowFont(h.edit, font);
    focus(h);
    h.replace_all("a\xC3\xA9z");  // a, e-acute (two bytes, 16 px), z
    h.paint();
    SendMessage(h.edit, TEM_SETOVERWRITE, 1, 0);
    h.set_cursor(1);
    EXPECT_EQ(h.ed()->caretWidth, 16);
    EXPECT_EQ(caret(h).x, 8);
    h.set_cursor(2);
    EXPECT_EQ(h.ed()->caretWidth, 8);
    EXPECT_EQ(caret(h).x, 24);
    SetWindowFont(h.edit, GetSystemFont());
    DestroyLogFont(font);
}

TEST_F(EditorCaret, ACaretStickingOutOfTheViewIsHidden) {
    TeEdit h({.width = 196, .height = 120});  // 24.5 characters wide
    focus(h);
    h.replace_all(std::string(30, 'x'));
    h.paint();
    h.set_cursor(24);  // x 192: the left edge is inside the view
    EXPECT_EQ(h.ed()->offX, 0);
    EXPECT_TRUE(caret(h).shown);
    SendMessage(h.edit, TEM_SETOVERWRITE, 1, 0);
    refresh(h);  // 192 + 8 > 196
    EXPECT_FALSE(caret(h).shown);
}

TEST_F(EditorCaret, TheCaretLeavesAndReturnsWithTheScrolledText) {
    TeEdit h({.height = 120});
    focus(h);
    h.replace_all(te_numbered_lines(20));
    h.paint();
    h.set_cursor(3);  // line 0
    ASSERT_TRUE(caret(h).shown);
    SendMessage(h.edit, HM_VSCROLL, SB_LINEDOWN, 0);  // a step: the caret moves up with its line
    EXPECT_EQ(h.ed()->offY, 18);
    EXPECT_FALSE(caret(h).shown);  // its top is above the view
    SendMessage(h.edit, HM_VSCROLL, SB_LINEUP, 0);
    TVKCARETINFO c = caret(h);
    EXPECT_TRUE(c.shown);
    EXPECT_EQ(c.x, 24);
    EXPECT_EQ(c.y, 0);

    h.set_cursor(7 * 3 + 1);  // line 3
    SendMessage(h.edit, HM_VSCROLL, SB_LINEDOWN, 0);
    c = caret(h);
    EXPECT_TRUE(c.shown);
    EXPECT_EQ(c.y, 3 * kLine - 18);
    EXPECT_EQ(h.layout()->cursor_y, 3 * kLine);  // the cursor itself stays
}

TEST_F(EditorCaret, TheViewFollowsTheMovingEndWhileTheCaretStaysAtTheStart) {
    TeEdit h({.height = 120});
    focus(h);
    h.replace_all(te_numbered_lines(20));
    h.paint();
    h.set_cursor(1);
    h.set_cursor(7 * 9 + 2, true);  // the selection's other end on line 9 (y 162)
    EXPECT_EQ(h.ed()->offY, 162 + 18 - 120);
    EXPECT_FALSE(caret(h).shown);  // the caret's line left the view
    EXPECT_EQ(h.layout()->cursor, 1);
    h.set_cursor(7 * 5, true);  // back up to line 5, still in view: nothing moves
    EXPECT_EQ(h.ed()->offY, 60);
    EXPECT_FALSE(caret(h).shown);
    h.set_cursor(7 * 0 + 4, true);
    EXPECT_EQ(h.ed()->offY, 0);
    EXPECT_TRUE(caret(h).shown);
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "selection-followed"));
}

TEST_F(EditorCaret, EnableCaretAnswersWhetherTheStateChanged) {
    TeEdit h({.height = 120});
    mRedactor* e = h.ed();
    const mRedactorClass* c = klass(e);
    focus(h);
    h.replace_all("abc");
    h.paint();
    h.set_cursor(1);
    ASSERT_TRUE(caret(h).shown);
    EXPECT_FALSE(c->enableCaret(e, TRUE));  // already enabled
    EXPECT_TRUE(c->enableCaret(e, FALSE));
    EXPECT_FALSE(caret(h).shown);
    EXPECT_FALSE(c->enableCaret(e, FALSE));
    EXPECT_TRUE(e->flags & VOR_TEF_NOCARET);

    // Disabled: the text and the view change as usual, the caret never shows.
    h.replace(3, 0, "\n" + te_numbered_lines(20));
    EXPECT_GT(e->offY, 0);
    h.set_cursor(0);
    EXPECT_EQ(e->offY, 0);
    EXPECT_FALSE(caret(h).shown);

    EXPECT_EQ(SendMessage(h.edit, TEM_ENABLECARET, 1, 0), 0);
    EXPECT_FALSE(e->flags & VOR_TEF_NOCARET);
    EXPECT_TRUE(caret(h).shown);
    EXPECT_EQ(caret(h).x, 0);
}

TEST_F(EditorCaret, WithoutTheFocusTheCaretMovesButIsNeverShown) {
    TeEdit h({.height = 120});
    h.replace_all("abc");
    h.paint();
    tvkTestLogClear();
    h.set_cursor(2);
    EXPECT_FALSE(caret(h).shown);
    EXPECT_EQ(caret(h).x, 16);
    EXPECT_TRUE(tvkTestLogOf(TvkEv::CaretShow, h.edit).empty());
    focus(h);
    SetFocus(h.top);  // the focus goes: the caret is hidden
    EXPECT_FALSE(caret(h).shown);
}

TEST_F(EditorCaret, ACaretThatCannotBeResizedIsCreatedAgain) {
    TeEdit h({.height = 120});
    focus(h);
    h.replace_all("abc");
    h.paint();
    DestroyCaret(h.edit);  // ChangeCaretSize now fails
    tvkTestLogClear();
    h.set_cursor(1);
    auto created = tvkTestLogOf(TvkEv::CaretCreate, h.edit);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].a, 1);
    EXPECT_EQ(created[0].b, 16);
    EXPECT_TRUE(caret(h).exists);
    EXPECT_TRUE(caret(h).shown);
}

TEST_F(EditorCaret, AnEditorWithoutTextObjectsIgnoresCaretRequests) {
    TeEdit h({.height = 120});
    mRedactor* e = h.ed();
    mTextLayout* layout = e->textLayout;
    e->textLayout = nullptr;  // as after a failed construction
    EXPECT_FALSE(klass(e)->enableCaret(e, FALSE));
    mRedactor_updateCaret(e);
    _update_caret(e, _make_caret_visible);
    _update_caret_size(e);
    SendMessage(h.edit, HM_VSCROLL, SB_LINEDOWN, 0);
    SendMessage(h.edit, HM_HSCROLL, SB_LINERIGHT, 0);
    _update_content_view(e, TRUE);
    _update_scrollbar(e);
    e->textLayout = layout;
}

}  // namespace
