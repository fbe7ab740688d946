/*
 * Sets up a top-level window around one text control and lets tests drive it by messages or look
 * into its editor object. The window procedure finds the host through a map keyed by window
 * handle, which the constructor fills and the destructor clears, and passes the control's
 * notifications on to the handler. Text and title go in through send, while content and fault read
 * the object that editor() returns.
 */
#include "support/query_host.h"

#include <map>

namespace {

const char* const kTopClass = "te-query-top";
std::map<HWND, QueryHost*> g_hosts;  // by top-level window

LRESULT top_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
    if (message == HM_COMMAND) {
        // A window that is not in the map, or a host with no handler, drops the notification. The
        // code sits in bits 16 to 31 of wParam: 0x00050064 carries code 5.
        auto it = g_hosts.find(hwnd);
        if (it != g_hosts.end() && it->second->notify)
            it->second->notify((HWND)lParam, (int)(((uintptr_t)wParam >> 16) & 0xFFFF));
        return 0;
    }
    return __tvk_def_proc[0](hwnd, message, wParam, lParam);
}

}  // namespace

void query_host_register() {
    static bool done = false;
    if (done) return;
    RegisterTextEditControl();
    if (!IsControlClassRegistered(kTopClass)) {
        WNDCLASS wc{};
        wc.spClassName = kTopClass;
        wc.iBkColor = 0x808080;
        wc.WinProc = top_proc;
        AddNewControlClass(&wc);
    }
    done = true;
}

QueryHost::QueryHost(DWORD style_, const char* font_name, int width_, int height_)
    : style(style_), width(width_), height(height_) {
    query_host_register();
    // For "test" the font stays null, and recreate() then leaves the control with the font it was
    // created with.
    if (font_name && std::string(font_name) != "test") font = CreateLogFontByName(font_name, 16);
    // The 8 extra pixels leave a margin of 4 on each side of the control, which recreate() places
    // at (4, 4).
    top = CreateWindowEx(kTopClass, "", HWS_VISIBLE, 0, 0, 0, 0, width + 8, height + 8, 0, 0);
    g_hosts[top] = this;
    recreate();
}

QueryHost::~QueryHost() {
    // Removed first, so that notifications sent during destruction no longer reach this host. The
    // font goes last because the control may use it until it is destroyed.
    g_hosts.erase(top);
    if (IsWindow(top)) DestroyWindow(top);
    if (font) DestroyLogFont(font);
}

void QueryHost::recreate() {
    if (IsWindow(edit)) DestroyWindow(edit);
    edit = CreateWindowEx("textedit", "", style | HWS_CHILD | HWS_VISIBLE, 0, 100, 4, 4, width, height, top, 0);
    if (font) SetWindowFont(edit, font);
}

mRedactor* QueryHost::editor() const {
    return IsWindow(edit) ? reinterpret_cast<mRedactor*>(GetWindowAdditionalData2(edit)) : nullptr;
}

LRESULT QueryHost::send(int message, WPARAM wParam, LPARAM lParam) const {
    return SendMessage(edit, message, wParam, lParam);
}

void QueryHost::set_text(const std::string& text) const { send(HM_SETTEXT, 0, text.c_str()); }

void QueryHost::set_title(const std::string& title) const { send(TEM_SETTITLETEXT, 0, title.c_str()); }

std::string QueryHost::content() const {
    mRedactor* e = editor();
    if (!e || !e->textBuffer) return "";
    std::string s((size_t)te_buffer_count(e), '\0');
    if (!s.empty()) TE_BCALL(e, getText, 0, s.data(), (int)s.size());
    return s;
}

static std::string text_request(const QueryHost& h, int message, int index, int start, int len) {
    // Filled with a non-zero byte, so that bytes the control counts but does not write show up in
    // the result. The length comes from the answer, not from a terminator.
    std::string buf((size_t)len + 1, '\x55');
    TEXTPOSINFO info{index, index, start, len, buf.data()};
    int n = (int)h.send(message, &info, 0);
    if (n <= 0) return "";
    return std::string(buf.data(), (size_t)n);
}

std::string QueryHost::para_text(int index, int start, int len) const {
    return text_request(*this, TEM_GETPARATEXT, index, start, len);
}

std::string QueryHost::line_text(int index, int start, int len) const {
    return text_request(*this, TEM_GETLINETEXT, index, start, len);
}

void QueryHost::set_cursor_char(int text_index, bool isSel) const {
    mRedactor* e = editor();
    TE_LCALL(e, setCursor, text_index, isSel ? TRUE : FALSE);
}

void QueryHost::paint() const { UpdateWindow(top); }

std::string QueryHost::fault() const {
    mRedactor* e = editor();
    if (!e) return "";
    char why[256] = "";
    // The layout is checked first, so its fault is the one reported when both checks fail.
    if (e->textLayout && !textlayout_check(e->textLayout, why, sizeof why)) return std::string("layout: ") + why;
    if (e->textBuffer && !textbuffer_check(e->textBuffer, why, sizeof why)) return std::string("buffer: ") + why;
    return "";
}
