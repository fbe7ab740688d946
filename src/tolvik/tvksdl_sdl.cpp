// The SDL2 backend: presenting, caret blink, alert flash, resizing, the
// translation of SDL input into desktop input, and the desktop clipboard.
// See tvksdl.h.
#include "tolvik/sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tvkbackend.h"
#include "tvkdesktop.h"
#include "tvksdl_ime.h"

namespace {

// Length of one phase: 530 ms shown, then 530 ms hidden.
constexpr Uint32 kBlinkMs = 530;
constexpr int kMaxDispatchPerRound = 100000;  // a window posting forever cannot starve the input

// All state of the one open window. A set `window` means open. Assigning Sdl{} resets everything
// but releases none of the SDL objects, so they must be destroyed first.
struct Sdl {
    HWND top = 0;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;  // the composed frame, uploaded at every rendering
    // Size the texture was made with, both 0 without one; render compares them with the frame to
    // see when a new texture is needed.
    int texW = 0, texH = 0;
    TvkSurface frame;     // surface, caret and flash, as last rendered
    bool caret = false;  // the host shows a caret over the window
    RECT caretRect{};
    bool caretOn = true;  // blink phase
    Uint32 blinkAt = 0;   // next blink toggle
    // GetPingCount as last seen; step_blink_and_flash starts a flash when it differs.
    long pings = 0;
    Uint32 flashUntil = 0;  // while no flash is due: kept at the present time (see tvkFlashShowing)
    bool flashing = false;  // the last rendering showed the flash
    bool dirty = true;    // the window needs rendering
    // Last pointer place from button and motion events; handle uses it as the place of a wheel
    // event.
    int mouseX = 0, mouseY = 0;
    SDL_Cursor* arrow = nullptr;
    SDL_Cursor* ibeam = nullptr;
    // The cursor last passed on, so that SDL_SetCursor is called on a change and not at every
    // pump.
    HCURSOR shownCursor = 0;
    TvkSdlImeState ime;
};

Sdl g;

// --- keys ----------------------------------------------------------------------------

struct KeyMap {
    SDL_Scancode sdl;
    int linux;
};

// Physical keys by position; letters are mapped by the layout's letter instead.
const KeyMap kKeys[] = {
    {SDL_SCANCODE_ESCAPE, SCANCODE_ESCAPE},            {SDL_SCANCODE_1, SCANCODE_1},
    {SDL_SCANCODE_2, SCANCODE_2},                      {SDL_SCANCODE_3, SCANCODE_3},
    {SDL_SCANCODE_4, SCANCODE_4},                      {SDL_SCANCODE_5, SCANCODE_5},
    {SDL_SCANCODE_6, SCANCODE_6},                      {SDL_SCANCODE_7, SCANCODE_7},
    {SDL_SCANCODE_8, SCANCODE_8},                      {SDL_SCANCODE_9, SCANCODE_9},
    {SDL_SCANCODE_0, SCANCODE_0},                      {SDL_SCANCODE_MINUS, SCANCODE_MINUS},
    {SDL_SCANCODE_EQUALS, SCANCODE_EQUALS},            {SDL_SCANCODE_BACKSPACE, SCANCODE_BACKSPACE},
    {SDL_SCANCODE_TAB, SCANCODE_TAB},                  {SDL_SCANCODE_Q, SCANCODE_Q},
    {SDL_SCANCODE_W, SCANCODE_W},                      {SDL_SCANCODE_E, SCANCODE_E},
    {SDL_SCANCODE_R, SCANCODE_R},                      {SDL_SCANCODE_T, SCANCODE_T},
    {SDL_SCANCODE_Y, SCANCODE_Y},                      {SDL_SCANCODE_U, SCANCODE_U},
    {SDL_SCANCODE_I, SCANCODE_I},                      {SDL_SCANCODE_O, SCANCODE_O},
    {SDL_SCANCODE_P, SCANCODE_P},                      {SDL_SCANCODE_LEFTBRACKET, SCANCODE_LEFTBRACKET},
    {SDL_SCANCODE_RIGHTBRACKET, SCANCODE_RIGHTBRACKET}, {SDL_SCANCODE_RETURN, SCANCODE_ENTER},
    {SDL_SCANCODE_LCTRL, SCANCODE_LEFTCTRL},           {SDL_SCANCODE_A, SCANCODE_A},
    {SDL_SCANCODE_S, SCANCODE_S},                      {SDL_SCANCODE_D, SCANCODE_D},
    {SDL_SCANCODE_F, SCANCODE_F},                      {SDL_SCANCODE_G, SCANCODE_G},
    {SDL_SCANCODE_H, SCANCODE_H},                      {SDL_SCANCODE_J, SCANCODE_J},
    {SDL_SCANCODE_K, SCANCODE_K},                      {SDL_SCANCODE_L, SCANCODE_L},
    {SDL_SCANCODE_SEMICOLON, SCANCODE_SEMICOLON},      {SDL_SCANCODE_APOSTROPHE, SCANCODE_APOSTROPHE},
    {SDL_SCANCODE_GRAVE, SCANCODE_GRAVE},              {SDL_SCANCODE_LSHIFT, SCANCODE_LEFTSHIFT},
    {SDL_SCANCODE_BACKSLASH, SCANCODE_BACKSLASH},      {SDL_SCANCODE_Z, SCANCODE_Z},
    {SDL_SCANCODE_X, SCANCODE_X},                      {SDL_SCANCODE_C, SCANCODE_C},
    {SDL_SCANCODE_V, SCANCODE_V},                      {SDL_SCANCODE_B, SCANCODE_B},
    {SDL_SCANCODE_N, SCANCODE_N},                      {SDL_SCANCODE_M, SCANCODE_M},
    {SDL_SCANCODE_COMMA, SCANCODE_COMMA},              {SDL_SCANCODE_PERIOD, SCANCODE_PERIOD},
    {SDL_SCANCODE_SLASH, SCANCODE_SLASH},              {SDL_SCANCODE_RSHIFT, SCANCODE_RIGHTSHIFT},
    {SDL_SCANCODE_KP_MULTIPLY, SCANCODE_KP_MULTIPLY},  {SDL_SCANCODE_LALT, SCANCODE_LEFTALT},
    {SDL_SCANCODE_SPACE, SCANCODE_SPACE},              {SDL_SCANCODE_CAPSLOCK, SCANCODE_CAPSLOCK},
    {SDL_SCANCODE_F1, SCANCODE_F1},                    {SDL_SCANCODE_F2, SCANCODE_F2},
    {SDL_SCANCODE_F3, SCANCODE_F3},                    {SDL_SCANCODE_F4, SCANCODE_F4},
    {SDL_SCANCODE_F5, SCANCODE_F5},                    {SDL_SCANCODE_F6, SCANCODE_F6},
    {SDL_SCANCODE_F7, SCANCODE_F7},                    {SDL_SCANCODE_F8, SCANCODE_F8},
    {SDL_SCANCODE_F9, SCANCODE_F9},                    {SDL_SCANCODE_F10, SCANCODE_F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, SCANCODE_NUMLOCK},     {SDL_SCANCODE_SCROLLLOCK, SCANCODE_SCROLLLOCK},
    {SDL_SCANCODE_KP_7, SCANCODE_KP_7},                {SDL_SCANCODE_KP_8, SCANCODE_KP_8},
    {SDL_SCANCODE_KP_9, SCANCODE_KP_9},                {SDL_SCANCODE_KP_MINUS, SCANCODE_KP_MINUS},
    {SDL_SCANCODE_KP_4, SCANCODE_KP_4},                {SDL_SCANCODE_KP_5, SCANCODE_KP_5},
    {SDL_SCANCODE_KP_6, SCANCODE_KP_6},                {SDL_SCANCODE_KP_PLUS, SCANCODE_KP_PLUS},
    {SDL_SCANCODE_KP_1, SCANCODE_KP_1},                {SDL_SCANCODE_KP_2, SCANCODE_KP_2},
    {SDL_SCANCODE_KP_3, SCANCODE_KP_3},                {SDL_SCANCODE_KP_0, SCANCODE_KP_0},
    {SDL_SCANCODE_KP_PERIOD, SCANCODE_KP_PERIOD},      {SDL_SCANCODE_NONUSBACKSLASH, SCANCODE_NONUSBACKSLASH},
    {SDL_SCANCODE_F11, SCANCODE_F11},                  {SDL_SCANCODE_F12, SCANCODE_F12},
    {SDL_SCANCODE_KP_ENTER, SCANCODE_KP_ENTER},        {SDL_SCANCODE_RCTRL, SCANCODE_RIGHTCTRL},
    {SDL_SCANCODE_KP_DIVIDE, SCANCODE_KP_DIVIDE},      {SDL_SCANCODE_PRINTSCREEN, SCANCODE_PRINTSCREEN},
    {SDL_SCANCODE_RALT, SCANCODE_RIGHTALT},            {SDL_SCANCODE_HOME, SCANCODE_HOME},
    {SDL_SCANCODE_UP, SCANCODE_UP},                    {SDL_SCANCODE_PAGEUP, SCANCODE_PAGEUP},
    {SDL_SCANCODE_LEFT, SCANCODE_LEFT},                {SDL_SCANCODE_RIGHT, SCANCODE_RIGHT},
    {SDL_SCANCODE_END, SCANCODE_END},                  {SDL_SCANCODE_DOWN, SCANCODE_DOWN},
    {SDL_SCANCODE_PAGEDOWN, SCANCODE_PAGEDOWN},        {SDL_SCANCODE_INSERT, SCANCODE_INSERT},
    {SDL_SCANCODE_DELETE, SCANCODE_DELETE},            {SDL_SCANCODE_PAUSE, SCANCODE_PAUSE},
    {SDL_SCANCODE_LGUI, SCANCODE_LEFTMETA},            {SDL_SCANCODE_RGUI, SCANCODE_RIGHTMETA},
    {SDL_SCANCODE_APPLICATION, SCANCODE_MENU},
};

// Linux codes of the letters a..z (their places on a US keyboard).
const int kLetters[26] = {SCANCODE_A, SCANCODE_B, SCANCODE_C, SCANCODE_D, SCANCODE_E, SCANCODE_F, SCANCODE_G,
                          SCANCODE_H, SCANCODE_I, SCANCODE_J, SCANCODE_K, SCANCODE_L, SCANCODE_M, SCANCODE_N,
                          SCANCODE_O, SCANCODE_P, SCANCODE_Q, SCANCODE_R, SCANCODE_S, SCANCODE_T, SCANCODE_U,
                          SCANCODE_V, SCANCODE_W, SCANCODE_X, SCANCODE_Y, SCANCODE_Z};

// Letters go by the symbol the layout gives, so on a French keyboard the key at the US Q place,
// which types a, answers SCANCODE_A. Everything else, including the letter keys of a layout
// without Latin letters, goes by physical place. 0 means no code, and handle drops such a key.
int linux_code(const SDL_Keysym& k) {
    if (k.sym >= SDLK_a && k.sym <= SDLK_z) return kLetters[k.sym - SDLK_a];
    for (const KeyMap& m : kKeys)
        if (m.sdl == k.scancode) return m.linux;
    return 0;
}

// The way back, by physical place alone; tvkSdlPushKey then asks SDL for the symbol at that place.
SDL_Scancode sdl_scancode(int code) {
    for (const KeyMap& m : kKeys)
        if (m.linux == code) return m.sdl;
    return SDL_SCANCODE_UNKNOWN;
}

// Keeps left and right apart. Alt, the GUI keys and the locks have no flag here and are dropped.
DWORD key_flags(Uint16 mod) {
    DWORD f = 0;
    if (mod & KMOD_LSHIFT) f |= KS_LEFTSHIFT;
    if (mod & KMOD_RSHIFT) f |= KS_RIGHTSHIFT;
    if (mod & KMOD_LCTRL) f |= KS_LEFTCTRL;
    if (mod & KMOD_RCTRL) f |= KS_RIGHTCTRL;
    return f;
}

// Inverse of key_flags for its four flags, so modifiers put into a synthetic key event come out
// unchanged in handle.
Uint16 sdl_mod(DWORD f) {
    Uint16 m = 0;
    if (f & KS_LEFTSHIFT) m |= KMOD_LSHIFT;
    if (f & KS_RIGHTSHIFT) m |= KMOD_RSHIFT;
    if (f & KS_LEFTCTRL) m |= KMOD_LCTRL;
    if (f & KS_RIGHTCTRL) m |= KMOD_RCTRL;
    return m;
}

// --- desktop clipboard -------------------------------------------------------------------

bool clip_get(std::string* text, void*) {
    if (!SDL_HasClipboardText()) return false;
    char* t = SDL_GetClipboardText();
    if (!t) return false;
    text->assign(t);
    // SDL allocated the text and the caller must free it; `text` holds its own copy by now.
    SDL_free(t);
    return true;
}

void clip_set(const std::string& text, void*) { SDL_SetClipboardText(text.c_str()); }

// --- presenting ------------------------------------------------------------------------

void present_hook(HWND top, const TvkSurface* s, const RECT* caret, void*) {
    // Keeps state for the next render and draws nothing itself. Other windows are ignored, and the
    // surface pointer is not stored: render fetches the surface anew.
    if (top != g.top || !s) return;
    // True when the caret appears, disappears or changes its rectangle. An unmoved caret keeps its
    // blink phase through repeated presents.
    bool moved = (caret != nullptr) != g.caret || (caret && memcmp(caret, &g.caretRect, sizeof(RECT)) != 0);
    g.caret = caret != nullptr;
    if (caret) g.caretRect = *caret;
    if (moved) {  // a caret that moves shows at once, then blinks
        g.caretOn = true;
        g.blinkAt = SDL_GetTicks() + kBlinkMs;
    }
    // The input method opens its candidates beside the caret.
    if (moved && caret) {
        // RECT holds edges, SDL_Rect a size: {10,20,12,36} becomes x 10, y 20, width 2, height 16.
        SDL_Rect r{caret->left, caret->top, caret->right - caret->left, caret->bottom - caret->top};
        SDL_SetTextInputRect(&r);
    }
    // Set even when the caret stayed, as the surface's pixels may have changed.
    g.dirty = true;
}

// The frame is composed by the host (tvkComposeFrame) and shown 1:1; what of
// the window lies beyond the surface (for a moment while resizing) is grey.
void render(Uint32 now) {
    const TvkSurface* s = tvkGetSurface(g.top);
    if (s) tvkComposeFrame(*s, g.caret && g.caretOn ? &g.caretRect : nullptr, now, g.flashUntil, &g.frame);
    // Without a surface the size is 0 by 0: the texture is dropped and the window shows the plain
    // grey.
    int w = s ? g.frame.width : 0, h = s ? g.frame.height : 0;
    // After a failed creation the texture is null, so the next rendering tries again.
    if (!g.texture || g.texW != w || g.texH != h) {
        if (g.texture) SDL_DestroyTexture(g.texture);
        g.texture = w > 0 && h > 0 ? SDL_CreateTexture(g.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h)
                                   : nullptr;
        g.texW = g.texture ? w : 0;
        g.texH = g.texture ? h : 0;
    }
    SDL_SetRenderDrawColor(g.renderer, 0xEE, 0xEE, 0xEE, 255);
    SDL_RenderClear(g.renderer);
    if (g.texture) {
        // The last argument is the length of a row in bytes. Texture and frame have the same size
        // here, so the rows match.
        SDL_UpdateTexture(g.texture, nullptr, g.frame.pixels.data(), g.texW * (int)sizeof(gal_pixel));
        SDL_Rect dst{0, 0, g.texW, g.texH};
        SDL_RenderCopy(g.renderer, g.texture, nullptr, &dst);
    }
    SDL_RenderPresent(g.renderer);
    g.dirty = false;
}

void update_cursor() {
    HCURSOR c = GetCurrentCursor();
    if (c == g.shownCursor) return;
    g.shownCursor = c;
    // GetSystemCursor(1) shows as the I-beam, any other cursor as the arrow. If SDL could not make
    // the shape, the present one stays.
    SDL_Cursor* s = c == GetSystemCursor(1) ? g.ibeam : g.arrow;
    if (s) SDL_SetCursor(s);
}

// --- input -----------------------------------------------------------------------------

// Text and the input method's composition, to the focus window.
void send_text(const SDL_Event& e) {
    TvkSdlTextMessage m[kTvkSdlMaxTextMessages];
    int n = tvkSdlTextMessages(e, &g.ime, m);
    // SDL's text events carry no modifiers, so the current keyboard state supplies them.
    DWORD flags = key_flags(SDL_GetModState());
    for (int i = 0; i < n; ++i) {
        if (m[i].message == HM_CHAR) {
            // Asked anew for every character, since handling the one before may have moved the
            // focus.
            if (GetFocus()) tvkInjectKey(HM_CHAR, m[i].wParam, flags);
        } else {
            tvkDesktopCompose((int)m[i].wParam, m[i].text, (size_t)m[i].length, m[i].cursor);
        }
    }
#if SDL_VERSION_ATLEAST(2, 0, 22)
    // The receiver owns the text of this event. It is freed only after the loop, because the
    // messages point into it.
    if (e.type == SDL_TEXTEDITING_EXT) SDL_free(e.editExt.text);
#endif
}

void resized(int w, int h) {
    RECT r;
    if (!GetWindowRect(g.top, &r)) return;
    // The position is kept and only the size follows SDL. The test spares a MoveWindow when the
    // sizes already agree, as they may right after opening.
    if (r.right - r.left != w || r.bottom - r.top != h) MoveWindow(g.top, r.left, r.top, w, h);
}

void handle(const SDL_Event& e) {
    switch (e.type) {
        // A request, not an end: the top window decides what HM_CLOSE does, and tvkSdlPump stops
        // once the window is gone.
        case SDL_QUIT: SendMessage(g.top, HM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resized(e.window.data1, e.window.data2);
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) SendMessage(g.top, HM_CLOSE, 0, 0);
            // Applies to all window events, so a window uncovered or restored is drawn again too.
            g.dirty = true;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Modifiers come from the event itself, which is how those given to tvkSdlPushKey get
            // through.
            if (int code = linux_code(e.key.keysym))
                tvkDesktopKey(g.top, code, key_flags(e.key.keysym.mod), e.type == SDL_KEYDOWN);
            break;
        case SDL_TEXTEDITING:
#if SDL_VERSION_ATLEAST(2, 0, 22)
        case SDL_TEXTEDITING_EXT:
#endif
        case SDL_TEXTINPUT:
            send_text(e);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT) break;
            g.mouseX = e.button.x;
            g.mouseY = e.button.y;
            // While the button is down the mouse is captured, so a drag that leaves the window
            // still delivers its motion and its release.
            SDL_CaptureMouse(e.type == SDL_MOUSEBUTTONDOWN ? SDL_TRUE : SDL_FALSE);
            tvkDesktopButton(g.top, e.button.x, e.button.y, e.type == SDL_MOUSEBUTTONDOWN, e.button.clicks,
                             key_flags(SDL_GetModState()));
            break;
        case SDL_MOUSEMOTION:
            g.mouseX = e.motion.x;
            g.mouseY = e.motion.y;
            // Whether the left button is held is read from the event, so it fits the moment of the
            // motion and also works for tvkSdlPushMotion.
            tvkDesktopMotion(g.top, e.motion.x, e.motion.y,
                             key_flags(SDL_GetModState()) | ((e.motion.state & SDL_BUTTON_LMASK) ? KS_LEFTBUTTON : 0));
            break;
        case SDL_MOUSEWHEEL: {
            // A flipped wheel reports both axes with the opposite sign; a y of -1 becomes 1 again.
            int flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
            tvkDesktopWheel(g.top, g.mouseX, g.mouseY, e.wheel.x * flip, e.wheel.y * flip, key_flags(SDL_GetModState()));
            break;
        }
        // Returns rather than breaks, so events of no interest do not restart the blink below.
        default: return;
    }
    // Input shows the caret at once; the blink starts over.
    if (e.type != SDL_WINDOWEVENT && e.type != SDL_MOUSEMOTION) {
        g.caretOn = true;
        g.blinkAt = SDL_GetTicks() + kBlinkMs;
        g.dirty = true;
    }
}

