// The scene's geometry: two columns over a status line. The left column holds
// the wrapped editor over the read-only pane, the right one the source
// listing; each control has a caption above it and a frame around it.
#include <algorithm>

#include "demo.h"

namespace {

constexpr int kPad = 14;         // window edge and gaps between panes
constexpr int kLabel = 22;       // caption height above a control
constexpr int kStatus = 28;      // status line height
constexpr int kMinControl = 24;  // a control never gets smaller than this

RECT rect(int l, int t, int r, int b) { return RECT{l, t, std::max(l, r), std::max(t, b)}; }

}  // namespace

DemoLayout demo_layout(int width, int height) {
    DemoLayout d{};
    int w = std::max(width, 4 * kPad + 2 * kMinControl);
    int h = std::max(height, kStatus + 4 * kPad + 2 * (kLabel + kMinControl));
    d.status = rect(0, h - kStatus, w, h);
    int bottom = d.status.top - kPad;
    int colW = (w - 3 * kPad) / 2;
    int leftL = kPad, leftR = kPad + colW;
    int rightL = leftR + kPad, rightR = w - kPad;

    int top = kPad;
    int avail = bottom - top - 2 * kLabel - kPad;
    int notesH = std::max(kMinControl, avail * 63 / 100);
    d.notesLabel = rect(leftL, top, leftR, top + kLabel);
    d.notes = rect(leftL, top + kLabel, leftR, top + kLabel + notesH);
    int roTop = d.notes.bottom + kPad;
    d.readonlyLabel = rect(leftL, roTop, leftR, roTop + kLabel);
    d.readonly = rect(leftL, roTop + kLabel, leftR, std::max(roTop + kLabel + kMinControl, bottom));

    d.sourceLabel = rect(rightL, top, rightR, top + kLabel);
    d.source = rect(rightL, top + kLabel, rightR, std::max(top + kLabel + kMinControl, bottom));
    return d;
}
