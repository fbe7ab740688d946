// Keyboard and character input: the editing keys of HM_KEYDOWN (movement and
// selection, page scrolling, overwrite mode, Delete, select-all, copy, cut,
// paste) and the typed characters of HM_CHAR (insertion, overwriting,
// Backspace).
//
// Key flags: KS_SHIFT (either Shift key), KS_CTRL (either Control key).
// Selecting moves (Shift) move the selection's other end from where it is, so
// a selection grows or shrinks from where it was started; plain moves
// collapse it onto the new cursor.
#include <cctype>
#include <cstdint>

#include "editor_internal.h"

namespace {

const char* const kClipboard = "text";

bool read_only(const mRedactor* self) { return (GetWindowStyle(hwnd_of(self)) & TES_READONLY) != 0; }


// --- clipboard --------------------------------------------------------------------------

// Puts the selected bytes on the clipboard; false when it could not take them.
bool copy_selection(mRedactor* self, int begin, int end) {
    SetClipBoardData(kClipboard, nullptr, 0, CBOP_NORMAL);
    return SetClipBoardData(kClipboard, self->textBuffer->buffer + begin, (size_t)(end - begin), CBOP_APPEND) != 0;
}

// Ctrl+C and Ctrl+X: the selection's byte length, 0 without one.
int copy_or_cut(mRedactor* self, bool cut) {
    int begin, end;
    selection_of(self, &begin, &end);
    if (begin == end) return 0;
    bool copied = copy_selection(self, begin, end);
    if (!cut) return end - begin;
    if (read_only(self)) {
        Ping();
        return end - begin;
    }
    // What the clipboard did not take would be lost: keep it in the text.
    // A selection reaching into the title is not removed either: only
    // setTitle writes the title's bytes.
    if (!copied || (self->title_idx > 0 && begin < self->title_idx)) return end - begin;
    if (texteditor_replace(self, TE_EDIT_BLOCK, begin, end - begin, nullptr, 0) >= 0) texteditor_notify(self, TEN_CHANGE);
    return end - begin;
}

// Ctrl+V: the clipboard's byte length (0 or less when it is empty). Nothing
// changes when the transfer buffer cannot be had.
int paste(mRedactor* self) {
    int n = GetClipBoardDataLen(kClipboard);
    if (n <= 0) return n;
    char* buffer = FixStrAlloc(n);
    if (!buffer) return 0;
    int got = GetClipBoardData(kClipboard, buffer, n);
    // insertText converts the case of what it inserts, one-byte characters
    // only; converting the inserted bytes again, byte by byte, could change
    // the trail byte of a double-byte character.
    if (got > 0) klass(self)->insertText(self, buffer, got);
    FreeFixStr(buffer);
    return n;
}

// --- movement -----------------------------------------------------------------------------

// Home and End: the start or the far right of the moving end's line.
void line_start_or_end(mRedactor* self, bool end, BOOL shift) {
    int x = 0, y = 0;
    TE_LCALL(self, getCursor, &x, &y, nullptr, shift);
    x = end ? TE_CCALL(self, getMetrics, TEXTMETRICS_MAXWIDTH) : 0;
    _te_set_cursor_pos(self, x, te_sat((long long)y + 1), shift);
}

// Up and Down keep the pixel column. Up on the top line: 1, nothing moves.
int line_up_or_down(mRedactor* self, bool down, BOOL shift) {
    int x = 0, y = 0, h = 0;
    TE_LCALL(self, getCursor, &x, &y, &h, shift);
    if (!down && y <= 0) return 1;
    x = texteditor_column_x(self, x);
    _te_set_cursor_pos(self, x, te_sat(down ? (long long)y + h + 1 : (long long)y - h + 1), shift);
    texteditor_column_keep(self);
    return 0;
}

// Left and Right: one character, or with TEX_CLUSTERS one grapheme cluster.
void left_or_right(mRedactor* self, bool right, BOOL shift) {
    int p = TE_LCALL(self, getCursor, nullptr, nullptr, nullptr, shift);
    const mTextLayout* l = self->textLayout;
    int to = texteditor_cluster_stop(self, shift ? l->sel_begin : l->cursor, p, right);
    _te_set_cursor(self, to >= 0 ? to : right ? p + 1 : p - 1, shift);
}

void page(mRedactor* self, bool down) {
    self->flags |= VOR_TEF_CURSORPAGEMOVE;
    klass(self)->onVScroll(self, down ? SB_PAGEDOWN : SB_PAGEUP, 0);
    texteditor_column_keep(self);
}

void toggle_overwrite(mRedactor* self) {
    self->flags ^= VOR_TEF_OVERWRITE;
    _update_caret_size(self);
    _change_caret_size(self);
}

}  // namespace