// Dispatches every pending message and paint; false after HM_QUIT.
bool dispatch_all() {
    MSG m;
    // The cap is tested before PeekMessage: a message taken but not dispatched would be lost. What
    // remains at the cap waits for the next pump.
    for (int i = 0; i < kMaxDispatchPerRound && PeekMessage(&m); ++i) {
        // Leaves at once, with whatever follows still in the queue.
        if (m.message == HM_QUIT) return false;
        DispatchMessage(&m);
    }
    return true;
}

// The longest tvkSdlPump may sleep: the caller's timeout, cut down to the nearest thing to do.
// With a timeout of 1000, a blink in 300 ms and a timer in 120 ms it answers 120. A negative
// timeout counts as 0.
Uint32 wait_budget(int timeout_ms) {
    Uint32 now = SDL_GetTicks();
    long t = timeout_ms < 0 ? 0 : timeout_ms;
    if (g.caret) t = std::min<long>(t, (long)(g.blinkAt - now) > 0 ? (long)(g.blinkAt - now) : 0);
    if (tvkFlashShowing(now, g.flashUntil)) t = std::min<long>(t, (long)(g.flashUntil - now));
    // A negative delay means no timer is set and must not shorten the wait.
    long timer = tvkNextTimerDelay();
    if (timer >= 0) t = std::min(t, timer);
    long repeat = tvkDesktopTick();
    if (repeat >= 0) t = std::min(t, repeat);
    return (Uint32)std::max<long>(t, 0);
}

