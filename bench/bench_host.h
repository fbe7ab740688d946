// The host for the editor benchmarks: the control's registration and a
// top-level window class, once per program.
#pragma once

#include "mredact.h"
#include "tolvik/tvkbackend.h"

namespace bench_host {

// Registers the control and the top-level class `name` (background colour
// `background`) the first time it is called.
inline void register_once(const char* name, gal_pixel background = 0) {
    static bool done = false;
    if (done) return;
    RegisterTextEditControl();
    WNDCLASS wc{};
    wc.spClassName = name;
    wc.iBkColor = background;
    wc.WinProc = __tvk_def_proc[0];
    AddNewControlClass(&wc);
    done = true;
}

}  // namespace bench_host