int mRedactor_onKeyDown(mRedactor* self, int scancode, DWORD keyFlags) {
    if (!te_editor_ready(self)) return 1;
    BOOL shift = (keyFlags & KS_SHIFT) ? TRUE : FALSE;
    bool ctrl = (keyFlags & KS_CTRL) != 0;
    if (texteditor_undo_key(self, scancode, keyFlags) || texteditor_word_key(self, scancode, keyFlags)) return 0;
    switch (scancode) {
        case SCANCODE_A:
            if (ctrl) klass(self)->selectAll(self);
            return 0;
        case SCANCODE_C:
        case SCANCODE_X:
            return ctrl ? copy_or_cut(self, scancode == SCANCODE_X) : 0;
        case SCANCODE_V:
            return ctrl && !read_only(self) ? paste(self) : 0;
        case SCANCODE_HOME:
        case SCANCODE_END:
            line_start_or_end(self, scancode == SCANCODE_END, shift);
            return 0;
        case SCANCODE_UP:
        case SCANCODE_DOWN:
            return line_up_or_down(self, scancode == SCANCODE_DOWN, shift);
        case SCANCODE_PAGEUP:
        case SCANCODE_PAGEDOWN:
            page(self, scancode == SCANCODE_PAGEDOWN);
            return 0;
        case SCANCODE_LEFT:
        case SCANCODE_RIGHT:
            left_or_right(self, scancode == SCANCODE_RIGHT, shift);
            return 0;
        case SCANCODE_INSERT:
            toggle_overwrite(self);
            return 0;
        case SCANCODE_DELETE:
            if (read_only(self))
                Ping();
            else
                _remove_chars(self, FALSE);
            return 0;
        default:
            return 1;
    }
}

// --- typed characters -----------------------------------------------------------------------

int texteditor_get_text_char_size(mRedactor* self, int begin) {
    if (!te_editor_ready(self)) return -1;
    if (begin < 0) begin = 0;
    if (begin >= te_buffer_count(self)) return 0;
    ITextIterator* it = TE_BCALL(self, getAt, begin);
    if (!it) return -1;
    int len = 1;
    if (TE_ICALL(it, getCharType, 0) == TI_VISIBILE_CHAR) {
        ITextRender* render = TE_ICALL(it, getTextRender);
        HDC hdc = GetClientDC(hwnd_of(self));
        bool dc_ok = IsDCValid(hdc);
        int count = 1;
        len = render && dc_ok ? TE_ICALL(render, getTextByteLen, hdc, it, &count) : -1;
        if (dc_ok) ReleaseDC(hdc);
        if (len <= 0) len = -1;
    }
    TE_ICALL(it, releaseIterator);
    return len;
}

// The bytes of a character code, lowest first, up to the first zero byte:
// up to three, or four when bits 24-31 are set. *plen: the code's length.
static int char_bytes(int code, char out[4], int* plen) {
    uint32_t c = (uint32_t)code;
    int len = (c & 0xFF000000u) ? 4 : (c & 0xFF0000u) ? 3 : (c & 0xFF00u) ? 2 : 1;
    *plen = len;
    int n = 0;
    while (n < len && ((c >> (8 * n)) & 0xFF)) {
        out[n] = (char)((c >> (8 * n)) & 0xFF);
        ++n;
    }
    return n;
}

// The limit for one typed character; false (after the alert) when it does not fit.
static bool char_fits(mRedactor* self) {
    if (self->hardLimit == -1) return true;
    const mTextLayout* l = self->textLayout;
    long long total = textlayout_get_text_count(self->textLayout);
    long long count = total;
    if (l->cursor == l->sel_begin && !((self->flags & VOR_TEF_OVERWRITE) && l->text_sel_begin < total)) ++count;
    if (self->title_text_idx > 0) count -= self->title_text_idx;
    if (count <= self->hardLimit) return true;
    Ping();
    texteditor_notify(self, TEN_MAXTEXT);
    return false;
}

int mRedactor_onChar(mRedactor* self, int character, DWORD keyFlags) {
    if (!te_editor_ready(self)) return 0;
    if (read_only(self)) {
        Ping();
        return 0;
    }
    if (keyFlags & KS_CTRL) return 0;
    if (character == 0x08 || character == 0x7F) {
        _remove_chars(self, TRUE);
        return 0;
    }
    if (!char_fits(self)) return 0;

    int begin, end;
    selection_of(self, &begin, &end);
    char bytes[4];
    int len = 0;
    int n = char_bytes(character, bytes, &len);
    if (len == 1 && n == 1) {
        DWORD style = GetWindowStyle(hwnd_of(self));
        unsigned char b = (unsigned char)bytes[0];
        if (style & TES_UPPERCASE)
            bytes[0] = (char)toupper(b);
        else if (style & TES_LOWERCASE)
            bytes[0] = (char)tolower(b);
    }
    int replaced = end - begin;
    if ((self->flags & VOR_TEF_OVERWRITE) && begin == end) {
        replaced = texteditor_get_text_char_size(self, begin);
        if (replaced < 0) return 0;  // the character under the cursor cannot be measured
        // With TEX_CLUSTERS the whole cluster under the cursor is replaced.
        const mTextLayout* l = self->textLayout;
        int t = texteditor_cluster_stop(self, begin, l->text_cursor, true);
        int stop = t >= 0 ? TE_LCALL(self, textCount2Len, t, 0, nullptr) : -1;
        if (stop - begin > replaced) replaced = stop - begin;
    }
    int kind = (self->flags & VOR_TEF_OVERWRITE) && begin == end ? TE_EDIT_OVERTYPE : TE_EDIT_TYPE;
    // A change refused for want of memory changed nothing.
    if (texteditor_replace(self, kind, begin, replaced, bytes, n) < 0) return 0;
    texteditor_notify(self, TEN_CHANGE);
    _set_cont_changed(self, TRUE);
    return 0;
}
