// The input method's composition (pre-edit): the text an input method is
// still forming, shown where it will go but not yet part of the text.
//
// HM_IMECOMPOSITION (tolvik.h) updates, commits or cancels it. While one is
// shown:
//  - it stands at the selection's start (the cursor, without a selection):
//    drawn there in the text colour and underlined, while the rest of that
//    visual line is drawn moved right by its width (what then passes the
//    view's right edge is hidden until the composition ends). The lines are
//    laid out as without it.
//  - it is not in the buffer: no TEN_CHANGE, the limit does not count it,
//    and no undo step records it;
//  - the caret stands inside it at its cursor, one pixel wide;
//  - a key (HM_KEYDOWN other than a modifier alone, HM_CHAR), a press of the
//    mouse button and the loss of the focus commit it first and then do what
//    they do: an input method keeps the keys it uses for itself, so what
//    reaches the control is meant for the text;
//  - the application's messages (the text, the selection, insertions) leave
//    it shown: it follows the selection's start.
// Committing replaces the selection by the text in one edit, as an inserted
// string: TEN_CHANGE, the case styles, one undo step with TEX_UNDO (also in
// overwrite mode: nothing after the cursor is overwritten). What the limit
// does not let in is cut off at a character, with the alert and
// TEN_MAXTEXT; a read-only control refuses it with the alert. A read-only
// control shows no composition.
//
// Painting depends on the composition and the lines alone, never on what
// was on the screen: every repaint of any part draws the same pixels. The
// band that the composition changes (its visual line from its start to the
// view's right edge) is marked for repainting whenever the caret is placed,
// and the band it left when it moved.
#include <cstdio>
#include <cstring>

#include "../te_check.h"

#include "editor_internal.h"

