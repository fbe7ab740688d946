// The scene: the demo's top-level window (captions, frames, status line),
// its three editor controls, and the small window procedure placed in front
// of each control so that the status line follows every key and click.
#include <cstdio>
#include <cstring>

#include "demo.h"
#include "tolvik/tvkbackend.h"

namespace {

// demo_create registers main_proc under this name once per process. A later call finds the name
// registered and skips that step.
const char kMainClass[] = "textedit-demo-main";

enum { ID_NOTES = 1, ID_SOURCE = 2, ID_READONLY = 3 };

constexpr gal_pixel kWindowBack = 0xEEF0F3;
constexpr gal_pixel kLabelText = 0x3A4350;
constexpr gal_pixel kHintText = 0x8A93A0;
constexpr gal_pixel kFrame = 0xC3C8CF;
constexpr gal_pixel kFocusFrame = 0x3B78E7;
constexpr gal_pixel kStatusBack = 0xE1E5EA;
constexpr gal_pixel kStatusLine = 0xC6CCD4;
constexpr gal_pixel kStatusText = 0x262D36;

// `hwnd` points at a handle field inside g.scene instead of holding a handle, so the table can be
// constant and exist before the controls do. It stays valid when demo_create assigns a fresh
// State, because g keeps its address.
struct Pane {
    HWND* hwnd;
    const char* name;
    const char* hint;
};

struct State {
    DemoScene scene;
    PLOGFONT notesFont = nullptr, sourceFont = nullptr, readonlyFont = nullptr, uiFont = nullptr;
    WNDPROC controlProc = nullptr;  // the control's own procedure, behind ours
    std::string status;
    // Shown in the status line until the first HM_COMMAND reaches main_proc.
    std::string lastNote = "none yet";
    HWND framed = 0;    // the control drawn with the focus frame
    HWND lastPane = 0;  // the pane that had the focus last
};

// The window procedures and drawing functions share this one state, so there is one scene at a
// time. A message goes to the control first, then refresh_status compares the new text and focus
// with what is kept here and invalidates what differs, and paint later draws from `status` and
// `framed`.
State g;

// The order must match the `labels` and `boxes` arrays in paint and the `boxes` array in
// place_controls, which use the same index.
const Pane kPanes[] = {
    {&g.scene.notes, "Notes", "wrapped \xC2\xB7 title \xC2\xB7 ruled lines \xC2\xB7 margins"},
    {&g.scene.source, "Source", "no wrap \xC2\xB7 both scroll bars always shown"},
    {&g.scene.readonly, "Read-only", "TES_READONLY: select and copy only"},
};

// The test of `h` matters while the scene is being made: fields of controls not made yet are 0,
// and a focus of 0 would otherwise match one of them.
const char* pane_name(HWND h) {
    for (const Pane& p : kPanes)
        if (h && *p.hwnd == h) return p.name;
    return nullptr;
}

// Null tells main_proc to print the code as a number instead.
const char* notification_name(int code) {
    switch (code) {
        case TEN_CLICKED: return "TEN_CLICKED";
        case TEN_DBLCLK: return "TEN_DBLCLK";
        case TEN_SETFOCUS: return "TEN_SETFOCUS";
        case TEN_KILLFOCUS: return "TEN_KILLFOCUS";
        case TEN_CHANGE: return "TEN_CHANGE";
        case TEN_UPDATE: return "TEN_UPDATE";
        case TEN_MAXTEXT: return "TEN_MAXTEXT";
        case TEN_SELCHANGED: return "TEN_SELCHANGED";
        case TEN_CONTCHANGED: return "TEN_CONTCHANGED";
        default: return nullptr;
    }
}

// --- status line ---------------------------------------------------------------------

std::string compute_status() {
    HWND f = GetFocus();
    const char* name = pane_name(f);
    char buf[512];
    if (!name) {
        snprintf(buf, sizeof buf, "No pane has the focus  \xC2\xB7  last notification: %s", g.lastNote.c_str());
        return buf;
    }
    int line = 0, col = 0, para = 0, pcol = 0;
    SendMessage(f, TEM_GETLINECARETPOS, (WPARAM)&line, (LPARAM)&col);
    // Here the return value is what counts, the caret's position in the whole text. `para` and
    // `pcol` only receive the parts.
    long caret = (long)SendMessage(f, TEM_GETCARETPOS, (WPARAM)&para, (LPARAM)&pcol);
    int sp = 0, sc = 0;
    long other = (long)SendMessage(f, TEM_GETSELPOS, (WPARAM)&sp, (LPARAM)&sc);
    long paras = (long)SendMessage(f, TEM_GETPARACOUNT, 0, 0);
    long lines = (long)SendMessage(f, TEM_GETLINECOUNT, 0, 0);
    // The selection may run either way from the caret, so the distance is taken without its sign:
    // caret 5 and other end 12 give 7, and so do 12 and 5. A negative answer from either call
    // counts as no selection.
    long selected = caret >= 0 && other >= 0 ? (caret > other ? caret - other : other - caret) : 0;
    char sel[64] = "";
    if (selected > 0) snprintf(sel, sizeof sel, "  \xC2\xB7  %ld selected", selected);
    snprintf(buf, sizeof buf,
             "%s  \xC2\xB7  Ln %d, Col %d%s  \xC2\xB7  %ld paragraphs, %ld lines  \xC2\xB7  last notification: %s", name,
             line + 1, col + 1, sel, paras, lines, g.lastNote.c_str());
    return buf;
}

void refresh_status() {
    HWND top = g.scene.top;
    // Controls still get messages while the scene is taken down, so the top-level window may be
    // gone by the time edit_proc calls this.
    if (!IsWindow(top)) return;
    std::string s = compute_status();
    RECT c;
    GetClientRect(top, &c);
    DemoLayout d = demo_layout(c.right, c.bottom);
    // Many keys and moves leave the text as it was. Comparing first avoids a repaint for each of
    // them.
    if (s != g.status) {
        g.status = s;
        InvalidateRect(top, &d.status, TRUE);
    }
    HWND f = GetFocus();
    HWND framed = pane_name(f) ? f : 0;
    if (framed != g.framed) {
        g.framed = framed;
        InvalidateRect(top, nullptr, TRUE);  // the frames are in the gaps between the panes
    }
}

// --- painting ----------------------------------------------------------------------------

void fill(HDC hdc, const RECT& r, gal_pixel color) {
    // A RECT holds edges, with right and bottom exclusive, while FillBox wants a width and a
    // height.
    SetDCAttr(hdc, HDCA_BRUSHCOLOR, color);
    FillBox(hdc, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// A frame of `width` pixels just outside `r`.
void frame(HDC hdc, RECT r, int width, gal_pixel color) {
    // For r = {10, 10, 20, 20} and width 1 the outer box is {9, 9, 21, 21}. The top and bottom
    // strips take the corners, and the side strips run only from r.top to r.bottom, so no pixel is
    // filled twice.
    RECT o{r.left - width, r.top - width, r.right + width, r.bottom + width};
    fill(hdc, RECT{o.left, o.top, o.right, r.top}, color);
    fill(hdc, RECT{o.left, r.bottom, o.right, o.bottom}, color);
    fill(hdc, RECT{o.left, r.top, r.left, r.bottom}, color);
    fill(hdc, RECT{r.right, r.top, o.right, r.bottom}, color);
}

// Measures with the font selected in `hdc`, so the caller has to select the font before it
// measures or draws.
int text_width(HDC hdc, const char* s) {
    SIZE sz{};
    GetTabbedTextExtentPoint(hdc, s, (int)strlen(s), 0, nullptr, nullptr, nullptr, &sz);
    return sz.cx;
}

void text_at(HDC hdc, int x, const RECT& box, const char* s, gal_pixel color) {
    FONTMETRICS fm{};
    GetFontMetrics(GetCurFont(hdc), &fm);
    SetDCAttr(hdc, HDCA_TEXTCOLOR, color);
    // Centred by height: in a caption 22 pixels high, a font 16 high starts 3 pixels below the
    // top.
    TabbedTextOutLen(hdc, x, box.top + (box.bottom - box.top - fm.font_height) / 2, s, (int)strlen(s));
}

void paint(HWND hwnd) {
    HDC hdc = BeginPaint(hwnd);
    if (!hdc) return;
    RECT c;
    GetClientRect(hwnd, &c);
    DemoLayout d = demo_layout(c.right, c.bottom);
    // Without the font the context keeps the one it came with.
    if (g.uiFont) SelectFont(hdc, g.uiFont);
    // Glyphs are drawn with no background box, so the window colour and the status fill show
    // between them.
    SetDCAttr(hdc, HDCA_BKMODE, HBM_TRANSPARENT);
    const RECT* labels[] = {&d.notesLabel, &d.sourceLabel, &d.readonlyLabel};
    const RECT* boxes[] = {&d.notes, &d.source, &d.readonly};
    for (int i = 0; i < 3; ++i) {
        const Pane& p = kPanes[i];
        text_at(hdc, labels[i]->left + 2, *labels[i], p.name, kLabelText);
        // The hint is aligned to the right. At a client width of 1000 the left caption ends at x =
        // 493, so a hint 200 pixels wide starts at 291.
        text_at(hdc, labels[i]->right - text_width(hdc, p.hint) - 2, *labels[i], p.hint, kHintText);
        // The first test keeps a missing control (0) from matching `framed` when that is 0 too.
        bool focused = *p.hwnd && *p.hwnd == g.framed;
        frame(hdc, *boxes[i], 1, focused ? kFocusFrame : kFrame);
        // A second ring around the first makes the focus frame two pixels thick, all of it outside
        // the control, where the control does not paint over it.
        if (focused) frame(hdc, RECT{boxes[i]->left - 1, boxes[i]->top - 1, boxes[i]->right + 1, boxes[i]->bottom + 1},
                           1, kFocusFrame);
    }
    fill(hdc, d.status, kStatusBack);
    // This one-pixel line is drawn over the top of the fill, and the text is centred in what
    // remains below it.
    fill(hdc, RECT{d.status.left, d.status.top, d.status.right, d.status.top + 1}, kStatusLine);
    text_at(hdc, d.status.left + 14, RECT{d.status.left, d.status.top + 1, d.status.right, d.status.bottom},
            g.status.c_str(), kStatusText);
    EndPaint(hwnd, hdc);
}

void place_controls(HWND top) {
    RECT c;
    GetClientRect(top, &c);
    DemoLayout d = demo_layout(c.right, c.bottom);
    const RECT* boxes[] = {&d.notes, &d.source, &d.readonly};
    // A size message can arrive before the controls exist, so those still 0 are skipped.
    // demo_create calls this once more when all are there.
    for (int i = 0; i < 3; ++i)
        if (*kPanes[i].hwnd)
            MoveWindow(*kPanes[i].hwnd, boxes[i]->left, boxes[i]->top, boxes[i]->right - boxes[i]->left,
                       boxes[i]->bottom - boxes[i]->top);
    // Captions and frames belong to this window and move with the panes, so moving the controls
    // alone would leave the old ones on screen.
    InvalidateRect(top, nullptr, TRUE);
}

// --- window procedures -------------------------------------------------------------------

LRESULT main_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case HM_SIZECHANGED:
            place_controls(hwnd);
            return 0;
        case HM_PAINT:
            paint(hwnd);
            return 0;
        case HM_SETFOCUS:  // as a dialog does: the focus goes on to the pane that had it last
            if (IsWindow(g.lastPane)) SetFocus(g.lastPane);
            return 0;
        case HM_COMMAND: {
            // The notification code is in the upper 16 bits of wParam, and lParam is the handle of
            // the control that sent it.
            int code = (int)((wParam >> 16) & 0xFFFF);
            const char* n = notification_name(code);
            const char* from = pane_name((HWND)lParam);
            char buf[96];
            if (n)
                snprintf(buf, sizeof buf, "%s (%s)", n, from ? from : "?");
            else
                snprintf(buf, sizeof buf, "0x%04X (%s)", (unsigned)code, from ? from : "?");
            g.lastNote = buf;
            // Only a gain of focus by a known pane is remembered. HM_SETFOCUS above relies on this
            // to hand the focus back.
            if (code == TEN_SETFOCUS && from) g.lastPane = (HWND)lParam;
            // Notifications also report changes that no message listed in follows_status
            // announces, such as a text set by the program.
            refresh_status();
            return 0;
        }
        default:
            return __tvk_def_proc[0](hwnd, message, wParam, lParam);
    }
}

// Lists input, scrolling and focus messages, after which the caret, the selection or the focus
// frame may differ. edit_proc narrows HM_MOUSEMOVE further.
bool follows_status(int message) {
    switch (message) {
        case HM_KEYDOWN:
        case HM_CHAR:
        case HM_LBUTTONDOWN:
        case HM_LBUTTONUP:
        case HM_LBUTTONDBCLK:
        case HM_MOUSEMOVE:
        case HM_HSCROLL:
        case HM_VSCROLL:
        case HM_SETFOCUS:
        case HM_KILLFOCUS:
            return true;
        default:
            return false;
    }
}

constexpr int kKeyF12 = 88;

// F12 writes what the window shows, caret included, to a numbered file.
void screenshot() {
    static int n = 0;
    char path[64];
    // The counter goes up before the save, so a failed save uses up its number. Numbering starts
    // at 1 in each run.
    snprintf(path, sizeof path, "textedit-demo-%d.png", ++n);
    if (tvkSaveWindowPNG(g.scene.top, path, TRUE))
        printf("textedit-demo: wrote %s\n", path);
    else
        fprintf(stderr, "textedit-demo: cannot write %s\n", path);
    // Output to a pipe or file is buffered, and without the flush the line could appear much later
    // than the key press.
    fflush(stdout);
}

// In front of each control: the control answers, then the status line follows.
LRESULT edit_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
    if (message == HM_KEYDOWN && wParam == kKeyF12) {
        screenshot();
        return 0;
    }
    // The control has to handle the message first, since refresh_status asks it for the caret and
    // selection that result.
    LRESULT r = g.controlProc ? g.controlProc(hwnd, message, wParam, lParam) : 0;
    // Mouse moves count only while this control holds the capture, as in a drag. Plain hovering
    // asks the control nothing.
    if (follows_status(message) && (message != HM_MOUSEMOVE || GetCapture() == hwnd)) refresh_status();
    return r;
}

