// Test windows that record the messages they receive: the record of one
// message, a log of them with the filters the tests read it through, and
// the registration of a test window class.
#pragma once

#include <vector>

#include "tolvik/tolvik.h"

struct TeMsg {
    HWND hwnd;
    int message;
    WPARAM wParam;
    LPARAM lParam;
};

// The messages received, oldest first.
class TeMessageLog : public std::vector<TeMsg> {
  public:
    void record(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
        push_back(TeMsg{hwnd, message, wParam, lParam});
    }
    std::vector<TeMsg> of(HWND hwnd, int message) const;  // those of one window and kind
    std::vector<int> messages_of(HWND hwnd) const;        // the kinds one window received
    int count_of(HWND hwnd, int message) const;
};

// Registers a window class of this name, procedure, background colour and
// cursor unless a class of the name exists: AddNewControlClass's answer, or
// 0 when the class was there.
int te_register_window_class(const char* name, WNDPROC proc, gal_pixel bkColor = 0, HCURSOR cursor = 0);
