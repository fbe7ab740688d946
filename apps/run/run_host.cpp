// The runner's side of the host: the class of its top-level window, which
// prints every notification as it arrives, the controls it creates, paints
// and screenshots.
#include <cstring>

#include "run_internal.h"
#include "textedit/mredact.h"
#include "tolvik/tvkbackend.h"

namespace terun {

static const char k_top_class[] = "textedit-run-top";

// The top-level window's procedure: notifications become transcript lines.
static LRESULT top_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
    if (message == HM_COMMAND) {
        Session* s = reinterpret_cast<Session*>(GetWindowAdditionalData(hwnd));
        if (s) {
            int id = (int)(wParam & 0xFFFF);
            int code = (int)((wParam >> 16) & 0xFFFF);
            const char* name = notification_name(code);
            s->out << "notify " << id << " ";
            if (name) {
                s->out << name;
            } else {
                char hex[16];
                snprintf(hex, sizeof hex, "0x%04X", (unsigned)code);
                s->out << hex;
            }
            s->out << "\n";
        }
        return 0;
    }
    return __tvk_def_proc[0](hwnd, message, wParam, lParam);
}

void host_setup() {
    if (!IsControlClassRegistered("textedit")) RegisterTextEditControl();
    if (!IsControlClassRegistered(k_top_class)) {
        WNDCLASS wc{};
        wc.spClassName = k_top_class;
        wc.hCursor = GetSystemCursor(0);
        wc.iBkColor = GetWindowElementPixelEx(0, HDC_NONE, HWE_BACK_WINDOW);
        wc.WinProc = top_proc;
        AddNewControlClass(&wc);
    }
}

HWND host_create_top(Session* s) {
    HWND top = CreateWindowEx(k_top_class, "textedit-run", 0, 0, 0, 10, 10, 640, 480, 0, (DWORD_PTR)s);
    if (top) SetWindowAdditionalData(top, (DWORD_PTR)s);
    return top;
}

HWND host_create_control(Session& s, const std::string& cls, const char* caption, uint32_t style,
                         uint32_t exstyle, int id, int x, int y, int w, int h, PLOGFONT font) {
    HWND hwnd = CreateWindowEx(cls.c_str(), caption, style, exstyle, id, x, y, w, h, s.top, 0);
    if (!hwnd) return 0;
    // A window is made with the system font; another font is set right after,
    // which the control hears as HM_FONTCHANGED.
    PLOGFONT sys = GetSystemFont();
    if (font && !(sys && strncmp(sys->name, font->name, sizeof font->name) == 0 && sys->size == font->size))
        SetWindowFont(hwnd, font);
    return IsWindow(hwnd) ? hwnd : 0;
}

void host_paint(HWND top) { UpdateWindow(top); }

bool host_write_png(HWND top, const std::string& path) { return tvkSaveWindowPNG(top, path.c_str(), FALSE) != 0; }

// `png FILE`: paints, then writes the screenshot.
void cmd_png(Session& s, const std::vector<Token>& t) {
    if (t.size() != 2 || (t[1].quoted && !t[1].prefix.empty())) throw ScriptError("usage: png FILE");
    const std::string& file = t[1].text;
    if (file.empty() || file.find('\0') != std::string::npos) throw ScriptError("png: bad file name");
    std::string path = file;
    if (!s.options.png_dir.empty()) {
        // Into the directory only: a plain name, no way out of it.
        if (file.find('/') != std::string::npos || file == "." || file == "..")
            throw ScriptError("png: with --png-dir the file is a plain name");
        path = s.options.png_dir + "/" + file;
    }
    host_paint(s.top);
    if (!host_write_png(s.top, path)) throw RunFailure("cannot write " + quote_bytes(path));
}

}  // namespace terun
