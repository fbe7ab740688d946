// The editor's text content: replacing the editable text, inserting at the
// selection, reading the text and the selection, selecting everything; the
// text limit; case conversion of inserted text; the multi-byte measuring of
// inserted strings; removal of the selection or of one character. (Cursor
// placement is in editor_cursor.cpp.)
//
// Every change goes through the buffer's replace; the layout, its observer,
// re-lays out, puts the cursor after the inserted bytes and updates the
// caret and the view. Nothing here redraws by itself.
//
// An operation that cannot get the memory it needs (a case-converted copy,
// the buffer's growth) changes nothing and reports nothing: no TEN_CHANGE or
// TEN_UPDATE follows a change that did not happen. Nothing is inserted
// through a string with a count of 0: the buffer reads such a count as "up
// to the zero byte", so "insert nothing" always passes no string at all.
#include <climits>
#include <cstdint>
#include <cstring>

#include "editor_internal.h"
#include "textscan.h"

static DWORD style_of(const mRedactor* self) { return GetWindowStyle(hwnd_of(self)); }

// The title's length in bytes and characters (0 without a title).
static int title_bytes(const mRedactor* self) { return self->title_idx > 0 ? self->title_idx : 0; }
static int title_chars(const mRedactor* self) {
    return self->title_idx > 0 && self->title_text_idx > 0 ? self->title_text_idx : 0;
}


// --- character boundaries -------------------------------------------------------------

// The font of the text at byte position `start_with`.
static PLOGFONT font_at(mRedactor* self, int start_with) {
    PLOGFONT font = te_editor_ready(self) ? TE_LCALL(self, getReleatedFont, start_with, FALSE) : nullptr;
    return font ? font : GetWindowFont(hwnd_of(self));
}

// Length of the first character of the n bytes at p: a byte that begins no
// character counts as one; 0 for an incomplete sequence.
static int first_char_len(PLOGFONT font, const char* p, int n) {
    int l = GetFirstMCharLen(font, p, n);
    return l < 0 ? 1 : l;
}

int texteditor_get_text_count(mRedactor* self, int start_with, BOOL, const char* str, int len) {
    if (!str || len <= 0) return 0;
    PLOGFONT font = font_at(self, start_with);
    if (!font || !font->mbc_devfont) return len;
    int pos = 0, count = 0;
    while (pos < len) {
        int ascii = te_ascii_prefix(str + pos, len - pos);
        pos += ascii;
        count += ascii;
        if (pos == len) break;
        int l = first_char_len(font, str + pos, len - pos);
        if (l == 0) break;
        pos += l;
        ++count;
    }
    return count;
}

int texteditor_get_validate_text_length(mRedactor* self, int start_with, BOOL, const char* text, int len) {
    if (!text || len <= 0) return 0;
    PLOGFONT font = font_at(self, start_with);
    // Without a multi-byte part every byte is a whole character.
    if (!font || !font->mbc_devfont) return len;
    int pos = 0;
    while (pos < len) {
        pos += te_ascii_prefix(text + pos, len - pos);
        if (pos == len) break;
        int l = first_char_len(font, text + pos, len - pos);
        if (l == 0) break;
        pos += l;
    }
    return pos;
}

int texteditor_get_text_length(mRedactor* self, int start_with, BOOL, const char* str, int count, int total_len) {
    if (!str || count <= 0 || total_len <= 0) return 0;
    PLOGFONT font = font_at(self, start_with);
    if (!font || !font->mbc_devfont) return count < total_len ? count : total_len;
    int pos = 0, rest = total_len;
    while (rest > 0 && count > 0) {
        int ascii = te_ascii_prefix(str + pos, rest < count ? rest : count);
        pos += ascii;
        rest -= ascii;
        count -= ascii;
        if (rest == 0 || count == 0) break;
        int l = first_char_len(font, str + pos, rest);
        --count;
        if (l == 0) break;
        pos += l;
        rest -= l;
    }
    return pos;
}

// --- case -------------------------------------------------------------------------------

