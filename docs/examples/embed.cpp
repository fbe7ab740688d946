// Embedding the text editor control: register it, create an editor window
// as a child of your own window, talk to it with messages, hear its
// notifications. Runs headless; exits 0 when every step did what it says.
#include <cstdio>
#include <cstring>

#include <tolvik/textedit.h>

static int g_changes = 0;

// The parent's window procedure: notifications arrive as HM_COMMAND.
static LRESULT app_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
    if (message == HM_COMMAND) {
        int id = (int)(wParam & 0xFFFF), code = (int)((wParam >> 16) & 0xFFFF);
        if (id == 100 && code == TEN_CHANGE) ++g_changes;  // the user changed the text
        return 0;
    }
    return DefaultWindowProc(hwnd, message, wParam, lParam);
}

int main() {
    // 1. Register the control once; it answers the class names "textedit", "mledit", "medit".
    if (!RegisterTextEditControl()) return 1;

    // 2. A top-level window of your own, and an editor inside it.
    WNDCLASS wc{};
    wc.spClassName = "app-main";
    wc.iBkColor = 0xFFFFFF;
    wc.WinProc = app_proc;
    AddNewControlClass(&wc);
    HWND top = CreateWindowEx("app-main", "My application", 0, 0, 0, 0, 0, 640, 480, 0, 0);
    HWND edit = CreateWindowEx("textedit", "Hello", HWS_CHILD | HWS_VISIBLE | TES_AUTOWRAP | HWS_VSCROLL, 0,
                               100 /* id */, 10, 10, 300, 200, top, 0);
    if (!top || !edit) return 1;
    PLOGFONT font = CreateLogFontByName("DejaVu Sans", 16);  // any host font; null keeps the system font
    if (font) SetWindowFont(edit, font);

    // 3. Send it messages: set the text, place the caret, insert at it.
    SendMessage(edit, HM_SETTEXT, 0, (LPARAM) "Hello world");
    SendMessage(edit, TEM_SETCARETPOS, 0, 5);  // paragraph 0, character 5
    SendMessage(edit, TEM_INSERTTEXT, 1, (LPARAM) ",");

    // 4. What the user types arrives as HM_CHAR (sent by hand here); each change is notified.
    SetFocus(edit);
    SendMessage(edit, TEM_SETCARETPOS, 0, 12);  // after "world"
    SendMessage(edit, HM_CHAR, '!', 0);
    SendMessage(edit, TEM_INSERTTEXT, 20, (LPARAM) "\nA second paragraph.");

    // 5. Read it back.
    char text[64] = {};
    SendMessage(edit, HM_GETTEXT, sizeof text - 1, (LPARAM)text);
    long paragraphs = (long)SendMessage(edit, TEM_GETPARACOUNT, 0, 0);
    printf("\"%s\": %ld paragraphs, %d changes notified\n", text, paragraphs, g_changes);

    bool ok = strcmp(text, "Hello, world!\nA second paragraph.") == 0 && paragraphs == 2 && g_changes == 3;
    DestroyWindow(top);  // destroys the editor too
    if (font) DestroyLogFont(font);
    return ok ? 0 : 1;
}
