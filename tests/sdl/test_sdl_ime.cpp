// The SDL backend's text events as host messages (tvksdl_ime.h): events
// made by hand, no display. A session of events runs through the mapping
// and every message it makes is compared, in order; then the messages of a
// session reach an editor as the backend sends them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/editor_fixture.h"
#include "tolvik/tvkdesktop.h"
#include "tolvik/tvksdl_ime.h"

namespace {

SDL_Event editing(const char* text, int start) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    strncpy(e.edit.text, text, sizeof e.edit.text - 1);
    e.edit.start = start;
    return e;
}

SDL_Event input(const std::string& bytes) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    memcpy(e.text.text, bytes.data(), std::min(bytes.size(), sizeof e.text.text));
    return e;
}

// A message as text: "char 0x61", "update "ab" 1", "commit "x"", "cancel".
std::string describe(const TvkSdlTextMessage& m) {
    char code[32];
    if (m.message == HM_CHAR) {
        snprintf(code, sizeof code, "char 0x%lx", (unsigned long)m.wParam);
        return code;
    }
    if (m.message != HM_IMECOMPOSITION) return "other";
    std::string text = m.text ? "\"" + std::string(m.text, (size_t)m.length) + "\"" : "null";
    switch (m.wParam) {
        case TVKCOMP_UPDATE: return "update " + text + " " + std::to_string(m.cursor);
        case TVKCOMP_COMMIT: return "commit " + text;
        case TVKCOMP_CANCEL: return "cancel " + text;
        default: return "action?";
    }
}

std::vector<std::string> run(const std::vector<SDL_Event>& events, TvkSdlImeState* state) {
    std::vector<std::string> got;
    for (const SDL_Event& e : events) {
        TvkSdlTextMessage out[kTvkSdlMaxTextMessages];
        int n = tvkSdlTextMessages(e, state, out);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, kTvkSdlMaxTextMessages);
        for (int i = 0; i < n; ++i) got.push_back(describe(out[i]));
    }
    return got;
}

struct Session {
    const char* name;
    std::vector<SDL_Event> events;
    std::vector<std::string> messages;
    bool composing_after;
};

TEST(SdlTextMapping, Sessions) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    const Session sessions[] = {
        {"typing", {input("ab")}, {"char 0x61", "char 0x62"}, false},
        {"typing multi-byte and invalid bytes",
         {input("\xE4\xB8\xAD\xFF\xC3")},
         {"char 0xadb8e4", "char 0xff", "char 0xc3"},
         false},
        {"compose and commit",
         {editing("n", 1), editing("ni", 2), editing("\xE4\xBD\xA0", 0), input("\xE4\xBD\xA0")},
         {"update \"n\" 1", "update \"ni\" 2", "update \"\xE4\xBD\xA0\" 0", "commit \"\xE4\xBD\xA0\""},
         false},
        {"compose and cancel", {editing("ka", 2), editing("", 0)}, {"update \"ka\" 2", "cancel null"}, false},
        {"an empty edit without a composition", {editing("", 0)}, {}, false},
        {"cancel then the text: typed", {editing("a", 1), editing("", 0), input("a")},
         {"update \"a\" 1", "cancel null", "char 0x61"}, false},
        {"still composing", {editing("x", 5)}, {"update \"x\" 5"}, true},
        {"other events map to nothing", {key, input("")}, {}, false},
    };
    for (const Session& s : sessions) {
        TvkSdlImeState state;
        EXPECT_EQ(run(s.events, &state), s.messages) << s.name;
        EXPECT_EQ(state.composing, s.composing_after) << s.name;
    }
}

TEST(SdlTextMapping, FullTextFieldAndExtendedEvents) {
    TvkSdlImeState state;
    // 32 bytes and no zero byte: every byte a character of its own.
    std::vector<std::string> got = run({input(std::string(32, 'z'))}, &state);
    ASSERT_EQ(got.size(), 32u);
    EXPECT_EQ(got.front(), "char 0x7a");
    TvkSdlTextMessage out[kTvkSdlMaxTextMessages];
    SDL_Event a = input("a");
    EXPECT_EQ(tvkSdlTextMessages(a, nullptr, out), 0);
    EXPECT_EQ(tvkSdlTextMessages(a, &state, nullptr), 0);
#if SDL_VERSION_ATLEAST(2, 0, 22)
    std::string long_text(100, 'q');
    SDL_Event ext{};
    ext.type = SDL_TEXTEDITING_EXT;
    ext.editExt.text = long_text.data();
    ext.editExt.start = 7;
    EXPECT_EQ(run({ext}, &state), std::vector<std::string>{"update \"" + long_text + "\" 7"});
    ext.editExt.text = nullptr;  // no text: the composition ends
    EXPECT_EQ(run({ext}, &state), std::vector<std::string>{"cancel null"});
#endif
}

// The messages of a session sent to the focus window as the backend sends
// them: the composition shows and commits as one edit.
TEST(SdlTextMapping, ReachesTheFocusEditor) {
    tvkResetHost();
    {
        TeEdit h("test-utf8");
        SetFocus(h.edit);
        TvkSdlImeState state;
        for (const SDL_Event& e : {editing("n", 1), editing("\xE4\xBD\xA0", 1), input("\xE4\xBD\xA0")}) {
            TvkSdlTextMessage out[kTvkSdlMaxTextMessages];
            int n = tvkSdlTextMessages(e, &state, out);
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(out[i].message, HM_IMECOMPOSITION);
                EXPECT_TRUE(tvkDesktopCompose((int)out[i].wParam, out[i].text, (size_t)out[i].length, out[i].cursor));
            }
            if (e.type == SDL_TEXTEDITING) {
                EXPECT_EQ(h.text(), "") << "a composition is not in the text";
            }
        }
        EXPECT_EQ(h.text(), "\xE4\xBD\xA0");
        EXPECT_EQ(h.ed()->compose, nullptr);
    }
    tvkResetHost();
    EXPECT_FALSE(tvkDesktopCompose(TVKCOMP_CANCEL, nullptr, 0, 0)) << "no focus window";
}

}  // namespace