// Copies len bytes, converting the one-byte characters' ASCII letters; the
// bytes of multi-byte characters (a GBK trail byte may look like a letter)
// are copied unchanged.
static void case_convert(PLOGFONT font, char* dst, const char* src, int len, bool upper) {
    bool mbc = font && font->mbc_devfont;
    int pos = 0;
    while (pos < len) {
        int l = mbc ? first_char_len(font, src + pos, len - pos) : 1;
        if (l == 1) {
            char c = src[pos];
            if (upper && c >= 'a' && c <= 'z') c = (char)(c - 0x20);
            if (!upper && c >= 'A' && c <= 'Z') c = (char)(c + 0x20);
            dst[pos++] = c;
            continue;
        }
        if (l == 0) l = len - pos;  // an incomplete tail is copied as it is
        memcpy(dst + pos, src + pos, (size_t)l);
        pos += l;
    }
}

const char* texteditor_case_copy(mRedactor* self, const char* text, int len) {
    if (!text) return nullptr;
    if (len <= 0) len = te_strlen(text);
    if (len == 0) return text;
    DWORD style = style_of(self);
    if (!(style & (TES_UPPERCASE | TES_LOWERCASE))) return text;
    char* copy = FixStrAlloc(len);
    if (!copy) return nullptr;
    case_convert(GetWindowFont(hwnd_of(self)), copy, text, len, (style & TES_UPPERCASE) != 0);
    return copy;
}

static void free_case_copy(const char* copy, const char* text) {
    if (copy && copy != text) FreeFixStr(const_cast<char*>(copy));
}

// --- notifications ------------------------------------------------------------------------

void _set_cont_changed(mRedactor* self, BOOL changed) {
    if (self && changed) self->flags |= VOR_TEF_CONTCHANGED;
}

// Replaces `count` bytes at `at` by the first `len` bytes of `text`, converted
// under the case styles; len <= 0 inserts nothing. Returns the bytes inserted,
// or -1 when memory ran out: then nothing has changed.
static int replace_converted(mRedactor* self, int kind, int at, int count, const char* text, int len) {
    if (!text || len <= 0) return texteditor_replace(self, kind, at, count, nullptr, 0);
    const char* copy = texteditor_case_copy(self, text, len);
    if (!copy) return -1;
    int inserted = texteditor_replace(self, kind, at, count, copy, len);
    free_case_copy(copy, text);
    return inserted;
}

// --- whole text ----------------------------------------------------------------------------

// The bytes of `text` (len bytes) that a limit lets into the editable text.
static int setText_length(mRedactor* self, int start, const char* text, int len) {
    if (len <= 0) return 0;
    if (self->hardLimit == -1) return len > 1 ? texteditor_get_validate_text_length(self, start, FALSE, text, len) : len;
    int n = texteditor_get_text_count(self, start, FALSE, text, len);
    if (n <= self->hardLimit) return len;
    if (self->hardLimit <= 0) return 0;
    return texteditor_get_text_length(self, start, FALSE, text, self->hardLimit, len);
}

int mRedactor_setText(mRedactor* self, const char* text) {
    if (!te_editor_ready(self)) return -1;
    int start = title_bytes(self);
    int len = setText_length(self, start, text, te_strlen(text));
    int count = te_buffer_count(self) - start;
    // A title's lines are laid out again only from where the text begins:
    // the view may narrow for the bar only when the text is laid out whole.
    int wide = self->visWidth;
    int result = -1;
    auto lay = [&] { result = replace_converted(self, TE_EDIT_RESET, start, count > 0 ? count : 0, text, len); };
    bool narrowed = false;
    if (start == 0)
        narrowed = texteditor_layout_whole(self, text, len, lay);
    else
        lay();
    if (narrowed) {
        if (result < 0) self->visWidth = wide;  // the lines are those of the old text, at the old width
        _update_content_view(self, FALSE);      // the view matches the client area again
    }
    if (result < 0) return -1;
    _te_set_cursor(self, 0, FALSE);
    texteditor_notify(self, TEN_UPDATE);
    _set_cont_changed(self, TRUE);
    return result;
}

