// fuzz_messages: one input, one control, a sequence of messages, checks after
// every step (see harness.h).
//
// Input layout (every byte string decodes; missing bytes read as 0):
//   set-up: class, style bits, extended style, width, height, font, caption
//   then steps until the input ends: an opcode byte and its arguments.
// Values are drawn by a selector byte from boundary cases (0, 1, -1, the
// limits of 32- and 64-bit words, the text's length, line and paragraph
// counts with a small offset) or taken from the input. Pointers always point
// at real buffers, as large as the message's contract needs for the sizes
// sent with them, so that the sanitizers see every byte the control reads or
// writes beyond them.
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "harness_common.h"
#include "textedit/mredact/editor_internal.h"
#include "tolvik/tvkbackend.h"

namespace {

using te_fuzz::Input;

constexpr int kMaxSteps = 400;
// Pastes of the whole text double it; past this size a sequence ends, since
// the checks after every step recompute everything from scratch.
constexpr int kMaxTextBytes = 32 * 1024;

// --- the control -------------------------------------------------------------------

struct Session {
    HWND top = 0, edit = 0;
    Input in;

    mRedactor* editor() const {
        return edit && IsWindow(edit) ? reinterpret_cast<mRedactor*>(GetWindowAdditionalData2(edit)) : nullptr;
    }
    LRESULT send(int msg, WPARAM wp, LPARAM lp) const;
    int text_len() const {
        mRedactor* e = editor();
        return te_editor_ready(e) ? te_buffer_count(e) : 0;
    }
    int line_count() const {
        mRedactor* e = editor();
        return te_editor_ready(e) ? klass(e)->getLineCount(e) : 0;
    }
    int para_count() const {
        mRedactor* e = editor();
        return te_editor_ready(e) ? klass(e)->getParaNum(e) : 0;
    }
    int char_count() const {
        mRedactor* e = editor();
        return te_editor_ready(e) ? textlayout_get_text_count(e->textLayout) : 0;
    }
};

// TE_FUZZ_TRACE=1 prints every message sent, for turning an input into a
// reproducer by hand.
bool tracing() {
    static const bool on = getenv("TE_FUZZ_TRACE") != nullptr;
    return on;
}

LRESULT traced_send(HWND hwnd, int msg, WPARAM wp, LPARAM lp);
LRESULT Session::send(int msg, WPARAM wp, LPARAM lp) const { return traced_send(edit, msg, wp, lp); }

// A value at a boundary, or from the input.
int64_t value(Session& s) {
    Input& in = s.in;
    int small = (int)(in.byte() % 9) - 4;
    switch (in.byte() % 18) {
        case 0: return 0;
        case 1: return 1;
        case 2: return -1;
        case 3: return in.byte();
        case 4: return in.u16();
        case 5: return (int32_t)in.u32();
        case 6: return INT_MAX;
        case 7: return INT_MIN;
        case 8: return (int64_t)0x80000000ll;
        case 9: return (int64_t)0xFFFFFFFFll;
        case 10: return INT64_MIN;
        case 11: return INT64_MAX;
        case 12: return s.text_len() + small;
        case 13: return s.line_count() + small;
        case 14: return s.para_count() + small;
        case 15: return s.char_count() + small;
        case 16: return TE_NO_WRAP;
        default: return (int64_t)in.u64();
    }
}
WPARAM wvalue(Session& s) { return (WPARAM)value(s); }
LPARAM lvalue(Session& s) { return (LPARAM)value(s); }

// A size for a buffer: small or moderate, now and then negative.
int64_t size_value(Session& s) {
    uint8_t k = s.in.byte();
    if (k < 8) return -(int64_t)k;
    if (k < 200) return k % 80;
    if (k < 250) return (k - 190) * 64;
    return s.text_len() + (int)(s.in.byte() % 9) - 4;
}

// A character code as HM_CHAR carries it: up to four bytes, lowest first.
WPARAM char_code(Session& s) {
    Input& in = s.in;
    uint8_t b = in.byte();
    switch (in.byte() % 9) {
        case 0: return 0x20 + b % 0x5F;
        case 1: {
            static const uint8_t ctl[] = {0x08, 0x7F, 0x0D, 0x0A, 0x09, 0x00, 0x1B, 0x01};
            return ctl[b % 8];
        }
        case 2: return (0xC2 + b % 0x1E) | (0x80 + in.byte() % 0x40) << 8;  // UTF-8, two bytes
        case 3: {
            std::string c = te_fuzz::utf8_cjk(b);
            return (uint8_t)c[0] | (uint8_t)c[1] << 8 | (uint32_t)(uint8_t)c[2] << 16;
        }
        case 4: {
            std::string c = te_fuzz::gbk_char(b);
            return (uint8_t)c[0] | (uint8_t)c[1] << 8;
        }
        case 5: return 0xF0 | 0x9F << 8 | 0x98 << 16 | (uint32_t)(0x80 + b % 0x40) << 24;  // UTF-8, four bytes
        case 6: return 0x80 + b % 0x80;
        case 7: return (WPARAM)value(s);
        default: return 'a' + b % 26;
    }
}

// A window handle as a message may carry one.
HWND hwnd_value(Session& s) {
    switch (s.in.byte() % 5) {
        case 0: return 0;
        case 1: return s.edit;
        case 2: return s.top;
        case 3: return 0xFFFFFFFFu;
        default: return (HWND)s.in.u32();
    }
}

LPARAM point_value(Session& s) {
    auto coord = [&]() -> int {
        switch (s.in.byte() % 6) {
            case 0: return 0;
            case 1: return -1;
            case 2: return 32767;
            case 3: return -32768;
            case 4: return s.in.byte() * 3;
            default: return (int16_t)s.in.u16();
        }
    };
    int x = coord(), y = coord();
    return (LPARAM)(uint32_t)((uint16_t)x | (uint32_t)(uint16_t)y << 16);
}

RECT rect_value(Session& s) {
    RECT rc;
    rc.left = (int)value(s);
    rc.top = (int)value(s);
    rc.right = (int)value(s);
    rc.bottom = (int)value(s);
    return rc;
}


// --- argument kinds of the edit-control messages ------------------------------------------

enum ArgKind {
    PLAIN,       // two values
    OUTBUF_W,    // wParam size, lParam a buffer of size + 1 bytes (or null)
    INTPTRS,     // wParam, lParam: int* or null
    RECT_L,      // lParam: RECT* or null
    TEXTPOS_W,   // wParam: TEXTPOSINFO* whose buffer holds its stop column + 1 bytes, or null
    INSTR_L,     // lParam: a zero-terminated string or null
    INSIZED_WL,  // wParam a length, lParam exactly that many bytes (negative: zero-terminated)
    TITLE_WL,    // wParam a length, lParam a zero-terminated string or null
    NOARGS,
    CHANGE_L,    // lParam: TECHANGEINFO* or null
};

struct MsgSpec {
    int msg;
    ArgKind kind;
};

const MsgSpec kEditMessages[] = {
    {TEM_GETSELTEXT, OUTBUF_W},     {TEM_SETSELPOS, PLAIN},         {TEM_SELECTALL, NOARGS},
    {TEM_GETSELPOS, INTPTRS},       {TEM_PASTE, NOARGS},            {TEM_COPY, NOARGS},
    {TEM_CUT, NOARGS},              {TEM_GETCARETPOS, INTPTRS},     {TEM_SETCARETPOS, PLAIN},
    {TEM_GETLINECOUNT, NOARGS},     {TEM_GETLINEHEIGHT, NOARGS},    {TEM_INSERTTEXT, INSIZED_WL},
    {TEM_SETTEXTLIMIT, PLAIN},      {0xF0C6, PLAIN},                {0xF0C7, PLAIN},
    {TEM_SETREADONLY, PLAIN},       {TEM_SETOVERWRITE, PLAIN},      {TEM_REFRESHCARET, NOARGS},
    {TEM_ENABLECARET, PLAIN},       {TEM_GETTEXTLIMIT, NOARGS},     {TEM_SETMARGINS, RECT_L},
    {TEM_GETMARGINS, RECT_L},       {TEM_SETLINECARETPOS, PLAIN},   {TEM_GETLINECARETPOS, INTPTRS},
    {TEM_SETLINESELPOS, PLAIN},     {TEM_SETTITLETEXT, TITLE_WL},   {TEM_GETTITLETEXT, OUTBUF_W},
    {TEM_GETPARACOUNT, NOARGS},     {TEM_GETPARALENGTH, PLAIN},     {TEM_GETPARATEXT, TEXTPOS_W},
    {TEM_MUSTUPDATEBKGND, PLAIN},   {TEM_GETLINESELPOS, INTPTRS},   {TEM_GETPARAMCHARLEN, PLAIN},
    {TEM_GETLINEMCHARLEN, PLAIN},   {TEM_GETLINELENGTH, PLAIN},     {TEM_GETLINETEXT, TEXTPOS_W},
    {TEM_CLEARTEXT, NOARGS},        {TEM_GETINVALIDBKGND, RECT_L},
    // numbers in the range that the control does not answer itself
    {0xF0B7, PLAIN},                {0xF0BB, PLAIN},                {0xF0C1, PLAIN},
    {0xF0D0, PLAIN},                {0xF0E9, PLAIN},                {0xF401, PLAIN},
    // host messages that carry buffers
    {HM_GETTEXT, OUTBUF_W},         {HM_SETTEXT, INSTR_L},          {HM_GETTEXTLENGTH, NOARGS},
};

// Sends one message of the table with arguments of its kind.
void send_edit_message(Session& s, const MsgSpec& m) {
    Input& in = s.in;
    bool null_ptr = in.byte() % 8 == 0;
    switch (m.kind) {
        case NOARGS:
            s.send(m.msg, 0, 0);
            return;
        case PLAIN:
            s.send(m.msg, wvalue(s), lvalue(s));
            return;
        case OUTBUF_W: {
            int64_t n = size_value(s);
            std::vector<char> buf((size_t)(n < 0 ? 1 : n + 1), '\x55');
            s.send(m.msg, (WPARAM)n, null_ptr ? 0 : (LPARAM)buf.data());
            return;
        }
        case INTPTRS: {
            int a = -7, b = -7;
            bool wnull = in.byte() % 4 == 0, lnull = in.byte() % 4 == 0;
            s.send(m.msg, wnull ? 0 : (WPARAM)&a, lnull ? 0 : (LPARAM)&b);
            return;
        }
        case RECT_L: {
            auto rc = std::make_unique<RECT>(rect_value(s));
            s.send(m.msg, wvalue(s), null_ptr ? 0 : (LPARAM)rc.get());
            return;
        }
        case TEXTPOS_W: {
            TEXTPOSINFO tp{};
            tp.paragraph_index = (int)value(s);
            tp.line_index = (int)value(s);
            tp.start_pos = (int)value(s);
            int64_t stop = size_value(s);
            tp.copy_len = (int)stop;
            std::vector<char> buf((size_t)(stop < 0 ? 1 : stop + 1), '\x55');
            tp.buff = in.byte() % 16 == 0 ? nullptr : buf.data();
            s.send(m.msg, null_ptr ? 0 : (WPARAM)&tp, 0);
            return;
        }
        case INSTR_L: {
            std::string t = te_fuzz::text(in);
            s.send(m.msg, wvalue(s), null_ptr ? 0 : (LPARAM)t.c_str());
            return;
        }
        case INSIZED_WL: {
            std::string t = te_fuzz::text(in);
            bool terminated = in.byte() % 4 == 0;
            if (terminated) {
                s.send(m.msg, (WPARAM)(int64_t)-(1 + in.byte() % 3), null_ptr ? 0 : (LPARAM)t.c_str());
            } else {
                // Exactly the bytes given, without a terminator behind them.
                size_t n = t.size() ? in.byte() % (t.size() + 1) : 0;
                std::unique_ptr<char[]> exact(new char[n ? n : 1]);
                memcpy(exact.get(), t.data(), n);
                s.send(m.msg, (WPARAM)n, null_ptr ? 0 : (LPARAM)exact.get());
            }
            return;
        }
        case CHANGE_L: {
            TECHANGEINFO c{};
            s.send(m.msg, wvalue(s), null_ptr ? 0 : (LPARAM)&c);
            return;
        }
        case TITLE_WL: {
            std::string t = te_fuzz::text(in);
            if (tracing()) {
                fprintf(stderr, "string:");
                for (unsigned char b : t) fprintf(stderr, " %02X", b);
                fprintf(stderr, "\n");
            }
            s.send(m.msg, wvalue(s), null_ptr ? 0 : (LPARAM)t.c_str());
            return;
        }
    }
}

// The extensions' messages. Reached by bytes of the last step kind that did
// nothing before they came (so that the committed inputs decode as they did
// up to such a byte).
const MsgSpec kExtensionMessages[] = {
    {TEM_SETEXTENSIONS, PLAIN},   {TEM_GETEXTENSIONS, NOARGS},   {TEM_UNDO, NOARGS},
    {TEM_REDO, NOARGS},           {TEM_CANUNDO, NOARGS},         {TEM_CANREDO, NOARGS},
    {TEM_EMPTYUNDOBUFFER, NOARGS}, {TEM_SETUNDOLIMIT, PLAIN},    {TEM_SETSAVEPOINT, NOARGS},
    {TEM_GETCONTCHANGED, NOARGS}, {TEM_GETLASTCHANGE, CHANGE_L},
};

// --- the other steps -----------------------------------------------------------------------

// The keys the control acts on, and a few it does not.
const int kScanCodes[] = {
    SCANCODE_A,          SCANCODE_X,          SCANCODE_C,          SCANCODE_V,          SCANCODE_B,
    SCANCODE_HOME,       SCANCODE_UP,         SCANCODE_PAGEUP,     SCANCODE_LEFT,       SCANCODE_RIGHT,
    SCANCODE_END,        SCANCODE_DOWN,       SCANCODE_PAGEDOWN,   SCANCODE_INSERT,     SCANCODE_DELETE,
    SCANCODE_ESCAPE,     SCANCODE_BACKSPACE,  SCANCODE_ENTER,
};

void set_property(Session& s) {
    mRedactor* e = s.editor();
    if (!e) return;
    int id = (int)(s.in.byte() % 12) - 1;
    RECT rc = rect_value(s);
    DWORD_PTR v = id == VORP_TE_MARGINRECT ? (s.in.byte() % 8 ? (DWORD_PTR)&rc : 0) : (DWORD_PTR)value(s);
    klass(e)->base.setProperty(&e->base, id, v);
}

void get_property(Session& s) {
    mRedactor* e = s.editor();
    if (e) klass(e)->base.getProperty(&e->base, (int)(s.in.byte() % 12) - 1);
}

// HM_ERASEBKGND with a context of the control's, or with any number.
void erase_background(Session& s) {
    bool real = s.in.byte() % 2;
    HDC hdc = real ? GetClientDC(s.edit) : (HDC)(intptr_t)value(s);
    RECT rc = rect_value(s);
    s.send(HM_ERASEBKGND, (WPARAM)hdc, s.in.byte() % 2 ? (LPARAM)&rc : 0);
    if (real) ReleaseDC(hdc);
}


// An input method's composition: an update, a commit (of the composition
// shown or of a text of its own) or a cancel, with any length and cursor,
// and an action beyond the three now and then.
void compose(Session& s, uint8_t b) {
    std::string t = te_fuzz::text(s.in);
    TVKCOMPOSITION rec{t.c_str(), (int)value(s), (int)value(s)};
    bool with_record = s.in.byte() % 8 != 0;
    WPARAM action = b % 8 == 7 ? wvalue(s) : (WPARAM)(b % 3);
    s.send(HM_IMECOMPOSITION, action, with_record ? (LPARAM)&rec : 0);
}

LRESULT traced_send(HWND hwnd, int msg, WPARAM wp, LPARAM lp) {
    if (tracing()) fprintf(stderr, "send 0x%04X %#llx %#llx\n", msg, (unsigned long long)wp, (unsigned long long)lp);
    return SendMessage(hwnd, msg, wp, lp);
}

void step(Session& s) {
    Input& in = s.in;
    uint8_t op = in.byte();
    if (tracing()) {
        mRedactor* e = s.editor();
        if (te_editor_ready(e)) {
            fprintf(stderr, "state: %d bytes, cursor %d/%d, sel_begin %d/%d, title %d/%d ends at %d,%d h %d, font %s:",
                    te_buffer_count(e), e->textLayout->cursor, e->textLayout->text_cursor, e->textLayout->sel_begin,
                    e->textLayout->text_sel_begin, e->title_idx, e->title_text_idx, e->title_x, e->title_y,
                    e->title_last_height, GetWindowFont(s.edit)->name);
            if (e->title_idx > 0) {
                int x = 0, y = 0, h = 0;
                TE_ICALL(te_layout_intf(e->textLayout), getCharPos, e->title_idx, &x, &y, &h, FALSE);
                fprintf(stderr, " (the title's end is now at %d,%d h %d)", x, y, h);
            }
            std::string c((size_t)te_buffer_count(e), '\0');
            if (!c.empty()) TE_BCALL(e, getText, 0, c.data(), (int)c.size());
            for (unsigned char b : c) fprintf(stderr, " %02X", b);
            fprintf(stderr, "\n");
        }
        fprintf(stderr, "step op %u\n", op);
    }
    constexpr int kTable = (int)(sizeof kEditMessages / sizeof kEditMessages[0]);
    if (op < kTable * 2) {  // about a third of the steps
        send_edit_message(s, kEditMessages[op % kTable]);
        return;
    }
    switch (op % 24) {
        case 0:
        case 1:
        case 2:
            s.send(HM_CHAR, char_code(s), in.byte() % 4 == 0 ? (LPARAM)(in.byte() & (KS_SHIFT | KS_CTRL)) : 0);
            break;
        case 3:
        case 4: {
            uint8_t k = in.byte();
            WPARAM code = k < 200 ? (WPARAM)kScanCodes[k % 18] : wvalue(s);
            s.send(HM_KEYDOWN, code, (LPARAM)(in.byte() & (KS_SHIFT | KS_CTRL)));
            break;
        }
        case 5: s.send(HM_KEYUP, in.byte(), 0); break;
        case 6: {
            // Shift from a bit of the point, so that the inputs decode as
            // they always did; only the click gestures read it.
            LPARAM p = point_value(s);
            s.send(HM_LBUTTONDOWN, KS_LEFTBUTTON | (((p >> 3) & 1) ? KS_SHIFT : 0), p);
            break;
        }
        case 7: s.send(HM_MOUSEMOVE, KS_LEFTBUTTON, point_value(s)); break;
        case 8: s.send(HM_LBUTTONUP, 0, point_value(s)); break;
        case 9: s.send(HM_LBUTTONDBCLK, KS_LEFTBUTTON, point_value(s)); break;
        case 10: s.send(in.byte() % 2 ? HM_SETFOCUS : HM_KILLFOCUS, hwnd_value(s), lvalue(s)); break;
        case 11: SetFocus(in.byte() % 3 ? s.edit : s.top); break;
        case 12: s.send(in.byte() % 2 ? HM_VSCROLL : HM_HSCROLL, in.byte() % 32, lvalue(s)); break;
        case 13: UpdateWindow(s.top); break;
        case 14: MoveWindow(s.edit, in.byte() % 16, in.byte() % 16, in.byte() * 3 % 400, in.byte() * 2 % 300); break;
        case 15: {
            PLOGFONT f = te_fuzz::font(in.byte());
            if (tracing()) fprintf(stderr, "font %s\n", f ? f->name : "(none)");
            SetWindowFont(s.edit, f);
            break;
        }
        case 16: {
            std::string t = te_fuzz::text(in);
            SetClipBoardData("text", t.data(), t.size(), CBOP_NORMAL);
            break;
        }
        case 17: set_property(s); break;
        case 18: get_property(s); break;
        case 19: {
            auto rc = std::make_unique<RECT>(rect_value(s));
            s.send(HM_SIZECHANGED, 0, in.byte() % 4 ? (LPARAM)rc.get() : 0);
            break;
        }
        case 20: {
            static const int plain[] = {HM_SETCURSOR, HM_WANTINPUT, HM_GETDLGCODE, HM_FONTCHANGED, HM_KEYUP,
                                        HM_COMMAND, HM_USER, HM_TIMER};
            s.send(plain[in.byte() % 8], wvalue(s), in.byte() % 2 ? 0 : lvalue(s));
            break;
        }
        case 21: erase_background(s); break;
        case 22: {
            // Style bits that the control reads as it goes; the wrap and title
            // bits are fixed at creation (the control hears of no change).
            DWORD bits = te_fuzz::style_bits(in.u16()) & ~(TES_AUTOWRAP | TES_TITLE);
            if (in.byte() % 2)
                IncludeWindowStyle(s.edit, bits);
            else
                ExcludeWindowStyle(s.edit, bits);
            break;
        }
        default: {
            // Rarely: the editor object goes away and the window lives on;
            // or a composition, an extension message, the undo keys.
            uint8_t b = in.byte();
            if (b == 0xA5) {
                s.send(HM_DESTROY, 0, 0);
            } else if (b >= 0xD0 && b < 0xE0) {
                compose(s, b);
            } else if (b >= 0xE0 && b < 0xF0) {
                constexpr int kExt = (int)(sizeof kExtensionMessages / sizeof kExtensionMessages[0]);
                send_edit_message(s, kExtensionMessages[(b - 0xE0) % kExt]);
            } else if (b >= 0xF0) {
                // Every extension on, or the undo and redo keys.
                static const int keys[] = {0, SCANCODE_Z, SCANCODE_Y, SCANCODE_Z};
                int k = keys[b % 4];
                if (k == 0) s.send(TEM_SETEXTENSIONS, TEX_ALL, TEX_ALL);
                else s.send(HM_KEYDOWN, (WPARAM)k, (LPARAM)(KS_CTRL | (b % 4 == 3 ? KS_SHIFT : 0)));
            }
            break;
        }
    }
}

// --- checks ---------------------------------------------------------------------------------

std::string check_step(Session& s) {
    char why[512] = "";
    mRedactor* e = s.editor();
    if (e && !texteditor_check(e, why, sizeof why)) return why;
    std::string host;
    if (!tvkCheckHost(&host)) return "host: " + host;
    return "";
}

std::string check_fresh_layout(Session& s) {
    mRedactor* e = s.editor();
    if (!te_editor_ready(e) || e->textLayout->relayout_pending) return "";
    te_fuzz::FreshLayout fresh(e);
    if (!fresh.layout) return "";
    std::string diff = te_fuzz::compare_lines(e->textLayout, fresh.layout);
    if (!diff.empty()) return "incremental layout differs from a fresh one: " + diff;
    const mTextLayout* l = e->textLayout;
    int x, y, h;
    int c = TE_ICALL(te_layout_intf(fresh.layout), getCharPos, l->cursor, &x, &y, &h, FALSE);
    int b = TE_ICALL(te_layout_intf(fresh.layout), getCharPos, l->sel_begin, &x, &y, &h, FALSE);
    if (c != l->text_cursor || b != l->text_sel_begin)
        return "character indexes of the cursor (" + std::to_string(l->text_cursor) + ") or selection (" +
               std::to_string(l->text_sel_begin) + ") differ from a fresh layout's (" + std::to_string(c) + ", " +
               std::to_string(b) + ")";
    return "";
}

}  // namespace

