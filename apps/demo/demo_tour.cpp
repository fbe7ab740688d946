// The scripted tour: what a first-time user would try, sent as device input
// (keys, text, pointer) so that it takes the same way as real input. The
// points are computed from the scene's layout and the controls' scroll bars,
// so the tour works at any window size.
#include "demo.h"
#include "tolvik/tvkdesktop.h"

namespace {

struct Tour {
    const DemoScene& s;
    TourDriver& d;
    DemoLayout l;

    void click(int x, int y) {
        d.motion(x, y, false);
        d.button(x, y, true, 1);
        d.button(x, y, false, 1);
        d.settle();
    }
    void drag(int x0, int y0, int x1, int y1, int steps) {
        d.motion(x0, y0, false);
        d.button(x0, y0, true, 1);
        for (int i = 1; i <= steps; ++i) {
            d.motion(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, true);
            d.settle();
        }
        d.button(x1, y1, false, 1);
        d.settle();
    }
    void key(int code, DWORD flags = 0, int times = 1) {
        for (int i = 0; i < times; ++i) d.key(code, flags);
        d.settle();
    }
    void type(const char* utf8) {
        d.text(utf8);
        d.settle();
    }

    // Notes: to the end of the text (a press, then down to the last line and to
    // its end, however tall the font's rows make the text), a new line, typing.
    void notes() {
        click(l.notes.left + 40, l.notes.bottom - 14);
        key(SCANCODE_DOWN, 0, 40);
        key(SCANCODE_END);
        key(SCANCODE_ENTER);
        type("Typed by the tour: h\xC3\xA9llo, \xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C!");
    }

    // Source: the wheel, a page key, the horizontal thumb dragged, a selection by keys.
    void source() {
        int x = l.source.left + 120, y = l.source.top + 60;
        click(x, y);
        for (int i = 0; i < 3; ++i) {
            d.wheel(x, y, 0, -1);
            d.settle();
        }
        key(SCANCODE_PAGEDOWN);
        RECT strip, thumb;
        if (tvkScrollBarGeometry(s.source, HSB_HORZ, &strip, &thumb)) {
            int tx = (thumb.left + thumb.right) / 2, ty = (thumb.top + thumb.bottom) / 2;
            int far = tx + (strip.right - strip.left) / 5;
            drag(tx, ty, far, ty, 6);
            drag(far, ty, tx - (strip.right - strip.left) / 5, ty, 6);  // and back to the left end
        }
        click(l.source.left + 90, l.source.top + 120);
        key(SCANCODE_DOWN, KS_LEFTSHIFT, 3);
    }

    // Read-only: a mouse selection copied, then a refused key (an alert).
    void readonly() {
        int y = l.readonly.top + 16;  // the first line, below the top margin
        drag(l.readonly.left + 11, y, l.readonly.left + 200, y, 5);
        key(SCANCODE_C, KS_LEFTCTRL);
        type("x");
    }

    // Back to the notes by Ctrl+Tab, the copied words pasted, the line selected.
    void finish() {
        key(SCANCODE_TAB, KS_LEFTCTRL);
        type(" \xE2\x80\x94 pasted: ");
        key(SCANCODE_V, KS_LEFTCTRL);
        key(SCANCODE_HOME, KS_LEFTSHIFT);
        key(SCANCODE_UP, KS_LEFTSHIFT);
    }
};

}  // namespace

void demo_play_tour(const DemoScene& scene, TourDriver& driver) {
    RECT c{};
    GetClientRect(scene.top, &c);
    Tour t{scene, driver, demo_layout(c.right, c.bottom)};
    driver.settle();
    t.notes();
    t.source();
    t.readonly();
    t.finish();
}