int mRedactor_getText(mRedactor* self, char* buffer, int len) {
    if (!te_editor_ready(self)) return 0;
    return TE_BCALL(self, getText, title_bytes(self), buffer, len);
}

int mRedactor_getTextLen(mRedactor* self) {
    if (!te_editor_ready(self)) return 0;
    int n = te_buffer_count(self) - title_bytes(self);
    return n > 0 ? n : 0;
}

// --- insertion -----------------------------------------------------------------------------

// The characters the editable text would hold after `n` new characters
// replace `selected` ones. Wide, so that no count can overflow.
static long long projected_count(mRedactor* self, int n, int selected) {
    long long total = textlayout_get_text_count(self->textLayout);
    return total + n - selected - title_chars(self);
}

int mRedactor_insertText(mRedactor* self, const char* text, int len) {
    if (!te_editor_ready(self)) return -1;
    if (!text) len = 0;
    else if (len < 0) len = te_strlen(text);

    int begin, end;
    int selected = selection_of(self, &begin, &end);

    if (self->hardLimit == -1 || len <= 0) {
        if (len > 1) len = texteditor_get_validate_text_length(self, begin, FALSE, text, len);
    } else {
        int n = texteditor_get_text_count(self, begin, FALSE, text, len);
        long long projected = projected_count(self, n, selected);
        if (projected > self->hardLimit) {
            long long allowed = self->hardLimit - projected + n;
            if (allowed <= 0) {
                Ping();
                texteditor_notify(self, TEN_MAXTEXT);
                return 0;
            }
            len = texteditor_get_text_length(self, begin, FALSE, text, (int)allowed, len);
        }
    }

    int result = replace_converted(self, TE_EDIT_BLOCK, begin, end - begin, text, len);
    if (result < 0) return -1;
    texteditor_notify(self, TEN_CHANGE);
    _set_cont_changed(self, TRUE);
    return result;
}

// --- selection -----------------------------------------------------------------------------

int mRedactor_getSel(mRedactor* self, char* buffer, int len) {
    if (!te_editor_ready(self)) return -1;
    int begin, end;
    selection_of(self, &begin, &end);
    if (begin == end) return -1;
    if (!buffer || len <= 0) return end - begin;
    buffer[0] = '\0';
    int n = len < end - begin ? len : end - begin;
    TE_BCALL(self, getText, begin, buffer, n);
    buffer[n] = '\0';
    return n;
}

void mRedactor_selectAll(mRedactor* self) {
    if (!te_editor_ready(self)) return;
    _te_set_cursor(self, 0, FALSE);
    _te_set_cursor(self, te_buffer_count(self), TRUE);
}

// --- removal -------------------------------------------------------------------------------

int _remove_one_char(mRedactor* self, int textPos) {
    if (!te_editor_ready(self) || textPos < 0) return 0;
    int strLen = 0;
    int strPos = TE_LCALL(self, textCount2Len, textPos, 1, &strLen);
    if (strPos < 0) return -1;  // the character cannot be measured
    // A title cut inside a multi-byte character shares that character with
    // the text: it begins in the title, and no removal touches the title.
    if (self->title_idx > 0 && strPos < self->title_idx) return 0;
    return texteditor_replace(self, textPos < self->textLayout->text_cursor ? TE_EDIT_BACK : TE_EDIT_DELETE, strPos,
                              strLen, nullptr, 0);
}

void _remove_chars(mRedactor* self, BOOL bback) {
    if (!te_editor_ready(self) || te_buffer_count(self) <= 0) return;
    int begin, end;
    selection_of(self, &begin, &end);
    if (self->title_idx > 0) {
        if (self->title_idx > begin) return;
        if (bback && begin == end && self->textLayout->cursor == self->title_idx) return;
    }
    int removed = begin != end ? texteditor_replace(self, TE_EDIT_BLOCK, begin, end - begin, nullptr, 0)
                               : _remove_one_char(self, bback ? self->textLayout->text_cursor - 1
                                                              : self->textLayout->text_cursor);
    // A removal refused for want of memory changed nothing and is not reported.
    if (removed >= 0) texteditor_notify(self, TEN_CHANGE);
}
