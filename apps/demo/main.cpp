// textedit-demo, first stage: registers the control, creates a "textedit"
// window in a headless top-level window, sends it a few messages and reports
// what the control answered. The interactive editor window comes later.
#include <cstdio>

#include "mredact.h"

static LRESULT main_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
    if (message == HM_COMMAND) printf("  notification 0x%04x from control %d\n", (unsigned)(wParam >> 16), (int)(wParam & 0xFFFF));
    return __tvk_def_proc[2](hwnd, message, wParam, lParam);
}

int main() {
    if (!RegisterTextEditControl()) {
        fprintf(stderr, "textedit-demo: the control could not be registered\n");
        return 1;
    }
    WNDCLASS wc{};
    wc.spClassName = "demo-main";
    wc.WinProc = main_proc;
    AddNewControlClass(&wc);
    HWND top = CreateWindowEx("demo-main", "textedit demo", 0, 0, 0, 10, 10, 640, 480, 0, 0);
    HWND edit = CreateWindowEx("textedit", "Hello, Tolvik!", TES_AUTOWRAP, 0, 100, 10, 10, 300, 200, top, 0);
    printf("registered \"textedit\", \"mledit\", \"medit\"\n");
    printf("created a textedit window: %s\n", edit ? "yes" : "no");
    if (!edit) return 1;
    char text[64] = {};
    LRESULT n = SendMessage(edit, HM_GETTEXT, sizeof text - 1, (LPARAM)text);
    printf("HM_GETTEXT answered %ld: \"%s\"\n", (long)n, text);
    printf("TEM_GETLINECOUNT answered %ld\n", (long)SendMessage(edit, TEM_GETLINECOUNT, 0, 0));
    DestroyWindow(top);
    printf("destroyed the window\n");
    return 0;
}
