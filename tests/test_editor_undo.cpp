// Undo and redo (TEX_UNDO), the save point, the extensions' switch and the
// record of the last change, driven by messages and keys as an application
// and a user drive them. The fixture runs the editor's checker, the history's
// included, after every message.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/editor_fixture.h"
#include "support/pixel_identity.h"

namespace {

void undo_on(TeEdit& e) { ASSERT_EQ(e.send(TEM_SETEXTENSIONS, TEX_ALL, TEX_ALL), 0); }
LRESULT ctrl_key(TeEdit& e, int code, DWORD more = 0) { return e.key(code, KS_CTRL | more); }

struct State {
    std::string text;
    std::pair<int, int> sel;  // cursor, selection's other end
    bool operator==(const State&) const = default;
};
State state_of(const TeEdit& e) { return {e.text(), e.sel()}; }
std::ostream& operator<<(std::ostream& o, const State& s) {
    return o << '"' << s.text << "\" sel " << s.sel.first << "," << s.sel.second;
}

TEST(EditorUndo, SwitchOffChangesNothing) {
    TeEdit e;
    EXPECT_EQ(e.send(TEM_GETEXTENSIONS), 0);
    e.type("abc");
    EXPECT_EQ(e.key_result(SCANCODE_Z, KS_CTRL), 1);  // not a key of the control
    EXPECT_EQ(e.key_result(SCANCODE_Y, KS_CTRL), 1);
    EXPECT_EQ(e.send(TEM_UNDO), 0);
    EXPECT_EQ(e.send(TEM_CANUNDO), 0);
    EXPECT_EQ(e.send(TEM_SETSAVEPOINT), 0);
    EXPECT_EQ(e.text(), "abc");
    // Unknown bits are not kept; the previous set is the answer.
    EXPECT_EQ(e.send(TEM_SETEXTENSIONS, 0xFFFFFFFFu, 0xFFFFFFFFu), 0);
    EXPECT_EQ(e.send(TEM_GETEXTENSIONS), (LRESULT)TEX_ALL);
    EXPECT_EQ(e.send(TEM_SETEXTENSIONS, TEX_UNDO, 0), (LRESULT)TEX_ALL);
    EXPECT_EQ(e.send(TEM_GETEXTENSIONS), (LRESULT)(TEX_ALL & ~TEX_UNDO));
}

// What one Ctrl+Z leaves after a sequence of keystrokes on "" (typed text,
// "\b" Backspace, "<" Left, "D" Delete, "I" Insert).
TEST(EditorUndo, StepsEndWhereAWordOrARunEnds) {
    struct Case {
        const char* keys;
        const char* after_one_undo;
        const char* after_two;
    } cases[] = {
        {"hello world", "hello ", ""},
        {"one\ntwo", "one\n", ""},
        {"abcd\b\b", "abcd", ""},           // the Backspace run, then the typing
        {"abcd<<<DD", "abcd", ""},          // cursor moved: a new step; two Deletes are one
        {"abc<x", "abc", ""},               // typing elsewhere begins a step
        {"ab  cd", "ab ", ""},              // a space after a space does not end a word
        {"abcd<<Ixy", "abcd", ""},          // overwrite typing is a step of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        TeEdit e;
        undo_on(e);
        for (const char* k = c.keys; *k; ++k) {
            if (*k == '<') e.key(SCANCODE_LEFT);
            else if (*k == 'D') e.key(SCANCODE_DELETE);
            else if (*k == 'I') e.key(SCANCODE_INSERT);
            else e.type(std::string(1, *k));
        }
        ctrl_key(e, SCANCODE_Z);
        EXPECT_EQ(e.text(), c.after_one_undo);
        ctrl_key(e, SCANCODE_Z);
        EXPECT_EQ(e.text(), c.after_two);
        while (e.send(TEM_REDO)) {}
        e.recreate();
    }
}

TEST(EditorUndo, SelectionComesBackAndRedoFollowsCtrlYAndCtrlShiftZ) {
    TeEdit e;
    undo_on(e);
    e.send(TEM_INSERTTEXT, 11, "hello world");
    e.set_cursor(2);
    e.set_cursor(7, true);
    e.notes();
    ctrl_key(e, SCANCODE_X);
    EXPECT_EQ(e.text(), "heorld");
    ctrl_key(e, SCANCODE_Z);
    EXPECT_EQ(e.text(), "hello world");
    EXPECT_EQ(e.sel(), std::make_pair(2, 7));
    EXPECT_EQ(e.notes(), (std::vector<int>{TEN_CHANGE, TEN_CHANGE, TEN_SELCHANGED}));
    ctrl_key(e, SCANCODE_Y);
    EXPECT_EQ(e.text(), "heorld");
    ctrl_key(e, SCANCODE_Z);
    ctrl_key(e, SCANCODE_Z, KS_SHIFT);
    EXPECT_EQ(e.text(), "heorld");
    EXPECT_EQ(e.sel(), std::make_pair(2, 2));
    // A new edit drops what could be redone.
    ctrl_key(e, SCANCODE_Z);
    e.type("X");
    EXPECT_EQ(e.send(TEM_CANREDO), 0);
}

TEST(EditorUndo, RefusedOnReadOnlyAndOverTheLimitWithTheHistoryKept) {
    TeEdit e;
    undo_on(e);
    e.type("abcdef");
    e.key(SCANCODE_HOME);
    e.key(SCANCODE_DELETE);
    e.key(SCANCODE_DELETE);
    e.set_limit(4);
    e.notes();
    EXPECT_EQ(e.send(TEM_UNDO), 0);  // would make 6 characters
    EXPECT_EQ(e.notes(), std::vector<int>{TEN_MAXTEXT});
    EXPECT_EQ(e.text(), "cdef");
    e.set_limit(-1);
    e.send(TEM_SETREADONLY, 1);
    EXPECT_EQ(e.send(TEM_UNDO), 0);
    EXPECT_EQ(e.text(), "cdef");
    e.send(TEM_SETREADONLY, 0);
    EXPECT_EQ(e.send(TEM_UNDO), 1);
    EXPECT_EQ(e.text(), "abcdef");
}

TEST(EditorUndo, TextTitleAndEmptyingEndTheHistory) {
    TeEdit e("test", TES_TITLE);
    undo_on(e);
    e.type("abc");
    e.set_title("T: ");
    EXPECT_EQ(e.send(TEM_CANUNDO), 0);
    e.type("x");
    e.send(TEM_EMPTYUNDOBUFFER);
    EXPECT_EQ(e.send(TEM_CANUNDO), 0);
    e.type("y");
    e.set_text("new");
    EXPECT_EQ(e.send(TEM_CANUNDO), 0);
    e.type("z");
    e.key(SCANCODE_HOME);
    ctrl_key(e, SCANCODE_Z);
    EXPECT_EQ(e.content(), "T: new");
    EXPECT_GE(e.sel().first, 3);  // never inside the title
}

TEST(EditorUndo, SavePointDecidesTheContentChangedState) {
    TeEdit e;
    undo_on(e);
    e.type("ab");
    EXPECT_EQ(e.send(TEM_GETCONTCHANGED), 1);
    EXPECT_EQ(e.send(TEM_SETSAVEPOINT), 1);
    EXPECT_EQ(e.send(TEM_GETCONTCHANGED), 0);
    e.type("c");  // not joined to the step that ends at the save point
    EXPECT_EQ(e.send(TEM_GETCONTCHANGED), 1);
    e.send(TEM_UNDO);
    EXPECT_EQ(e.text(), "ab");
    EXPECT_EQ(e.send(TEM_GETCONTCHANGED), 0);
    e.send(TEM_UNDO);
    EXPECT_EQ(e.send(TEM_GETCONTCHANGED), 1);
    e.send(TEM_REDO);
    EXPECT_EQ(e.send(TEM_GETCONTCHANGED), 0);
    // Deleting marks the text changed too, once a save point is set.
    e.type("\b");
    EXPECT_EQ(e.send(TEM_GETCONTCHANGED), 1);
    // A save point on a dropped redo branch is never reached again.
    e.send(TEM_UNDO);
    e.send(TEM_SETSAVEPOINT);
    e.send(TEM_UNDO);
    e.type("q");
    while (e.send(TEM_UNDO)) EXPECT_EQ(e.send(TEM_GETCONTCHANGED), 1);
    // Losing the focus reports the state.
    e.send(TEM_REDO);
    e.send(HM_SETFOCUS, e.top, 0);
    e.notes();
    e.send(HM_KILLFOCUS, e.top, 0);
    EXPECT_EQ(e.notes(), (std::vector<int>{TEN_CONTCHANGED, TEN_KILLFOCUS}));
}

TEST(EditorUndo, LimitDropsTheOldestSteps) {
    TeEdit e;
    undo_on(e);
    EXPECT_EQ(e.send(TEM_SETUNDOLIMIT, 300), (LRESULT)(8u << 20));
    for (int i = 0; i < 40; ++i) e.type("w ");
    int undone = 0;
    while (e.send(TEM_UNDO)) ++undone;
    EXPECT_GT(undone, 0);
    EXPECT_LT(undone, 40);
    EXPECT_EQ(e.text().size(), 80u - 2u * undone);
    e.send(TEM_SETUNDOLIMIT, 0);
    EXPECT_EQ(e.send(TEM_CANREDO), 0);
}

// Byte and character counts of the last change, in a UTF-8 font and after
// a title; the serial grows with every change, undo included.
TEST(EditorUndo, LastChangeRecord) {
    TeEdit e("test-utf8", TES_TITLE);
    TECHANGEINFO c{};
    EXPECT_EQ(e.send(TEM_GETLASTCHANGE, 0, &c), 0);
    e.set_title("ti");
    EXPECT_EQ(e.send(TEM_GETLASTCHANGE, 0, &c), 0);  // the title is not the text
    e.set_text("a\xC3\xA9z");
    unsigned s1 = (unsigned)e.send(TEM_GETLASTCHANGE, 0, &c);
    EXPECT_EQ(s1, c.serial);
    EXPECT_EQ((std::vector<int>{c.start, c.removed, c.inserted, c.start_char, c.removed_chars, c.inserted_chars}),
              (std::vector<int>{0, 0, 4, 0, 0, 3}));
    e.set_cursor(2 + 1);
    e.set_cursor(2 + 3, true);
    e.send(TEM_INSERTTEXT, 3, "\xE4\xB8\x80");
    e.send(TEM_GETLASTCHANGE, 0, &c);
    EXPECT_EQ(c.serial, s1 + 1);
    EXPECT_EQ((std::vector<int>{c.start, c.removed, c.inserted, c.start_char, c.removed_chars, c.inserted_chars}),
              (std::vector<int>{1, 3, 3, 1, 2, 1}));
    undo_on(e);
    e.type("k");
    e.send(TEM_UNDO);
    e.send(TEM_GETLASTCHANGE, 0, &c);
    EXPECT_EQ(c.serial, s1 + 3);
    EXPECT_EQ((std::vector<int>{c.start, c.removed, c.inserted}), (std::vector<int>{4, 1, 0}));
}

// --- the random session -------------------------------------------------------------------

// The history as a model keeps it: the state before and after each step.
struct ModelStep {
    State before, after;
    int kind;
    bool closed;
    char last;  // last typed character, 0 if none
};

struct Model {
    std::vector<ModelStep> steps;
    size_t applied = 0;
    State loaded;