namespace {

constexpr int kMaxComposeBytes = kTeMaxComposeBytes;

bool read_only(const mRedactor* self) { return (GetWindowStyle(hwnd_of(self)) & TES_READONLY) != 0; }

// The byte length of the character at p (n bytes left), 0 for an incomplete
// sequence; a byte that begins no character is one of its own.
int char_len(PLOGFONT font, const char* p, int n) {
    if (!font || !font->mbc_devfont) return 1;
    int l = GetFirstMCharLen(font, p, n);
    return l < 0 ? 1 : l > n ? 0 : l;
}

// The bytes of `text` a composition keeps: up to `length` (negative: no
// count), the first zero or other control byte, and kMaxComposeBytes, then
// back to the end of the last whole character (an incomplete sequence at the
// end is dropped, as an inserted string drops it).
int clean_length(PLOGFONT font, const char* text, int length) {
    if (!text) return 0;
    const int cap = kMaxComposeBytes + 4;  // room to see whether a character is cut
    int n = 0;
    while ((length < 0 || n < length) && n < cap) {
        unsigned char b = (unsigned char)text[n];
        if (b < 0x20 || b == 0x7F) break;
        ++n;
    }
    int pos = 0;
    while (pos < n) {
        int l = char_len(font, text + pos, n - pos);
        if (l == 0 || pos + l > kMaxComposeBytes) break;
        pos += l;
    }
    return pos;
}

// The byte offset of character `chars` of the len bytes (clamped to them).
int byte_of_char(PLOGFONT font, const char* text, int len, int chars) {
    int pos = 0;
    for (int i = 0; i < chars && pos < len; ++i) {
        int l = char_len(font, text + pos, len - pos);
        pos += l > 0 ? l : len - pos;
    }
    return pos;
}

PLOGFONT font_of(const mRedactor* self) { return GetWindowFont(hwnd_of(self)); }

// The width of the first n bytes of the composition in the window's font.
int prefix_width(mRedactor* self, int n) {
    if (n <= 0) return 0;
    HDC hdc = GetClientDC(hwnd_of(self));
    if (!IsDCValid(hdc)) return 0;
    SIZE size{};
    GetTabbedTextExtentPoint(hdc, self->compose->text, n, 0, nullptr, nullptr, nullptr, &size);
    ReleaseDC(hdc);
    return size.cx;
}

// Where the composition stands: the selection's start, in content
// coordinates, with its line's height.
void anchor(mRedactor* self, int* x, int* y, int* h) {
    const mTextLayout* l = self->textLayout;
    *x = *y = *h = 0;
    TE_LCALL(self, getCursor, x, y, h, l->sel_begin < l->cursor ? TRUE : FALSE);
}

// The band of a content rectangle in client coordinates, within the view.
bool band_rect(mRedactor* self, const RECT& band, RECT* out) {
    RECT view;
    texteditor_get_view_rect(self, &view);
    RECT rc = band;
    texteditor_view_to_client(self, &rc.left, &rc.top);
    texteditor_view_to_client(self, nullptr, &rc.bottom);
    rc.right = view.right;
    return IntersectRect(out, &rc, &view) != FALSE;
}

void invalidate_band(mRedactor* self, const RECT& band) {
    RECT rc;
    if (band_rect(self, band, &rc)) InvalidateRect(hwnd_of(self), &rc, TRUE);
}

// Ends the composition: its band is repainted and the caret goes back to
// the cursor.
void end(mRedactor* self) {
    te_compose* c = self->compose;
    if (!c) return;
    RECT band = c->band;
    self->compose = nullptr;
    tvkFree(c);
    invalidate_band(self, band);
    _update_caret(self, nullptr);
}

// Inserts n bytes at the selection as a committed composition; the bytes inserted.
int commit_text(mRedactor* self, const char* text, int n) {
    if (read_only(self)) {
        Ping();
        return 0;
    }
    if (n <= 0) return 0;
    int inserted = klass(self)->insertText(self, text, n);
    // insertText alerts when nothing fits; a text cut short is refused
    // characters too, and typing alerts for each of those.
    if (inserted > 0 && inserted < n && self->hardLimit != -1) {
        Ping();
        texteditor_notify(self, TEN_MAXTEXT);
    }
    return inserted > 0 ? inserted : 0;
}

LRESULT update(mRedactor* self, const TVKCOMPOSITION* rec) {
    PLOGFONT font = font_of(self);
    int n = rec ? clean_length(font, rec->text, rec->length) : 0;
    if (n == 0 || read_only(self)) {
        end(self);
        return FALSE;
    }
    te_compose* c = self->compose;
    if (!c) {
        c = static_cast<te_compose*>(tvkMalloc(sizeof(te_compose)));
        if (!c) return FALSE;  // nothing shown, nothing changed
        anchor(self, &c->band.left, &c->band.top, &c->band.bottom);
        c->band.bottom += c->band.top;
        c->band.right = 0;
        self->compose = c;
    }
    memcpy(c->text, rec->text, (size_t)n);
    c->len = n;
    c->cursor = byte_of_char(font, c->text, n, rec->cursor < 0 ? 0 : rec->cursor);
    _update_caret(self, _make_caret_visible);
    return TRUE;
}

LRESULT commit(mRedactor* self, const TVKCOMPOSITION* rec) {
    char text[kMaxComposeBytes];
    int n = 0;
    if (rec) {
        n = clean_length(font_of(self), rec->text, rec->length);
        if (n > 0) memcpy(text, rec->text, (size_t)n);
    } else if (self->compose) {
        n = self->compose->len;
        memcpy(text, self->compose->text, (size_t)n);
    }
    end(self);
    return commit_text(self, text, n);
}

bool is_modifier(int scancode) {
    switch (scancode) {
        case SCANCODE_LEFTSHIFT:
        case SCANCODE_RIGHTSHIFT:
        case SCANCODE_LEFTCTRL:
        case SCANCODE_RIGHTCTRL:
        case SCANCODE_LEFTALT:
        case SCANCODE_RIGHTALT:
        case SCANCODE_LEFTMETA:
        case SCANCODE_RIGHTMETA:
        case SCANCODE_CAPSLOCK:
        case SCANCODE_NUMLOCK:
            return true;
        default:
            return false;
    }
}

}  // namespace

LRESULT texteditor_compose_message(mRedactor* self, WPARAM action, LPARAM lParam) {
    if (!te_editor_ready(self)) return 0;
    const TVKCOMPOSITION* rec = reinterpret_cast<const TVKCOMPOSITION*>(lParam);
    switch (action) {
        case TVKCOMP_UPDATE:
            return update(self, rec);
        case TVKCOMP_COMMIT:
            return commit(self, rec);
        case TVKCOMP_CANCEL: {
            bool had = self->compose != nullptr;
            end(self);
            return had ? TRUE : FALSE;
        }
        default:
            return 0;
    }
}

