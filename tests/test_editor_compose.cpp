// The input method's composition (HM_IMECOMPOSITION) in the editor: its
// pixels against a full repaint after every step of a session (wrapped
// lines, a title, ruled lines, a scrolled view, a selection), against
// partial repaints of strips across it, and hostile records: null pointers,
// negative and huge lengths and cursors, invalid and cut multi-byte
// sequences, control bytes, unknown actions, failed allocations, stale
// windows. The fixture runs the editor's checker, the composition's part
// included, after every message.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "support/editor_fixture.h"
#include "support/pixel_identity.h"
#include "tolvik/tvkbackend.h"

namespace {

LRESULT compose(const TeEdit& h, const std::string& text, int cursor) {
    TVKCOMPOSITION rec{text.data(), (int)text.size(), cursor};
    return h.send(HM_IMECOMPOSITION, TVKCOMP_UPDATE, &rec);
}
LRESULT commit(const TeEdit& h) { return h.send(HM_IMECOMPOSITION, TVKCOMP_COMMIT, 0); }
LRESULT cancel(const TeEdit& h) { return h.send(HM_IMECOMPOSITION, TVKCOMP_CANCEL, 0); }

// Characters of the font: a one-byte one and a wide one.
std::string wide_char(const std::string& font) {
    if (font == "test-utf8") return "\xE4\xB8\xAD";
    if (font == "test-gbk") return "\xB0\xA1";
    return "\xE9";
}

class ComposePixels : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { tvkResetHost(); }
    void TearDown() override { tvkResetHost(); }
};

#define EXPECT_SAME_SCREEN(h, label) \
    EXPECT_TRUE(te_pixel_identity((h).top, (h).edit, std::string(GetParam()) + "-compose-" + (label)))

