// The SDL2 backend's text input: what SDL's text events become for the
// focus window, as a pure function of the event and the input method's state,
// so that the mapping is testable without a display.
//
//  - SDL_TEXTEDITING and SDL_TEXTEDITING_EXT carry the input method's
//    composition: a text becomes HM_IMECOMPOSITION TVKCOMP_UPDATE with the
//    event's cursor (`start`, in characters); an empty text ends a
//    composition with TVKCOMP_CANCEL (and is nothing without one).
//  - SDL_TEXTINPUT while composing is the input method's commit: one
//    HM_IMECOMPOSITION TVKCOMP_COMMIT with the text. Otherwise it is typed
//    text: one HM_CHAR per character, packed as tvkPackChar packs it.
//    An input method that ends its composition with an empty
//    SDL_TEXTEDITING before the SDL_TEXTINPUT thus cancels, and its text
//    arrives as typed characters: the same text, in the steps typing makes.
// Every other event maps to nothing.
#pragma once

#include <SDL.h>

#include "tolvik/tolvik.h"

// One message for the focus window. The text points into the event.
struct TvkSdlTextMessage {
    int message;       // HM_CHAR or HM_IMECOMPOSITION
    WPARAM wParam;     // HM_CHAR: the character code; HM_IMECOMPOSITION: TVKCOMP_*
    const char* text;  // HM_IMECOMPOSITION: the text (null for a cancel)
    int length;        // its bytes
    int cursor;        // TVKCOMP_UPDATE: the cursor in characters
};

// What the mapping remembers between events.
struct TvkSdlImeState {
    bool composing = false;  // an update was sent and no commit or cancel since
};

// The most messages one event makes: an SDL_TEXTINPUT of one-byte characters.
constexpr int kTvkSdlMaxTextMessages = 32;

// Writes the messages of `e` to out (room for kTvkSdlMaxTextMessages) and
// answers how many; 0 for an event that is no text event.
int tvkSdlTextMessages(const SDL_Event& e, TvkSdlImeState* state, TvkSdlTextMessage* out);
