/*
 * Filters a message log by window and message, keeping the order of arrival, and registers test
 * window classes by name.
 */
#include "support/recording_window.h"

std::vector<TeMsg> TeMessageLog::of(HWND hwnd, int message) const {
    std::vector<TeMsg> v;
    for (const TeMsg& m : *this)
        if (m.hwnd == hwnd && m.message == message) v.push_back(m);
    return v;
}

std::vector<int> TeMessageLog::messages_of(HWND hwnd) const {
    std::vector<int> v;
    for (const TeMsg& m : *this)
        if (m.hwnd == hwnd) v.push_back(m.message);
    return v;
}

int TeMessageLog::count_of(HWND hwnd, int message) const {
    int n = 0;
    for (const TeMsg& m : *this) n += m.hwnd == hwnd && m.message == message;
    return n;
}

int te_register_window_class(const char* name, WNDPROC proc, gal_pixel bkColor, HCURSOR cursor) {
    // An existing class keeps its procedure, colour and cursor, even when this call asks for
    // others.
    if (IsControlClassRegistered(name)) return 0;
    WNDCLASS wc{};
    wc.spClassName = name;
    wc.iBkColor = bkColor;
    wc.hCursor = cursor;
    wc.WinProc = proc;
    return AddNewControlClass(&wc);
}