void texteditor_compose_interrupt(mRedactor* self, int message, WPARAM wParam) {
    if (!self || !self->compose) return;
    bool commits = message == HM_CHAR || message == HM_LBUTTONDOWN || message == HM_LBUTTONDBCLK ||
                   message == HM_KILLFOCUS || (message == HM_KEYDOWN && !is_modifier((int)wParam));
    if (commits) commit(self, nullptr);
}

bool texteditor_compose_caret(mRedactor* self, int* x, int* y) {
    te_compose* c = self ? self->compose : nullptr;
    if (!c || !te_editor_ready(self)) return false;
    int ax, ay, ah;
    anchor(self, &ax, &ay, &ah);
    RECT band{ax, ay, 0, te_sat((long long)ay + ah)};
    if (band.left != c->band.left || band.top != c->band.top || band.bottom != c->band.bottom)
        invalidate_band(self, c->band);
    c->band = band;
    invalidate_band(self, band);
    self->caretWidth = 1;
    *x = te_sat((long long)ax + prefix_width(self, c->cursor));
    *y = ay;
    return true;
}

void texteditor_compose_paint(mRedactor* self, HDC hdc) {
    te_compose* c = self ? self->compose : nullptr;
    if (!c || !te_editor_ready(self)) return;
    int ax, ay, ah;
    anchor(self, &ax, &ay, &ah);
    RECT rc;
    if (!band_rect(self, RECT{ax, ay, 0, te_sat((long long)ay + ah)}, &rc)) return;
    texteditor_view_to_client(self, &ax, &ay);
    SIZE size{};
    GetTabbedTextExtentPoint(hdc, c->text, c->len, 0, nullptr, nullptr, nullptr, &size);
    FONTMETRICS fm{};
    if (PLOGFONT font = GetCurFont(hdc)) GetFontMetrics(font, &fm);

    // The band as it would be without the composition, cleared first.
    ClipRectIntersect(hdc, &rc);
    DWORD brush = SetDCAttr(hdc, HDCA_BRUSHCOLOR, GetWindowBkColor(hwnd_of(self)));
    FillBox(hdc, rc.left, rc.top, te_extent(rc.left, rc.right), te_extent(rc.top, rc.bottom));
    RECT view;
    texteditor_get_view_rect(self, &view);
    TextEditorDrawLinesDecorative(self, hdc, self->offX, self->offY, view.right - view.left, view.bottom - view.top);

    // The composition, underlined just below its characters.
    TE_CCALL(self, setupDC, hdc);
    TabbedTextOutLen(hdc, ax, ay, c->text, c->len);
    int under = fm.font_height < ah ? fm.font_height : ah - 1;
    SetDCAttr(hdc, HDCA_BRUSHCOLOR, GetDCAttr(hdc, HDCA_TEXTCOLOR));
    FillBox(hdc, ax, ay + (under > 0 ? under : 0), size.cx, 1);
    SetDCAttr(hdc, HDCA_BRUSHCOLOR, brush);

    // The rest of the line, moved right by the composition's width.
    RECT rest = rc;
    rest.left = te_sat((long long)ax + size.cx);
    if (rest.left >= rest.right) return;
    ClipRectIntersect(hdc, &rest);
    TE_LCALL(self, draw, hdc, te_sat((long long)self->offX - size.cx), self->offY,
             te_sat((long long)self->visWidth + size.cx), self->visHeight);
}

void texteditor_compose_free(mRedactor* self) {
    if (!self || !self->compose) return;
    tvkFree(self->compose);
    self->compose = nullptr;
}

bool texteditor_check_compose(mRedactor* self, char* why, size_t n) {
    const te_compose* c = self ? self->compose : nullptr;
    if (!c) return true;
    if (c->len < 1 || c->len > kMaxComposeBytes)
        return te_check_fail(why, n, "a composition of %d bytes", c->len);
    PLOGFONT font = font_of(self);
    int kept = clean_length(font, c->text, c->len);
    if (kept != c->len) return te_check_fail(why, n, "a composition of %d bytes keeps only %d of them", c->len, kept);
    int pos = 0;
    while (pos < c->cursor && pos < c->len) {
        int l = char_len(font, c->text + pos, c->len - pos);
        pos += l > 0 ? l : c->len - pos;
    }
    if (pos != c->cursor || c->cursor > c->len)
        return te_check_fail(why, n, "the composition's cursor %d is no character boundary of its %d bytes",
                             c->cursor, c->len);
    return true;
}
