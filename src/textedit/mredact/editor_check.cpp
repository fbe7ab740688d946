// The editor's checker (texteditor_check in editor_internal.h): the buffer,
// the layout and the cursor through their own checkers, then the editor's
// own values, each recomputed from the buffer and the lines rather than
// through the routines that keep them.
#include <cstdio>

#include "../te_check.h"
#include "editor_internal.h"

namespace {

// The title values against the lines (the invariant of editor_title.cpp);
// without a title all nine are -1 (the line values depend on the text after
// the title and are recomputed before each line query: only their absence is
// checked).
bool check_title(mRedactor* self, char* why, size_t n) {
    const int values[] = {self->title_text_idx,  self->title_x,        self->title_y,
                          self->title_last_height, self->title_paracount, self->title_last_para_text_index,
                          self->title_linecount,   self->title_last_line_text_index};
    if (self->title_idx <= 0) {
        if (self->title_idx != -1) return te_check_fail(why, n, "no title, but title_idx is %d", self->title_idx);
        for (int v : values)
            if (v != -1) return te_check_fail(why, n, "no title, but a title value is %d", v);
        return true;
    }
    int count = te_buffer_count(self);
    if (self->title_idx > count)
        return te_check_fail(why, n, "a title of %d bytes in %d bytes of text", self->title_idx, count);
    // The characters that begin in the title: the whole ones in its bytes,
    // and the one it shares with the text when it ends inside one.
    int whole = 0, covered = 0;
    TE_LCALL(self, textLen2Count, 0, self->title_idx, &whole, nullptr, &covered);
    int chars = covered < self->title_idx ? whole + 1 : whole;
    if (self->title_text_idx != chars)
        return te_check_fail(why, n, "title_text_idx %d, but %d characters begin in the title's %d bytes",
                             self->title_text_idx, chars, self->title_idx);
    int x = 0, y = 0, h = self->title_last_height;
    TE_LCALL(self, getCharPos, chars, &x, &y, &h, TRUE);
    if (x != self->title_x || y != self->title_y || h != self->title_last_height)
        return te_check_fail(why, n, "the title ends at (%d, %d) height %d, stored as (%d, %d) height %d", x, y, h,
                             self->title_x, self->title_y, self->title_last_height);
    int col = 0;
    int para = TE_LCALL(self, getParaByIndex, chars, &col, TRUE);
    if (para != self->title_paracount || col != self->title_last_para_text_index)
        return te_check_fail(why, n, "the title ends in paragraph %d column %d, stored as %d column %d", para, col,
                             self->title_paracount, self->title_last_para_text_index);
    return true;
}

bool check_outside_title(mRedactor* self, char* why, size_t n) {
    if (self->title_idx <= 0) return true;
    const mTextLayout* l = self->textLayout;
    if (l->cursor < self->title_idx || l->sel_begin < self->title_idx)
        return te_check_fail(why, n, "cursor at byte %d or selection begin at %d inside the title's %d bytes",
                             l->cursor, l->sel_begin, self->title_idx);
    if (l->text_cursor < self->title_text_idx || l->text_sel_begin < self->title_text_idx)
        return te_check_fail(why, n, "cursor at character %d or selection begin at %d inside the title's %d",
                             l->text_cursor, l->text_sel_begin, self->title_text_idx);
    return true;
}

// The scroll offsets are never negative. They have no upper bound between
// messages: before the first paint nothing brings the view back to a text
// that shrank, so the first paint may show the view beyond it; the next caret
// update brings it back.
bool check_offsets(mRedactor* self, char* why, size_t n) {
    if (self->offX < 0 || self->offY < 0)
        return te_check_fail(why, n, "scroll offsets (%d, %d) below 0", self->offX, self->offY);
    return true;
}

// Prefixes a part's fault with the part's name.
bool part(bool ok, const char* name, char* why, size_t n) {
    if (ok || !why || !n) return ok;
    char inner[256];
    snprintf(inner, sizeof inner, "%s", why);
    return te_check_fail(why, n, "%s: %s", name, inner);
}

}  // namespace

bool texteditor_check(mRedactor* self, char* why, size_t n) {
    if (why && n) why[0] = 0;
    if (!self) return te_check_fail(why, n, "no editor");
    if (self->textBuffer && !part(textbuffer_check(self->textBuffer, why, n), "buffer", why, n)) return false;
    if (!te_editor_ready(self)) return true;
    if (!part(texteditor_check_history(self, why, n), "undo", why, n)) return false;
    if (!part(texteditor_check_compose(self, why, n), "composition", why, n)) return false;
    mTextLayout* l = self->textLayout;
    if (l->relayout_pending)
        return part(textlayout_check_keys(l, why, n), "layout", why, n) &&
               part(check_outside_title(self, why, n), "editor", why, n);
    return part(textlayout_check(l, why, n), "layout", why, n) &&
           part(textlayout_check_cursor(l, why, n), "cursor", why, n) &&
           part(check_title(self, why, n) && check_outside_title(self, why, n) && check_offsets(self, why, n),
                "editor", why, n);
}
