// Conversions between the ways an application counts a position in the
// editable text: characters from its start, (paragraph, character),
// (visual line, character) and bytes from its start. They read the layout
// and move nothing: neither the caret, nor the selection, nor the view, and
// they send no notification.
//
// With a title, every number counts from the end of the title, as the
// paragraph and line queries do: character 0 and byte 0 are the first ones
// after the title, paragraph 0 and line 0 are those in which the editable
// text begins, and their column 0 is the first character after the title.
//
// A position that does not exist (a negative or too large index, a column
// beyond its paragraph's or line's end) answers -1; nothing is clamped.
#include "editor_internal.h"

namespace {

int title_chars(const mRedactor* self) { return self->title_text_idx > 0 ? self->title_text_idx : 0; }
int title_bytes(const mRedactor* self) { return self->title_idx > 0 ? self->title_idx : 0; }

// The number an application passed, when it is one the text can hold.
bool as_index(long long v, int* out) {
    if (v < 0 || v > INT32_MAX) return false;
    *out = (int)v;
    return true;
}

// Characters and bytes of the editable text.
int editable_chars(mRedactor* self) { return textlayout_get_text_count(self->textLayout) - title_chars(self); }
int editable_bytes(mRedactor* self) { return textlayout_get_str_count(self->textLayout) - title_bytes(self); }

// (paragraph or line, column) -> character index; -1 when there is no such position.
int char_from(mRedactor* self, WPARAM wParam, LPARAM lParam, BOOL bLine) {
    int idx, col;
    if (!as_index((long long)(LPARAM)wParam, &idx) || !as_index(lParam, &col)) return -1;
    if (bLine && te_buffer_count(self) <= self->title_idx) return idx == 0 && col == 0 ? 0 : -1;
    texteditor_add_title_content(self, &idx, &col, bLine);
    BOOL outOfRange = FALSE;
    int index = bLine ? TE_LCALL(self, getIndexByLine, idx, col, &outOfRange, TRUE)
                      : TE_LCALL(self, getIndexByPara, idx, col, &outOfRange, TRUE);
    return outOfRange || index < title_chars(self) ? -1 : index - title_chars(self);
}

// Character index -> paragraph, with its column in *pcol (if given).
int para_from(mRedactor* self, int pos, int* pcol) {
    int col = 0;
    int n = TE_LCALL(self, getParaByIndex, pos, &col, TRUE);
    if (self->title_idx > 0) {
        if (n == self->title_paracount) col -= self->title_last_para_text_index;
        n -= self->title_paracount;
    }
    if (pcol) *pcol = col;
    return n;
}

// Character index -> visual line, with its column in *pcol (if given). The
// end of a wrapped line is also the start of the next one; it is taken as
// the next line's start, where the character at that index is drawn.
int line_from(mRedactor* self, int pos, int* pcol) {
    if (pcol) *pcol = 0;
    if (te_buffer_count(self) <= self->title_idx) return 0;
    int col = 0;
    int n = TE_LCALL(self, getLineByIndex, pos, &col, TRUE);
    if (col != 0) {
        BOOL outOfRange = FALSE;
        int next = TE_LCALL(self, getIndexByLine, n + 1, 0, &outOfRange, TRUE);
        if (!outOfRange && next == pos) {
            ++n;
            col = 0;
        }
    }
    texteditor_update_title_line(self);
    if (self->title_idx > 0) {
        if (n == self->title_linecount) col -= self->title_last_line_text_index;
        n -= self->title_linecount;
    }
    if (pcol) *pcol = col;
    return n;
}

}  // namespace

bool texteditor_convert_message(mRedactor* self, int message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message < TEM_CHARFROMPARA || message > TEM_CHARFROMBYTE) return false;
    *result = -1;
    if (!te_editor_ready(self) || !textlayout_current(self->textLayout)) return true;
    int n;
    switch (message) {
        case TEM_CHARFROMPARA:
        case TEM_CHARFROMLINE:
            *result = char_from(self, wParam, lParam, message == TEM_CHARFROMLINE);
            break;
        case TEM_PARAFROMCHAR:
        case TEM_LINEFROMCHAR:
            if (as_index((long long)(LPARAM)wParam, &n) && n <= editable_chars(self)) {
                int* pcol = reinterpret_cast<int*>(lParam);
                int pos = n + title_chars(self);
                *result = message == TEM_PARAFROMCHAR ? para_from(self, pos, pcol) : line_from(self, pos, pcol);
            }
            break;
        case TEM_BYTEFROMCHAR:
            if (as_index((long long)(LPARAM)wParam, &n) && n <= editable_chars(self)) {
                int byte = TE_LCALL(self, textCount2Len, n + title_chars(self), 0, nullptr);
                if (byte >= title_bytes(self)) *result = byte - title_bytes(self);
            }
            break;
        case TEM_CHARFROMBYTE:
            if (as_index((long long)(LPARAM)wParam, &n) && n <= editable_bytes(self)) {
                int chars = TE_LCALL(self, textLen2Count, n + title_bytes(self), 0, nullptr, nullptr, nullptr);
                if (chars >= title_chars(self)) *result = chars - title_chars(self);
            }
            break;
        default:
            break;
    }
    return true;
}