    void reset(const State& s) {
        steps.clear();
        applied = 0;
        loaded = s;
    }
    // A change of kind `k` from `before` to `after`, typed character `c` (0: none).
    void change(int k, const State& before, const State& after, char c) {
        bool no_sel = before.sel.first == before.sel.second;
        ModelStep* top = applied ? &steps[applied - 1] : nullptr;
        bool join = top && applied == steps.size() && !top->closed && top->kind == k && k != TE_EDIT_BLOCK &&
                    top->after == before && no_sel;
        if (!join) {
            steps.resize(applied);
            steps.push_back({before, after, k, k == TE_EDIT_BLOCK, 0});
            ++applied;
            top = &steps.back();
        }
        top->after = after;
        if (c && (c == '\n' || (c == ' ' && top->last && top->last != ' '))) top->closed = true;
        if (c) top->last = c;
    }
};

int limit_of(const TeEdit& e) { return (int)e.send(TEM_GETTEXTLIMIT); }

void random_session(unsigned seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    TeEdit e("test", TES_TITLE | TES_AUTOWRAP | HWS_VSCROLL, 160, 80, "start text\nsecond");
    undo_on(e);
    e.send(HM_SETFOCUS, e.top, 0);
    Model m;
    m.reset(state_of(e));
    te_set_clipboard("clip ");
    const char* chars = "abc  \nxy";
    for (int step = 0; step < 600; ++step) {
        State before = state_of(e);
        int kind = TE_EDIT_NONE;
        char typed = 0;
        bool overwrite = (e.ed()->flags & VOR_TEF_OVERWRITE) != 0;
        bool sel = before.sel.first != before.sel.second;
        int op = pick(100);
        if (op < 40) {
            typed = chars[pick(8)];
            e.type(std::string(1, typed));
            kind = overwrite && !sel ? TE_EDIT_OVERTYPE : TE_EDIT_TYPE;
        } else if (op < 50) {
            e.type("\b");
            kind = sel ? TE_EDIT_BLOCK : TE_EDIT_BACK;
        } else if (op < 56) {
            e.key(SCANCODE_DELETE);
            kind = sel ? TE_EDIT_BLOCK : TE_EDIT_DELETE;
        } else if (op < 66) {
            static const int moves[] = {SCANCODE_LEFT, SCANCODE_RIGHT, SCANCODE_HOME, SCANCODE_END, SCANCODE_UP};
            e.key(moves[pick(5)], pick(3) == 0 ? KS_SHIFT : 0);
        } else if (op < 69) {
            e.key(SCANCODE_X, KS_CTRL);
            kind = TE_EDIT_BLOCK;
        } else if (op < 72) {
            e.key(SCANCODE_V, KS_CTRL);
            kind = TE_EDIT_BLOCK;
        } else if (op < 74) {
            e.send(TEM_INSERTTEXT, 3, "INS");
            kind = TE_EDIT_BLOCK;
        } else if (op < 75) {
            e.key(SCANCODE_INSERT);
        } else if (op < 76) {
            int chars_now = (int)e.text().size();
            e.send(TEM_SETTEXTLIMIT, pick(2) ? chars_now + pick(4) : -1);
        } else if (op < 77) {
            e.set_title(pick(2) ? "T: " : "");
            m.reset(state_of(e));
            continue;
        } else {
            int n = 1 + pick(4);
            bool redo = op >= 90;
            for (int i = 0; i < n; ++i) {
                State now = state_of(e);
                bool has = redo ? m.applied < m.steps.size() : m.applied > 0;
                const State* target = !has ? nullptr : redo ? &m.steps[m.applied].after : &m.steps[m.applied - 1].before;
                int lim = limit_of(e);
                bool over = target && lim >= 0 && (int)target->text.size() > lim && target->text.size() > now.text.size();
                LRESULT r = e.send(redo ? TEM_REDO : TEM_UNDO);
                ASSERT_EQ(r, has && !over ? 1 : 0) << "step " << step << (redo ? " redo" : " undo");
                if (r) {
                    ASSERT_EQ(state_of(e), *target) << "step " << step;
                    if (redo) {
                        ++m.applied;
                    } else {
                        --m.applied;
                    }
                    for (ModelStep& s : m.steps) s.closed = s.closed || &s == &m.steps[redo ? m.applied - 1 : m.applied];
                } else {
                    ASSERT_EQ(state_of(e), now);
                }
            }
            if (step % 50 == 0) {
                ASSERT_TRUE(te_pixel_identity(e.top, e.edit, "after undo or redo"));
            }
            continue;
        }
        State after = state_of(e);
        if (kind != TE_EDIT_NONE && after != before) m.change(kind, before, after, typed);
    }
    // Undoing everything brings back the text as loaded (or as the last
    // title change left it); redoing everything, the last text.
    while (e.send(TEM_REDO)) {}
    State end = state_of(e);
    e.send(TEM_SETTEXTLIMIT, -1);
    while (e.send(TEM_UNDO)) {}
    EXPECT_EQ(e.text(), m.loaded.text);
    ASSERT_TRUE(te_pixel_identity(e.top, e.edit, "everything undone"));
    while (e.send(TEM_REDO)) {}
    EXPECT_EQ(state_of(e), end);
}

TEST(EditorUndo, RandomSessionAgainstAModel) {
    for (unsigned seed = 1; seed <= 6; ++seed) random_session(seed);
}

// --- memory ------------------------------------------------------------------------------

// Every allocation of a session with undo fails once: nothing of the text is
// lost, and whatever the history keeps, undoing it only ever goes back to
// texts the session had.
TEST(EditorUndo, EveryAllocationMayFail) {
    auto session = [](TeEdit& e, std::vector<std::string>* seen) {
        auto note = [&] { seen->push_back(e.text()); };
        note();
        for (char c : std::string("hello world")) {
            e.type(std::string(1, c));
            note();
        }
        e.send(TEM_INSERTTEXT, 6, "pasted");
        note();
        e.type("\b\b");
        note();
        e.send(TEM_UNDO);
        note();
        e.send(TEM_UNDO);
        note();
        e.send(TEM_REDO);
        note();
        e.key(SCANCODE_HOME);
        e.key(SCANCODE_DELETE);
        note();
    };
    long clean = 0;
    {
        TeEdit e;
        undo_on(e);
        std::vector<std::string> seen;
        tvkTestResetAllocationCount();
        session(e, &seen);
        clean = tvkTestAllocationCount();
    }
    ASSERT_GT(clean, 3);
    for (long n = 1; n <= clean; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        TeEdit e;
        undo_on(e);
        std::vector<std::string> seen;
        tvkTestResetAllocationCount();
        tvkTestFailAllocation(n);
        session(e, &seen);
        tvkTestFailAllocation(0);
        while (e.send(TEM_UNDO)) {
            const std::string t = e.text();
            ASSERT_NE(std::find(seen.begin(), seen.end(), t), seen.end()) << "undo reached \"" << t << "\"";
        }
    }
}

}  // namespace