void step_blink_and_flash(Uint32 now) {
    // SDL_TICKS_PASSED compares by signed difference and so survives the wrap of the 32-bit tick
    // count.
    if (g.caret && SDL_TICKS_PASSED(now, g.blinkAt)) {
        g.caretOn = !g.caretOn;
        // Counted from now, so after a long pause the caret toggles once instead of catching up.
        g.blinkAt = now + kBlinkMs;
        g.dirty = true;
    }
    // Several pings between two pumps make one flash; a ping during a flash extends it. This comes
    // before the test below so that a new flash shows in this same round.
    if (GetPingCount() != g.pings) {
        g.pings = GetPingCount();
        g.flashUntil = now + kTvkFlashMs;
        g.dirty = true;
    }
    bool f = tvkFlashShowing(now, g.flashUntil) != FALSE;
    if (!f) g.flashUntil = now;           // an ended flash never comes round again with the clock
    if (f != g.flashing) g.dirty = true;  // the flash starts or ends
    g.flashing = f;
}

// SDL copies the event into its queue, so the caller's local may go out of scope. Nothing is
// handled until the next tvkSdlPump.
void push(SDL_Event& e) {
    e.common.timestamp = SDL_GetTicks();
    SDL_PushEvent(&e);
}

}  // namespace

BOOL tvkSdlOpen(HWND top) {
    RECT r;
    // One window at a time: a second open fails until tvkSdlClose has run.
    if (g.window || !GetWindowRect(top, &r)) return FALSE;
    // The click that gives the window focus also arrives as a button event, not merely as an
    // activation.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The input method shows its candidates itself (the control draws only
    // the composition, inline); a composition too long for one event arrives
    // whole, as SDL_TEXTEDITING_EXT.
#ifdef SDL_HINT_IME_SHOW_UI
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
#endif
#ifdef SDL_HINT_IME_SUPPORT_EXTENDED_TEXT
    // Without this hint SDL sends no SDL_TEXTEDITING_EXT. It is set before SDL_Init so that it is
    // in place when the video driver starts.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
#endif
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return FALSE;
    const char* title = GetWindowCaption(top);
    g = Sdl{};
    g.window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, r.right - r.left,
                                r.bottom - r.top, SDL_WINDOW_RESIZABLE);
    if (g.window) g.renderer = SDL_CreateRenderer(g.window, -1, 0);
    // The software renderer is the fallback where no other can be created.
    if (g.window && !g.renderer) g.renderer = SDL_CreateRenderer(g.window, -1, SDL_RENDERER_SOFTWARE);
    // Covers a failed window as well, since then no renderer was tried. Everything made so far is
    // undone, and a later open can start afresh.
    if (!g.renderer) {
        if (g.window) SDL_DestroyWindow(g.window);
        g = Sdl{};
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return FALSE;
    }
    // From here present_hook and resized can work, as both go by g.top; it must be set before the
    // hook is installed and the size is compared.
    g.top = top;
    SDL_SetWindowMinimumSize(g.window, 320, 240);
    g.arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    g.ibeam = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
    // Pings from before the window opened must not flash it.
    g.pings = GetPingCount();
    // An end equal to the present time means no flash is due.
    g.flashUntil = SDL_GetTicks();
    g.blinkAt = g.flashUntil + kBlinkMs;
    SDL_StartTextInput();
    TvkDesktopClipboard cb{clip_get, clip_set, nullptr};
    tvkDesktopSetClipboard(&cb);
    tvkSetPresentHook(present_hook, nullptr);
    // The window manager may have given another size than asked for.
    int w = 0, h = 0;
    SDL_GetWindowSize(g.window, &w, &h);
    // Brings the host's window to the real size, so that surface and SDL window agree from the
    // first frame.
    resized(w, h);
    return TRUE;
}

