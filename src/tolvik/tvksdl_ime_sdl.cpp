// The SDL2 backend's text input mapping. See tvksdl_ime.h.
#include "tvksdl_ime.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "tvkdesktop.h"

namespace {

// The bytes of a fixed text field of an event, up to its zero byte.
int field_length(const char* text, size_t size) {
    // A field filled to its end may lack the zero byte, so the search stops at size; a null text
    // counts as empty.
    size_t n = text ? strnlen(text, size) : 0;
    return n > INT_MAX ? INT_MAX : (int)n;
}

int composition(const char* text, int n, int cursor, TvkSdlImeState* state, TvkSdlTextMessage* out) {
    if (n <= 0) {
        if (!state->composing) return 0;
        // Cleared here so that a second empty text makes no second cancel.
        state->composing = false;
        out[0] = TvkSdlTextMessage{HM_IMECOMPOSITION, TVKCOMP_CANCEL, nullptr, 0, 0};
        return 1;
    }
    state->composing = true;
    // The text is not copied: the message is valid only as long as the event's text.
    out[0] = TvkSdlTextMessage{HM_IMECOMPOSITION, TVKCOMP_UPDATE, text, n, cursor};
    return 1;
}

int typed(const char* text, int n, TvkSdlImeState* state, TvkSdlTextMessage* out) {
    if (n <= 0) return 0;
    // The first text after an update is the commit, sent whole; clearing the flag makes the next
    // one typed text again.
    if (state->composing) {
        state->composing = false;
        out[0] = TvkSdlTextMessage{HM_IMECOMPOSITION, TVKCOMP_COMMIT, text, n, 0};
        return 1;
    }
    int count = 0;
    // Stops at the capacity of out, whatever the text holds.
    for (size_t i = 0; i < (size_t)n && count < kTvkSdlMaxTextMessages;) {
        size_t k;
        uint32_t code = tvkPackChar(text + i, (size_t)n - i, &k);
        out[count++] = TvkSdlTextMessage{HM_CHAR, (WPARAM)code, nullptr, 0, 0};
        // tvkPackChar reports in k how many bytes the character took.
        i += k;
    }
    return count;
}

}  // namespace

int tvkSdlTextMessages(const SDL_Event& e, TvkSdlImeState* state, TvkSdlTextMessage* out) {
    if (!state || !out) return 0;
    switch (e.type) {
        case SDL_TEXTEDITING:
            return composition(e.edit.text, field_length(e.edit.text, sizeof e.edit.text), e.edit.start, state, out);
#if SDL_VERSION_ATLEAST(2, 0, 22)
        case SDL_TEXTEDITING_EXT:
            // Here the text is a pointer, not an array, so sizeof would measure the pointer; the
            // zero byte alone ends it.
            return composition(e.editExt.text, field_length(e.editExt.text, SIZE_MAX), e.editExt.start, state, out);
#endif
        case SDL_TEXTINPUT:
            return typed(e.text.text, field_length(e.text.text, sizeof e.text.text), state, out);
        default:
            return 0;
    }
}