TEST_P(ComposePixels, SessionMatchesFullRepaints) {
    TeEdit h(GetParam(), TES_TITLE | TES_AUTOWRAP | TES_BASELINE | HWS_VSCROLL, 108, 54);
    SetFocus(h.edit);
    h.set_text("first line\nsecond line that wraps\nthird\n\nfifth line here\nlast");
    h.send(TEM_SETTITLETEXT, 0, (LPARAM) "To: ");
    h.paint();
    std::string w = wide_char(GetParam());
    h.set_cursor(14);
    EXPECT_EQ(compose(h, "a", 1), TRUE);
    EXPECT_SAME_SCREEN(h, "first");
    EXPECT_EQ(compose(h, "ab" + w + "c", 2), TRUE);
    EXPECT_SAME_SCREEN(h, "longer");
    EXPECT_EQ(compose(h, "b", 0), TRUE);
    EXPECT_SAME_SCREEN(h, "shorter");
    // Past the view's right edge: the rest of the line is hidden under it.
    EXPECT_EQ(compose(h, std::string(20, 'x'), 20), TRUE);
    EXPECT_SAME_SCREEN(h, "past-the-edge");
    // The application moves the caret: the composition follows.
    h.set_cursor(30);
    EXPECT_SAME_SCREEN(h, "moved");
    h.send(HM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_SAME_SCREEN(h, "scrolled");
    h.send(TEM_INSERTTEXT, 0, (LPARAM) "ins");
    EXPECT_SAME_SCREEN(h, "inserted");
    // Over a selection, then committed over it.
    h.set_cursor(8);
    h.set_cursor(12, true);
    EXPECT_EQ(compose(h, w + "z", 1), TRUE);
    EXPECT_SAME_SCREEN(h, "over-selection");
    EXPECT_GT(commit(h), 0);
    EXPECT_SAME_SCREEN(h, "committed");
    EXPECT_EQ(compose(h, "qq", 1), TRUE);
    EXPECT_SAME_SCREEN(h, "again");
    EXPECT_EQ(cancel(h), TRUE);
    EXPECT_SAME_SCREEN(h, "cancelled");
}

// Strips repainted across the composition draw what the whole repaint drew.
TEST_P(ComposePixels, PartialRepaintsMatch) {
    TeEdit h(GetParam(), TES_BASELINE, 160, 60);
    SetFocus(h.edit);
    h.set_text("abcdefghijklmnop\nsecond");
    h.set_cursor(5);
    h.set_cursor(7, true);
    ASSERT_EQ(compose(h, "xy" + wide_char(GetParam()), 1), TRUE);
    InvalidateRect(h.edit, nullptr, TRUE);
    h.paint();
    TeSnapshot whole = te_snapshot(h.top);
    for (int x = 0; x < 160; x += 3) {
        RECT strip{x, 0, x + 2 + x % 5, 60};
        InvalidateRect(h.edit, &strip, x % 2 == 0);
        h.paint();
    }
    EXPECT_TRUE(te_same_snapshots(whole, te_snapshot(h.top), std::string(GetParam()) + "-compose-strips", "whole",
                                  "strips", "repainted strips"));
}

INSTANTIATE_TEST_SUITE_P(Fonts, ComposePixels, ::testing::Values("test", "test-utf8", "test-gbk"));

class ComposeHostile : public ::testing::Test {
protected:
    void SetUp() override { tvkResetHost(); }
    void TearDown() override { tvkResetHost(); }
};

// Records that are shown clamped, or refused, and never read beyond the
// text's zero byte; the text itself never changes while composing.
TEST_F(ComposeHostile, RecordsAreClampedOrRefused) {
    TeEdit h("test-utf8");
    SetFocus(h.edit);
    h.set_text("text");
    static const char kShort[] = "ab";
    const std::string big(5000, 'w');
    struct Case {
        const char* name;
        TVKCOMPOSITION rec;
        LRESULT shown;
        int bytes;  // kept, when shown
    };
    const Case cases[] = {
        {"null text", {nullptr, 5, 0}, FALSE, 0},
        {"empty", {"", 0, 0}, FALSE, 0},
        {"no count", {kShort, -1, 1}, TRUE, 2},
        {"huge count, short text", {kShort, INT_MAX, INT_MAX}, TRUE, 2},
        {"count within the text", {kShort, 1, 5}, TRUE, 1},
        {"negative cursor", {kShort, 2, INT_MIN}, TRUE, 2},
        {"control byte ends it", {"a\nb", -1, 3}, TRUE, 1},
        {"control byte first", {"\tb", -1, 0}, FALSE, 0},
        {"invalid bytes", {"\xFF\xFE", -1, 1}, TRUE, 2},
        {"cut sequence dropped", {"a\xE4\xB8", -1, 2}, TRUE, 1},
        {"only a cut sequence", {"\xE4\xB8", -1, 0}, FALSE, 0},
        {"long text cut", {big.c_str(), (int)big.size(), 4000}, TRUE, 2048},
    };
    for (const Case& c : cases) {
        cancel(h);
        EXPECT_EQ(h.send(HM_IMECOMPOSITION, TVKCOMP_UPDATE, &c.rec), c.shown) << c.name;
        te_compose* kept = h.ed()->compose;
        EXPECT_EQ(kept != nullptr, c.shown == TRUE) << c.name;
        EXPECT_EQ(h.text(), "text") << c.name;
        if (c.shown && c.bytes < 20) {  // a longer one puts the caret out of view
            TVKCARETINFO caret{};
            GetCaretInfo(h.edit, &caret);
            EXPECT_TRUE(caret.shown) << c.name;
        }
    }
    // The kept bytes, told by what a commit inserts.
    for (const Case& c : cases) {
        if (!c.shown) continue;
        h.set_text("");
        h.send(HM_IMECOMPOSITION, TVKCOMP_UPDATE, &c.rec);
        EXPECT_EQ(commit(h), c.bytes) << c.name;
        EXPECT_EQ((int)h.text().size(), c.bytes) << c.name;
    }
    // No record, unknown actions.
    EXPECT_EQ(h.send(HM_IMECOMPOSITION, TVKCOMP_UPDATE, 0), FALSE);
    for (WPARAM action : {(WPARAM)3, (WPARAM)-1, (WPARAM)1 << 40}) EXPECT_EQ(h.send(HM_IMECOMPOSITION, action, 0), 0);
    EXPECT_EQ(commit(h), 0) << "nothing to commit";
    EXPECT_EQ(cancel(h), FALSE) << "nothing to cancel";
}

TEST_F(ComposeHostile, FailedAllocationShowsNothing) {
    TeEdit h("test");
    SetFocus(h.edit);
    h.set_text("abc");
    tvkTestFailAllocation(1);
    EXPECT_EQ(compose(h, "x", 1), FALSE);
    tvkTestFailAllocation(0);
    EXPECT_EQ(h.ed()->compose, nullptr);
    EXPECT_EQ(h.text(), "abc");
}

// A composition dies with its window; a stale handle is refused by the host.
TEST_F(ComposeHostile, DestroyedWindow) {
    TeEdit h("test");
    SetFocus(h.edit);
    ASSERT_EQ(compose(h, "abc", 1), TRUE);
    HWND stale = h.edit;
    DestroyWindow(h.edit);
    TVKCOMPOSITION rec{"x", 1, 0};
    EXPECT_EQ(SendMessage(stale, HM_IMECOMPOSITION, TVKCOMP_UPDATE, (LPARAM)&rec), 0);
    EXPECT_EQ(SendMessage(stale, HM_IMECOMPOSITION, TVKCOMP_COMMIT, 0), 0);
}

// A parent that destroys the control at the commit's TEN_CHANGE.
TEST_F(ComposeHostile, DestroyedByTheCommitsNotification) {
    TeEdit h("test");
    SetFocus(h.edit);
    h.on_notify([&](HWND edit, int code) {
        if (code == TEN_CHANGE) DestroyWindow(edit);
    });
    ASSERT_EQ(compose(h, "abc", 1), TRUE);
    commit(h);
    EXPECT_FALSE(IsWindow(h.edit));
}

// The checker sees a composition whose state went wrong.
TEST_F(ComposeHostile, CheckerSeesSpoiledState) {
    TeEditOptions o;
    o.font = "test-utf8";
    o.check_each_message = false;
    TeEdit h(o);
    SetFocus(h.edit);
    ASSERT_EQ(compose(h, "\xE4\xB8\xAD\xE6\x96\x87", 1), TRUE);
    EXPECT_EQ(h.fault(), "");
    struct Spoil {
        const char* name;
        int len, cursor;
        char byte0;
    };
    const Spoil spoils[] = {
        {"cursor inside a character", 6, 1, '\xE4'},
        {"cursor past the end", 6, 7, '\xE4'},
        {"no bytes", 0, 0, '\xE4'},
        {"a control byte", 6, 3, '\n'},
    };
    for (const Spoil& s : spoils) {
        ASSERT_EQ(compose(h, "\xE4\xB8\xAD\xE6\x96\x87", 1), TRUE);
        te_compose* c = h.ed()->compose;
        c->len = s.len;
        c->cursor = s.cursor;
        c->text[0] = s.byte0;
        EXPECT_NE(h.fault(), "") << s.name;
        c->len = 6;
        c->cursor = 3;
        c->text[0] = '\xE4';
        EXPECT_EQ(h.fault(), "") << s.name;
    }
}

}  // namespace
