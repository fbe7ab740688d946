// Showing an editor in a real window: the same control and host, with the
// SDL2 backend presenting the top-level window on the desktop and turning the
// keyboard, the mouse and the desktop clipboard into the host's messages.
// Runs until the window is closed (or Ctrl+Q); exits 1 when no window can be
// opened (no display).
#include <cstdio>
#include <cstdlib>

#include <tolvik/textedit.h>
#include <tolvik/sdl.h>

// SDL may find a video driver of its own (off-screen, a console) where no
// desktop runs; this program wants a desktop window or nothing.
static bool have_desktop() {
    const char* x = getenv("DISPLAY");
    const char* w = getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

int main() {
    if (!RegisterTextEditControl()) return 1;
    WNDCLASS wc{};
    wc.spClassName = "app-window";
    wc.iBkColor = 0xFFFFFF;
    // HM_CLOSE (the window's close button, Ctrl+Q) destroys the window, and
    // the editor with it, which ends tvkSdlRun.
    wc.WinProc = DefaultWindowProc;
    AddNewControlClass(&wc);

    HWND top = CreateWindowEx("app-window", "Text editor", 0, 0, 0, 0, 0, 640, 480, 0, 0);
    HWND edit = CreateWindowEx("textedit", "Type here.\nCtrl+Q quits.",
                               HWS_CHILD | HWS_VISIBLE | TES_AUTOWRAP | HWS_VSCROLL | TES_AUTOSCROLL, 0, 100, 8, 8,
                               624, 464, top, 0);
    if (!top || !edit) return 1;
    PLOGFONT font = CreateLogFontByName("DejaVu Sans", 16);
    if (font) SetWindowFont(edit, font);
    SetFocus(edit);

    int status = 1;
    if (have_desktop() && tvkSdlOpen(top)) {
        status = tvkSdlRun();  // delivers input, messages and paints until the window is gone
        tvkSdlClose();
    } else {
        fprintf(stderr, "no window could be opened (is there a display?)\n");
    }
    if (IsWindow(top)) DestroyWindow(top);
    if (font) DestroyLogFont(font);
    return status;
}
