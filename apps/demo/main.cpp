// textedit-demo [--png FILE] [--headless] [FILE]
//
// With a display: opens the demo window; FILE, when given, is loaded into the
// wrapped editor. Without a display (or when no window can be opened), with
// --png or with --headless: plays the scripted tour and writes a screenshot
// (demo.png in the current directory unless --png names another file). With
// --png on a display the tour is played in the real window, through its
// event queue; --headless keeps it off the display.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "demo.h"
#include "tolvik/tvkbackend.h"
#include "tolvik/tvkdesktop.h"
#ifdef TVK_HAVE_SDL
#include "tolvik/sdl.h"
#endif

namespace {

constexpr int kMaxDispatch = 100000;

struct Options {
    const char* png = nullptr;
    bool headless = false;
    const char* file = nullptr;
};

int usage(FILE* to) {
    fprintf(to,
            "usage: textedit-demo [--png FILE] [--headless] [FILE]\n"
            "  FILE        a text to open in the wrapped editor (UTF-8)\n"
            "  --png FILE  play the scripted tour, write a screenshot to FILE and exit\n"
            "  --headless  never open a window: play the tour and write demo.png (or --png FILE)\n"
            "Without a display the demo behaves as with --headless.\n");
    return to == stderr ? 2 : 0;
}

bool parse(int argc, char** argv, Options* o, int* status) {
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) {
            *status = usage(stdout);
            return false;
        } else if (!strcmp(argv[i], "--png") && i + 1 < argc) {
            o->png = argv[++i];
        } else if (!strcmp(argv[i], "--headless")) {
            o->headless = true;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            *status = usage(stderr);
            return false;
        } else if (!o->file) {
            o->file = argv[i];
        } else {
            *status = usage(stderr);
            return false;
        }
    }
    return true;
}

// Read in blocks straight into the string (pipes included): a string stream
// would hold the whole file twice and copy it twice over.
bool read_file(const char* path, std::string* out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out->clear();
    static char block[1 << 16];
    while (f.read(block, sizeof block) || f.gcount() > 0) out->append(block, (size_t)f.gcount());
    return !f.bad();
}

bool have_display() {
    const char* x = getenv("DISPLAY");
    const char* w = getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

void dispatch_all() {
    MSG m;
    for (int i = 0; i < kMaxDispatch && PeekMessage(&m); ++i)
        if (m.message != HM_QUIT) DispatchMessage(&m);
}

// The tour straight into the desktop layer, as a backend would feed it.
struct HeadlessDriver : TourDriver {
    HWND top;
    explicit HeadlessDriver(HWND t) : top(t) {}
    void key(int code, DWORD flags) override {
        tvkDesktopKey(top, code, flags, TRUE);
        tvkDesktopKey(top, code, flags, FALSE);
    }
    void text(const char* utf8) override { tvkDesktopText(utf8, strlen(utf8), 0); }
    void button(int x, int y, bool down, int clicks) override {
        tvkDesktopButton(top, x, y, down ? TRUE : FALSE, clicks, 0);
    }
    void motion(int x, int y, bool held) override { tvkDesktopMotion(top, x, y, held ? KS_LEFTBUTTON : 0); }
    void wheel(int x, int y, int dx, int dy) override { tvkDesktopWheel(top, x, y, dx, dy, 0); }
    void settle() override { dispatch_all(); }
};

#ifdef TVK_HAVE_SDL
// The tour through the real window's event queue.
struct SdlDriver : TourDriver {
    void key(int code, DWORD flags) override { tvkSdlPushKey(code, flags); }
    void text(const char* utf8) override { tvkSdlPushText(utf8); }
    void button(int x, int y, bool down, int clicks) override { tvkSdlPushButton(x, y, down, clicks); }
    void motion(int x, int y, bool held) override { tvkSdlPushMotion(x, y, held); }
    void wheel(int x, int y, int dx, int dy) override { tvkSdlPushWheel(x, y, dx, dy); }
    void settle() override {
        tvkSdlPump(0);
        tvkSdlPump(15);  // slow enough to watch
    }
};
#endif

std::string absolute(const char* path) {
    if (path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

int write_png(const DemoScene& scene, const char* path, const char* how) {
    dispatch_all();
    if (!tvkSaveWindowPNG(scene.top, path, TRUE)) {
        fprintf(stderr, "textedit-demo: cannot write %s: %s\n", path, errno ? strerror(errno) : "failed");
        return 1;
    }
    const TvkSurface* s = tvkGetSurface(scene.top);
    printf("textedit-demo: %s; wrote %s (%dx%d)\n", how, absolute(path).c_str(), s ? s->width : 0,
           s ? s->height : 0);
    printf("  status: %s\n", demo_status_text().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    int status = 0;
    if (!parse(argc, argv, &o, &status)) return status;
    std::string fileText;
    if (o.file && !read_file(o.file, &fileText)) {
        fprintf(stderr, "textedit-demo: cannot read %s: %s\n", o.file, strerror(errno));
        return 1;
    }
    DemoScene scene;
    if (!demo_create(&scene, o.file ? &fileText : nullptr, o.file)) {
        fprintf(stderr, "textedit-demo: the demo window could not be made\n");
        return 1;
    }
    const char* png = o.png ? o.png : "demo.png";
    bool headless = o.headless || !have_display();
#ifdef TVK_HAVE_SDL
    if (!headless) {
        if (tvkSdlOpen(scene.top)) {
            if (o.png) {
                SdlDriver driver;
                demo_play_tour(scene, driver);
                int r = write_png(scene, png, "played the tour in the window");
                tvkSdlClose();
                demo_destroy(&scene);
                return r;
            }
            tvkSdlRun();
            tvkSdlClose();
            demo_destroy(&scene);
            return 0;
        }
        fprintf(stderr, "textedit-demo: no window could be opened on this display; running headless\n");
        headless = true;
    }
#else
    if (!headless) fprintf(stderr, "textedit-demo: built without SDL2; running headless\n");
#endif
    HeadlessDriver driver(scene.top);
    demo_play_tour(scene, driver);
    int r = write_png(scene, png, o.headless || o.png ? "played the tour headless" : "no display, played the tour headless");
    demo_destroy(&scene);
    return r;
}
