#include "support/editor_fixture.h"

#include "tolvik/tvkbackend.h"

namespace {

const char* const kTopClass = "te-fixture-top";
std::vector<int> g_notes;

LRESULT top_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
    if (message == HM_COMMAND) g_notes.push_back((int)((wParam >> 16) & 0xFFFF));
    return __tvk_def_proc[0](hwnd, message, wParam, lParam);
}

void register_once() {
    RegisterTextEditControl();
    if (!IsControlClassRegistered(kTopClass)) {
        WNDCLASS wc{};
        wc.spClassName = kTopClass;
        wc.iBkColor = 0x808080;
        wc.WinProc = top_proc;
        AddNewControlClass(&wc);
    }
}

int utf8_len(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 1;
}

}  // namespace

TeEdit::TeEdit(const char* font, DWORD style, int w, int h, const char* caption) {
    register_once();
    // Away from the screen origin, so that screen and client points differ.
    top = CreateWindowEx(kTopClass, "", HWS_VISIBLE, 0, 0, 50, 30, w + 8, h + 8, 0, 0);
    edit = CreateWindowEx("textedit", caption, style | HWS_CHILD | HWS_VISIBLE, 0, 100, 4, 4, w, h, top, 0);
    if (font && std::string(font) != "test") SetWindowFont(edit, CreateLogFontByName(font, 16));
    g_notes.clear();
}

TeEdit::~TeEdit() {
    PLOGFONT font = IsWindow(edit) ? GetWindowFont(edit) : nullptr;
    if (IsWindow(top)) DestroyWindow(top);
    if (font && font != GetSystemFont()) DestroyLogFont(font);
    g_notes.clear();
}

mRedactor* TeEdit::ed() const { return reinterpret_cast<mRedactor*>(GetWindowAdditionalData2(edit)); }

LRESULT TeEdit::send(int msg, WPARAM wp, LPARAM lp) const { return SendMessage(edit, msg, wp, lp); }

std::vector<int> TeEdit::notes() {
    std::vector<int> n;
    n.swap(g_notes);
    return n;
}

std::string TeEdit::content() const {
    mRedactor* e = ed();
    int n = te_buffer_count(e);
    return n > 0 ? std::string(e->textBuffer->buffer, (size_t)n) : std::string();
}

std::string TeEdit::text() const {
    int n = (int)send(HM_GETTEXTLENGTH);
    std::string s((size_t)n + 1, '\0');
    int got = (int)send(HM_GETTEXT, (WPARAM)n, (LPARAM)s.data());
    s.resize(got > 0 ? (size_t)got : 0);
    return s;
}

std::pair<int, int> TeEdit::sel() const {
    mTextLayout* l = ed()->textLayout;
    return {l->text_cursor, l->text_sel_begin};
}

void TeEdit::type(const std::string& s) const {
    for (size_t i = 0; i < s.size();) {
        unsigned char b = (unsigned char)s[i];
        size_t n = (size_t)utf8_len(b);
        if (i + n > s.size()) n = 1;
        uint32_t code = 0;
        for (size_t k = 0; k < n; ++k) code |= (uint32_t)(unsigned char)s[i + k] << (8 * k);
        send(HM_CHAR, (WPARAM)code, 0);
        i += n;
    }
}

void TeEdit::type_gbk(const std::string& s) const {
    for (size_t i = 0; i < s.size();) {
        unsigned char b = (unsigned char)s[i];
        size_t n = (b >= 0x81 && b <= 0xFE && i + 1 < s.size()) ? 2 : 1;
        uint32_t code = b;
        if (n == 2) code |= (uint32_t)(unsigned char)s[i + 1] << 8;
        send(HM_CHAR, (WPARAM)code, 0);
        i += n;
    }
}

LRESULT TeEdit::key(int code, DWORD flags) const { return send(HM_KEYDOWN, (WPARAM)code, (LPARAM)flags); }
int TeEdit::key_result(int code, DWORD flags) const {
    mRedactor* e = ed();
    return klass(e)->base.onKeyDown(&e->base, code, flags);
}
LRESULT TeEdit::ch(int code, DWORD flags) const { return send(HM_CHAR, (WPARAM)(uint32_t)code, (LPARAM)flags); }

static LPARAM point(int x, int y) { return (LPARAM)(((uint32_t)(uint16_t)y << 16) | (uint16_t)x); }

void TeEdit::mouse_down(int x, int y) const { send(HM_LBUTTONDOWN, 0x100, point(x, y)); }
void TeEdit::mouse_move(int x, int y) const {
    if (GetCapture() == edit) ClientToScreen(edit, &x, &y);
    send(HM_MOUSEMOVE, 0x100, point(x, y));
}
void TeEdit::mouse_up(int x, int y) const { send(HM_LBUTTONUP, 0, point(x, y)); }

void TeEdit::set_cursor(int text_index, bool isSel) const {
    mRedactor* e = ed();
    TE_LCALL(e, setCursor, text_index, isSel ? TRUE : FALSE);
}

void TeEdit::paint() const { UpdateWindow(top); }

::testing::AssertionResult TeEdit::consistent(bool layout) const {
    mRedactor* e = ed();
    char why[256] = "";
    if (!textbuffer_check(e->textBuffer, why, sizeof why))
        return ::testing::AssertionFailure() << "buffer: " << why;
    if (layout && !textlayout_check(e->textLayout, why, sizeof why))
        return ::testing::AssertionFailure() << "layout: " << why;
    mTextLayout* l = e->textLayout;
    int count = te_buffer_count(e);
    if (l->cursor < 0 || l->cursor > count || l->sel_begin < 0 || l->sel_begin > count)
        return ::testing::AssertionFailure() << "cursor or selection outside the text";
    if (e->title_idx > 0 && (l->cursor < e->title_idx || l->sel_begin < e->title_idx))
        return ::testing::AssertionFailure() << "cursor or selection inside the title";
    return ::testing::AssertionSuccess();
}

std::string te_clipboard() {
    int n = GetClipBoardDataLen("text");
    if (n <= 0) return std::string();
    std::string s((size_t)n, '\0');
    GetClipBoardData("text", s.data(), n);
    return s;
}

void te_set_clipboard(const std::string& bytes) {
    SetClipBoardData("text", bytes.data(), bytes.size(), CBOP_NORMAL);
}