// One round: wait, handle the input, dispatch messages, present, then render if needed. FALSE
// means the loop is over, by HM_QUIT, a destroyed top window or no open window.
BOOL tvkSdlPump(int timeout_ms) {
    if (!g.window || !IsWindow(g.top)) return FALSE;
    SDL_Event e;
    // Sleeps for the first event only; the rest are drained without waiting. Handling an event may
    // destroy the top window, so that is checked before each further one.
    if (SDL_WaitEventTimeout(&e, (int)wait_budget(timeout_ms))) {
        handle(e);
        while (IsWindow(g.top) && SDL_PollEvent(&e)) handle(e);
    }
    // Runs after a timeout too, so work that falls due over time does not depend on input.
    tvkDesktopTick();
    // IsWindow is asked again after dispatching, because a message handler may have destroyed the
    // window.
    if (!IsWindow(g.top) || !dispatch_all() || !IsWindow(g.top)) return FALSE;
    // Before the test of g.dirty, so that a change reported to present_hook here is drawn in this
    // round.
    tvkPresent(FALSE);
    // Read after input and presenting, which may have set blinkAt from a later tick than one read
    // at the start.
    Uint32 now = SDL_GetTicks();
    step_blink_and_flash(now);
    update_cursor();
    if (g.dirty) render(now);
    // The host's call log serves the clipboard bridge within one key only;
    // a long session must not let it grow.
    tvkTestLogClear();
    return TRUE;
}