std::string te_fuzz_messages_one(const uint8_t* data, size_t size) {
    te_fuzz::register_once();
    tvkResetHost();
    Session s;
    s.in = Input{data, size};
    te_fuzz::ControlSetup cs = te_fuzz::read_setup(s.in);
    if (tracing())
        fprintf(stderr, "control %s style %#lx exstyle %#lx size %dx%d font %s caption %zu bytes\n", cs.cls,
                (unsigned long)cs.style, (unsigned long)cs.exstyle, cs.w, cs.h, cs.font ? cs.font->name : "(default)",
                cs.caption.size());
    s.top = te_fuzz::make_top();
    s.edit = CreateWindowEx(cs.cls, cs.caption.c_str(), cs.style, cs.exstyle, 100, 4, 4, cs.w, cs.h, s.top, 0);
    if (s.edit && cs.font) SetWindowFont(s.edit, cs.font);
    std::string failure = s.edit ? check_step(s) : "";
    for (int i = 0; failure.empty() && s.edit && !s.in.empty() && i < kMaxSteps && s.text_len() <= kMaxTextBytes;
         ++i) {
        size_t at = s.in.i;
        step(s);
        failure = check_step(s);
        if (!failure.empty()) failure = "step " + std::to_string(i) + " (input byte " + std::to_string(at) + "): " + failure;
    }
    if (failure.empty() && s.edit) failure = check_fresh_layout(s);
    tvkResetHost();
    return failure;
}
