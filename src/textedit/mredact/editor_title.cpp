// The read-only title prefix (style TES_TITLE): a string at the very start
// of the buffer, laid out like the text but outside the editable text.
//
// Invariants while a title is set (title_idx > 0): bytes 0 .. title_idx - 1
// of the content are the title and only setTitle writes them; its characters
// are 0 .. title_text_idx - 1; (title_x, title_y) is the content point where
// it ends and title_last_height the height of that line. The paragraph
// values depend only on the title and are set with it; the line values
// depend on how the following text wraps, so they are recomputed before each
// line query. Without a title all eight values other than title_idx are -1.
//
// The values are measured while the change that set the title is laid out
// (the layout's caret update refreshes them), when the layout holds its
// measuring resources: a title is set whole, or, refused for want of memory,
// the old one stays with its values. A later update that cannot measure
// keeps the values it had.
#include <climits>
#include <cstring>

#include "editor_internal.h"

static DWORD style_of(const mRedactor* self) { return GetWindowStyle(self->base.hwnd); }

void texteditor_clear_title_values(mRedactor* self) {
    self->title_text_idx = self->title_x = self->title_y = self->title_last_height = -1;
    self->title_paracount = self->title_last_para_text_index = -1;
    self->title_linecount = self->title_last_line_text_index = -1;
}

// The nine title fields, as setTitle keeps them across a change it may lose.
struct te_title_values {
    int idx, text_idx, x, y, last_height, paracount, para_col, linecount, line_col;
};

static te_title_values title_values_of(const mRedactor* self) {
    return {self->title_idx,       self->title_text_idx,  self->title_x,
            self->title_y,         self->title_last_height, self->title_paracount,
            self->title_last_para_text_index, self->title_linecount, self->title_last_line_text_index};
}

static void set_title_values(mRedactor* self, const te_title_values& v) {
    self->title_idx = v.idx;
    self->title_text_idx = v.text_idx;
    self->title_x = v.x;
    self->title_y = v.y;
    self->title_last_height = v.last_height;
    self->title_paracount = v.paracount;
    self->title_last_para_text_index = v.para_col;
    self->title_linecount = v.linecount;
    self->title_last_line_text_index = v.line_col;
}

void mRedactor_setTitle(mRedactor* self, const char* buff, int len) {
    if (!te_editor_ready(self) || !(style_of(self) & TES_TITLE)) return;
    int slen = te_strlen(buff);
    int newlen = (len > 0 && len <= slen) ? len : slen;
    int old = self->title_idx > 0 ? self->title_idx : 0;
    // The new title's values are cleared, so that the caret update of the
    // change measures them all.
    const te_title_values kept = title_values_of(self);
    self->title_idx = newlen > 0 ? newlen : -1;
    texteditor_clear_title_values(self);
    // Refused for want of memory: the old title is still in place.
    if (texteditor_replace(self, TE_EDIT_TITLE, 0, old, buff, newlen) < 0) set_title_values(self, kept);
}

int mRedactor_getTitle(mRedactor* self, char* buff, int max) {
    if (!self || !(style_of(self) & TES_TITLE)) {
        if (buff) buff[0] = '\0';
        return 0;
    }
    if (!te_editor_ready(self) || self->title_idx <= 0) return 0;
    return TE_BCALL(self, getText, 0, buff, max < self->title_idx ? max : self->title_idx);
}

// The characters that begin in the title; -1 when they cannot be measured. A
// title cut inside a multi-byte character (or one whose last bytes a font
// change or the text after it regroups) shares that character with the text:
// it counts as the title's, so that no cursor placement by character lands
// inside the title.
static int title_characters(mRedactor* self) {
    int start = self->title_idx;
    int chars = TE_LCALL(self, textLen2Count, self->title_idx, 0, nullptr, &start, nullptr);
    if (chars < 0) return -1;
    return start < self->title_idx ? chars + 1 : chars;
}

void texteditor_update_title(mRedactor* self) {
    if (!te_editor_ready(self)) return;
    int chars = title_characters(self);
    int x = 0, y = 0, height = self->title_last_height;
    if (chars < 0 || TE_LCALL(self, getCharPos, chars, &x, &y, &height, TRUE) < 0) return;
    self->title_x = x;
    self->title_y = y;
    self->title_last_height = height;
    self->title_text_idx = chars;
    self->title_paracount = TE_LCALL(self, getParaByIndex, self->title_text_idx, &self->title_last_para_text_index, TRUE);
    texteditor_update_title_line(self);
    // A new title leaves the cursor at the end of the bytes it inserted, which
    // stands inside the character a title cut inside one shares with the
    // text; a regrouping moves the title's end past a cursor at its old end.
    // Either way the cursor and the selection belong after the title.
    const mTextLayout* l = self->textLayout;
    if (l->text_sel_begin < chars) TE_LCALL(self, setCursor, chars, TRUE);
    if (l->text_cursor < chars) TE_LCALL(self, setCursor, chars, FALSE);
}

void texteditor_update_title_line(mRedactor* self) {
    if (!te_editor_ready(self) || self->title_idx <= 0) return;
    int col = 0;
    int line = TE_LCALL(self, getLineByIndex, self->title_text_idx, &col, TRUE);
    if (col != 0) {
        // A title that fills its wrapped line exactly: the editable text
        // begins at the start of the next line, when there is one.
        BOOL outOfRange = FALSE;
        int next = TE_LCALL(self, getIndexByLine, line + 1, 0, &outOfRange, TRUE);
        if (!outOfRange && next == self->title_text_idx) {
            ++line;
            col = 0;
        }
    }
    self->title_linecount = line;
    self->title_last_line_text_index = col;
}

void texteditor_add_title_content(mRedactor* self, int* idx, int* offset, BOOL bLine) {
    if (!self || !idx || !offset) return;
    if (bLine) texteditor_update_title_line(self);
    if (self->title_idx <= 0) return;
    if (*idx == 0)
        *offset = te_sat((long long)*offset +
                         (bLine ? self->title_last_line_text_index : self->title_last_para_text_index));
    *idx = te_sat((long long)*idx + (bLine ? self->title_linecount : self->title_paracount));
}

void texteditor_refresh_title(mRedactor* self) {
    if (!te_editor_ready(self) || self->title_idx <= 0 || !(GetWindowStyle(self->base.hwnd) & TES_TITLE)) return;
    int chars = title_characters(self);
    if (chars < 0) return;
    if (chars != self->title_text_idx) {
        texteditor_update_title(self);
        return;
    }
    // The end point moves with the text after the title too: with nothing
    // after it, the end of a title that fills its wrapped line is that
    // line's end; with text after it, the start of the next line.
    int x = 0, y = 0, height = self->title_last_height;
    if (TE_LCALL(self, getCharPos, chars, &x, &y, &height, TRUE) < 0) return;
    self->title_x = x;
    self->title_y = y;
    self->title_last_height = height;
}