int tvkSdlRun() {
    // The 1000 ms is an upper limit for an idle wait; wait_budget shortens it for timers, blink
    // and flash.
    while (tvkSdlPump(1000)) {
    }
    return 0;
}

void tvkSdlClose() {
    if (!g.window) return;
    // The callbacks go first, so that the host cannot call into state that is being taken down.
    tvkSetPresentHook(nullptr, nullptr);
    tvkDesktopSetClipboard(nullptr);
    SDL_StopTextInput();
    // Must precede SDL_DestroyRenderer, which frees the textures of its renderer; the renderer in
    // turn goes before its window.
    if (g.texture) SDL_DestroyTexture(g.texture);
    if (g.arrow) SDL_FreeCursor(g.arrow);
    if (g.ibeam) SDL_FreeCursor(g.ibeam);
    SDL_DestroyRenderer(g.renderer);
    SDL_DestroyWindow(g.window);
    // Clears g.window, so a second close does nothing and tvkSdlOpen may run again.
    g = Sdl{};
    // SDL itself stays initialised until the process ends: quitting its video
    // driver unloads the X libraries it opened, and what those keep at exit
    // could then no longer be told apart from leaks of this program.
}

// --- synthetic input ---------------------------------------------------------------------

void tvkSdlPushKey(int code, DWORD keyFlags) {
    if (!g.window) return;
    // A code missing from kKeys pushes nothing.
    SDL_Scancode sc = sdl_scancode(code);
    if (sc == SDL_SCANCODE_UNKNOWN) return;
    // A full press: the down event and then its release, both with the same modifiers.
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(g.window);
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = sc;
        // The symbol must be filled in because linux_code looks at it first; without it letters
        // would go by place and not by layout.
        e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
        e.key.keysym.mod = sdl_mod(keyFlags);
        push(e);
    }
}