// The control is made empty at its place in the scene, with its font and
// margins, and gets its text last: a change of size, font or margins lays the
// whole text out again, so a text given any earlier (as the caption, say) is
// laid out once for each of them, at first at the width of a tiny window.
HWND make_control(HWND top, int id, DWORD style, const RECT& box, const char* text, PLOGFONT font,
                  const RECT& margins) {
    HWND h = CreateWindowEx("textedit", "", HWS_CHILD | HWS_VISIBLE | style, 0, id, box.left, box.top,
                            box.right - box.left, box.bottom - box.top, top, 0);
    if (!h) return 0;
    if (font) SetWindowFont(h, font);
    SendMessage(h, TEM_SETMARGINS, 0, (LPARAM)&margins);
    WNDPROC old = SetWindowCallbackProc(h, edit_proc);
    // The three controls are of one class and share its procedure, so the first one returned
    // serves them all.
    if (!g.controlProc) g.controlProc = old;
    // Editable panes get every extension; the read-only one the way its
    // lines wrap (before its text, which is then laid out once).
    if (style & TES_READONLY) SendMessage(h, TEM_SETEXTENSIONS, TEX_WORDWRAP, TEX_WORDWRAP);
    SendMessage(h, HM_SETTEXT, 0, (LPARAM)text);
    if (!(style & TES_READONLY)) SendMessage(h, TEM_SETEXTENSIONS, TEX_ALL, TEX_ALL);
    return h;
}

