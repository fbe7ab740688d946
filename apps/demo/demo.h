// textedit-demo: one window with three text editor controls that show what
// the control does (a wrapped editor with a title and ruled lines, an
// unwrapped source listing with both scroll bars, a read-only pane) and a
// status line. With a display it opens a real window (SDL2); without one, or
// with --png, it plays a short scripted tour through the same input paths and
// writes a screenshot.
//
// Pieces: the geometry of the scene (a pure function of the window size, also
// used by the screenshot test), the texts, the scene itself (the top-level
// window's procedure, the controls, the status line) and the tour.
#pragma once

#include <string>

#include "mredact.h"

constexpr int kDemoWidth = 1000;
constexpr int kDemoHeight = 660;

// Everything the top-level window places, in its client coordinates.
struct DemoLayout {
    RECT notes, source, readonly;                  // the three controls
    RECT notesLabel, sourceLabel, readonlyLabel;  // captions above them
    RECT status;                                   // the status line at the bottom
};
DemoLayout demo_layout(int width, int height);

// The texts the controls start with.
const char* demo_notes_title();
const char* demo_notes_text();
const char* demo_readonly_text();
std::string demo_source_text();  // a C++ listing, long and wide

struct DemoScene {
    HWND top = 0;
    HWND notes = 0, source = 0, readonly = 0;
};
// Registers the control and the demo's window class, and makes the scene.
// `fileText` (when not null) replaces the sample in the wrapped editor, and
// `fileName` becomes its title. False when something cannot be made.
bool demo_create(DemoScene* scene, const std::string* fileText, const char* fileName);
void demo_destroy(DemoScene* scene);
// The status line as it is shown now (for tests and the tour's report).
std::string demo_status_text();

// How the tour reaches the host: straight into the desktop layer, or through
// the real window's event queue.
struct TourDriver {
    virtual ~TourDriver() = default;
    virtual void key(int code, DWORD keyFlags) = 0;  // press and release
    virtual void text(const char* utf8) = 0;
    virtual void button(int x, int y, bool down, int clicks) = 0;  // surface coordinates
    virtual void motion(int x, int y, bool held) = 0;
    virtual void wheel(int x, int y, int dx, int dy) = 0;
    // Lets everything sent so far be handled, painted and presented.
    virtual void settle() = 0;
};
// The tour: typing, selecting with mouse and keys, scrolling by wheel, page
// key and scroll bar, copy and paste, focus changes, a refused key.
void demo_play_tour(const DemoScene& scene, TourDriver& driver);