void tvkSdlPushText(const char* utf8) {
    if (!g.window || !utf8) return;
    // One event per character, as an input method delivers them.
    for (size_t i = 0, n = strlen(utf8); i < n;) {
        size_t k;
        // Called for the byte count k alone; the packed code is not needed.
        tvkPackChar(utf8 + i, n - i, &k);
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(g.window);
        // The event was zeroed, so the copied bytes are followed by the zero byte that
        // field_length looks for.
        memcpy(e.text.text, utf8 + i, k);
        push(e);
        i += k;
    }
}

void tvkSdlPushButton(int x, int y, BOOL down, int clicks) {
    if (!g.window) return;
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(g.window);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // The field is one byte wide: 0 becomes 1 and 300 becomes 255, where a bare cast would turn
    // 300 into 44.
    e.button.clicks = (Uint8)std::clamp(clicks, 1, 255);
    e.button.x = x;
    e.button.y = y;
    push(e);
}

void tvkSdlPushMotion(int x, int y, BOOL buttonHeld) {
    if (!g.window) return;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(g.window);
    e.motion.state = buttonHeld ? SDL_BUTTON_LMASK : 0;
    e.motion.x = x;
    e.motion.y = y;
    // Relative to the last motion or button handled, so moves still waiting in the queue are not
    // counted. handle itself uses the absolute place.
    e.motion.xrel = x - g.mouseX;
    e.motion.yrel = y - g.mouseY;
    push(e);
}

void tvkSdlPushWheel(int x, int y, int dx, int dy) {
    if (!g.window) return;
    // A wheel event is handled at the last known pointer place, so a motion to x, y must be queued
    // ahead of it.
    tvkSdlPushMotion(x, y, FALSE);
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = SDL_GetWindowID(g.window);
    e.wheel.x = dx;
    e.wheel.y = dy;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    push(e);
}