// A missing font is not an error: the null is passed on, and make_control and paint then skip
// selecting it.
PLOGFONT font(const char* name, int size) {
    PLOGFONT f = CreateLogFontByName(name, size);
    if (!f) fprintf(stderr, "textedit-demo: font \"%s\" not found; using the host's system font\n", name);
    return f;
}

}  // namespace

bool demo_create(DemoScene* scene, const std::string* fileText, const char* fileName) {
    if (!IsControlClassRegistered("textedit") && !RegisterTextEditControl()) return false;
    if (!IsControlClassRegistered(kMainClass)) {
        WNDCLASS wc{};
        wc.spClassName = kMainClass;
        wc.hCursor = GetSystemCursor(0);
        wc.iBkColor = kWindowBack;
        wc.WinProc = main_proc;
        if (AddNewControlClass(&wc) != 0) return false;
    }
    // Reset before any window is made, because the window procedures read g as soon as messages
    // arrive.
    g = State{};
    g.notesFont = font("WenQuanYi Micro Hei", 16);
    g.sourceFont = font("DejaVu Sans Mono", 14);
    g.readonlyFont = font("DejaVu Sans", 14);
    g.uiFont = font("DejaVu Sans", 13);

    HWND top = CreateWindowEx(kMainClass, "Tolvik text editor control \xE2\x80\x94 textedit-demo", 0, 0, 0, 0, 0,
                              kDemoWidth, kDemoHeight, 0, 0);
    if (!top) return false;
    // Set before the controls are made, so that refresh_status and paint already find the window
    // when a control sends its first messages.
    g.scene.top = top;
    RECT c;
    GetClientRect(top, &c);
    DemoLayout d = demo_layout(c.right, c.bottom);
    // A named variable keeps the listing alive while make_control passes its c_str() to the
    // control.
    std::string source = demo_source_text();
    g.scene.notes = make_control(top, ID_NOTES, TES_AUTOWRAP | TES_TITLE | TES_BASELINE | TES_AUTOSCROLL, d.notes,
                                 fileText ? fileText->c_str() : demo_notes_text(), g.notesFont, RECT{12, 8, 12, 8});
    g.scene.source = make_control(top, ID_SOURCE, HWS_HSCROLL | HWS_VSCROLL, d.source, source.c_str(),
                                  g.sourceFont, RECT{8, 6, 8, 6});
    g.scene.readonly = make_control(top, ID_READONLY, TES_READONLY | TES_AUTOWRAP, d.readonly,
                                    demo_readonly_text(), g.readonlyFont, RECT{10, 8, 10, 8});
    // One missing control fails the whole scene, and demo_destroy then releases whatever had been
    // made.
    if (!g.scene.notes || !g.scene.source || !g.scene.readonly) {
        demo_destroy(&g.scene);
        return false;
    }
    // A file named a.txt gives the title "a.txt › ". The title goes to the control with its length
    // in bytes, not characters.
    std::string title = fileName ? std::string(fileName) + " \xE2\x80\xBA " : std::string(demo_notes_title());
    SendMessage(g.scene.notes, TEM_SETTITLETEXT, (WPARAM)title.size(), (LPARAM)title.c_str());
    place_controls(top);
    // The focus is given only now that g.scene holds the handles. Earlier, pane_name would not
    // know the sender and lastPane would stay 0.
    SetFocus(g.scene.notes);
    refresh_status();
    *scene = g.scene;
    return true;
}

void demo_destroy(DemoScene* scene) {
    // The window goes before the fonts, since its controls use them until they are destroyed. The
    // work is done from g, and the caller's `scene` is only cleared and may be null.
    if (IsWindow(g.scene.top)) DestroyWindow(g.scene.top);
    for (PLOGFONT* f : {&g.notesFont, &g.sourceFont, &g.readonlyFont, &g.uiFont})
        if (*f) {
            DestroyLogFont(*f);
            *f = nullptr;
        }
    g.scene = DemoScene{};
    if (scene) *scene = DemoScene{};
}

// Returns the text stored by the last refresh_status without asking the controls again.
std::string demo_status_text() { return g.status; }
