// Paragraph and line queries of the editor: counts, lengths and texts of
// paragraphs and visual lines, the caret placed and read by paragraph or line,
// and a selection given by paragraphs.
//
// Everything here sees only the editable text: with a title (title_idx > 0),
// paragraph 0 and line 0 are those in which the text after the title begins,
// their column 0 is the first character after the title, and positions are
// character positions counted from the end of the title. Paragraph and line
// numbers go through the title conversion of editor_title.cpp.
//
// Lines and paragraphs are found through the layout's query face
// (layout_query.h), whose lookups descend the line tree: every query costs
// O(log lines) plus, where a text is read, the bytes it reads. What is left
// here is the editor's own: the title arithmetic and the copying into the
// caller's buffer.
#include <climits>
#include <cstring>

#include "editor_internal.h"

namespace {

bool has_title(const mRedactor* self) { return self->title_idx > 0; }
int title_chars(const mRedactor* self) { return self->title_text_idx > 0 ? self->title_text_idx : 0; }

// Bytes of the last `col` characters of the title: the title's part of the
// paragraph or line in which the editable text begins; -1 when they cannot be
// measured (the query then answers its failure value).
int title_bytes_in(mRedactor* self, int col) {
    if (!has_title(self) || col <= 0) return 0;
    int bytes = 0;
    return TE_LCALL(self, textCount2Len, self->title_text_idx - col, col, &bytes) < 0 ? -1 : bytes;
}

// Visible bytes from byte `pos`, up to the next line return, zero byte or end
// of text, at most `limit` (negative: none); *text the bytes there, valid
// while the iterator handed back in *keep (when asked for) is not released.
int visible_run_at(mRedactor* self, int pos, int limit, const char** text, ITextIterator** keep = nullptr) {
    *text = nullptr;
    if (keep) *keep = nullptr;
    ITextIterator* it = TE_BCALL(self, getAt, pos);
    if (!it) return -1;
    int visible = 0;
    int len = limit;
    if (TE_ICALL(it, index) == pos) *text = TE_ICALL(it, getMore, &len, &visible, FALSE);
    if (keep)
        *keep = it;
    else
        TE_ICALL(it, releaseIterator);
    return *text ? visible : 0;
}

// Copies `n` (>= 0) bytes of a visible run into `buffer` and terminates them.
int copy_run(const char* run, int n, char* buffer) {
    if (n > 0) memcpy(buffer, run, (size_t)n);
    buffer[n > 0 ? n : 0] = '\0';
    return n > 0 ? n : 0;
}

void release(ITextIterator* it) {
    if (it) TE_ICALL(it, releaseIterator);
}

// Visible bytes from byte `pos` (< count) up to the next line return, zero
// byte or end of text, from the tree. A layout that has not caught up with
// the text is not asked: the bytes are read.
int visible_para_bytes(mRedactor* self, int pos, int count) {
    mTextLayout* layout = self->textLayout;
    if (!textlayout_current(layout) || pos >= textlayout_get_str_count(layout)) {
        const char* text;
        int n = visible_run_at(self, pos, -1, &text);
        return n > 0 ? n : 0;
    }
    long long end = textlayout_visible_end(layout, textlayout_para_at(layout, pos), pos, count);
    return end > pos ? te_sat(end - pos) : 0;
}

int caret_text_pos(mRedactor* self, BOOL isSel, int* height, int* y) {
    int h = 0, cy = 0;
    int pos = TE_LCALL(self, getCursor, nullptr, &cy, &h, isSel);
    if (height) *height = h;
    if (y) *y = cy;
    return pos;
}

// The bias of a caret at character `pos`, drawn at content y `y`, that the
// left bias finds on line `n`: the right bias when `pos` is the end of line n
// and the caret is drawn below it, at the start of the next line.
te_bias caret_bias(mTextLayout* layout, long long n, long long pos, long long y) {
    te_line_ref at = textlayout_line(layout, n);
    long long end = at.line ? at.text_start + at.line->text_count : at.text_start;
    long long bottom = at.line ? at.y + at.line->height : at.y;
    return pos == end && bottom <= y ? TE_BIAS_RIGHT : TE_BIAS_LEFT;
}

int caret_result(mRedactor* self, BOOL isSel) {
    return TE_LCALL(self, getCursor, nullptr, nullptr, nullptr, isSel) - title_chars(self);
}

}  // namespace

// --- counts -----------------------------------------------------------------------------

int mRedactor_getParaNum(mRedactor* self) {
    if (!te_editor_ready(self)) return 0;
    int count = te_buffer_count(self);
    if (count == self->title_idx || count == 0) return 0;
    int n = TE_LCALL(self, getParaByIndex, count, nullptr, FALSE) + 1;
    return has_title(self) ? n - self->title_paracount : n;
}

int mRedactor_getLineCount(mRedactor* self) {
    if (!te_editor_ready(self)) return -1;
    if (te_buffer_count(self) == self->title_idx) return 0;
    // With a title, counting starts at the line holding the first byte after it.
    return te_sat(textlayout_lines_from(self->textLayout, has_title(self) ? self->title_idx : 0));
}

// --- lengths ----------------------------------------------------------------------------

int mRedactor_getParaLength(mRedactor* self, int index, int* startPos) {
    if (!te_editor_ready(self) || index < 0) return -1;
    int count = te_buffer_count(self);
    int b = index == 0 ? title_bytes_in(self, self->title_last_para_text_index) : 0;
    if (b < 0) return -1;
    int col = 0;
    texteditor_add_title_content(self, &index, &col, FALSE);
    if (b > 0 || !textlayout_current(self->textLayout)) {
        // The text begins inside the paragraph, after the title.
        int pos = TE_LCALL(self, getIndexByPara, index, b, nullptr, FALSE);
        if (pos >= count) {
            if (startPos) *startPos = count;
            return 0;
        }
        if (startPos) *startPos = pos;
        return visible_para_bytes(self, pos, count);
    }
    te_para_ref para = textlayout_para(self->textLayout, index);
    if (para.str_start >= count) {
        if (startPos) *startPos = count;
        return 0;
    }
    if (startPos) *startPos = (int)para.str_start;
    long long end = textlayout_visible_end(self->textLayout, para, para.str_start, count);
    return end > para.str_start ? te_sat(end - para.str_start) : 0;
}

int mRedactor_getParaLengthInMChar(mRedactor* self, int paraNo, int* startPos) {
    if (!te_editor_ready(self) || paraNo < 0) return -1;
    mTextLayout* layout = self->textLayout;
    int count = te_buffer_count(self);
    int b = paraNo == 0 ? title_bytes_in(self, self->title_last_para_text_index) : 0;
    if (b < 0) return -1;
    int col = 0;
    texteditor_add_title_content(self, &paraNo, &col, FALSE);

    te_para_ref para = textlayout_para(layout, paraNo);
    long long bs = para.str_start, cs = para.text_start;
    if (bs >= count) {
        if (startPos) *startPos = count;
        return 0;
    }
    long long chars = para.text_end - cs;
    if (para.close.line && chars > 0) --chars;  // its line return
    if (has_title(self) && paraNo == self->title_paracount) chars -= self->title_last_para_text_index;
    if (startPos) *startPos = te_sat(bs + b);
    return te_sat(chars);
}

namespace {

// Length of line `lineNo` (title conversion done), found at `at`.
int line_length_at(mRedactor* self, int lineNo, const te_line_ref& at, int count, int* startPos, BOOL bMChar) {
    long long s = at.line ? at.str_start : count;
    if (s >= count) {
        if (startPos) *startPos = count;
        return 0;
    }
    int chars = at.line->text_count, bytes = at.line->str_count;
    if (at.line->para_count) {
        if (chars > 0) --chars;
        if (bytes > 0) --bytes;
    }
    if (has_title(self) && lineNo == self->title_linecount) {
        chars -= self->title_last_line_text_index;
        if (!bMChar) {
            int title = title_bytes_in(self, self->title_last_line_text_index);
            if (title < 0) return -1;
            bytes -= title;
        }
    }
    if (startPos) *startPos = te_sat(s);
    return bMChar ? chars : bytes;
}

}  // namespace

int mRedactor_getLineLength(mRedactor* self, int lineNo, int* startPos, BOOL bMChar) {
    if (!te_editor_ready(self) || lineNo < 0) return -1;
    int count = te_buffer_count(self);
    int col = 0;
    texteditor_add_title_content(self, &lineNo, &col, TRUE);
    return line_length_at(self, lineNo, textlayout_line(self->textLayout, lineNo), count, startPos, bMChar);
}

// --- texts ------------------------------------------------------------------------------

int mRedactor_getParaText(mRedactor* self, int index, int start, int len, char* buffer) {
    if (!te_editor_ready(self) || !buffer || index < -1 || len <= 0 || start < 0) return 0;
    if (index == -1) return klass(self)->getText(self, buffer, len);
    int count = te_buffer_count(self);
    int b = index == 0 ? title_bytes_in(self, self->title_last_para_text_index) : 0;
    if (b < 0) return 0;
    int col = 0;
    texteditor_add_title_content(self, &index, &col, FALSE);
    int p = b;
    if (index > 0 && b == 0) {
        // Column 0 of a paragraph is its start: after the line that closes
        // the one before it.
        te_line_ref prev = textlayout_para_close(self->textLayout, (long long)index - 1);
        p = te_sat(prev.line ? prev.str_start + prev.line->str_count : prev.str_start);
    } else if (index > 0) {
        p = TE_LCALL(self, getIndexByPara, index, b, nullptr, FALSE);
    }
    if (p >= count) {
        buffer[0] = '\0';
        return 0;
    }
    const char* text;
    ITextIterator* it;
    int L = visible_run_at(self, p, len, &text, &it);
    int n = start < L ? copy_run(text + start, L - start, buffer) : copy_run(nullptr, 0, buffer);
    release(it);
    return n;
}

int mRedactor_getLineText(mRedactor* self, int index, int start, int len, char* buffer) {
    if (!te_editor_ready(self) || !buffer || index < -1 || len <= 0 || start < 0) return 0;
    if (index == -1) return klass(self)->getText(self, buffer, len);
    int count = te_buffer_count(self);
    int app_index = index;
    int col = 0;
    texteditor_add_title_content(self, &index, &col, TRUE);
    int b = app_index == 0 ? title_bytes_in(self, self->title_last_line_text_index) : 0;
    if (b < 0) return 0;
    // The line is found once: its column b is where the text starts, as the
    // layout's getIndexByLine answers it, and its length bounds the copy.
    te_line_ref at = textlayout_line(self->textLayout, index);
    long long p = b;
    if (index > 0 && !at.line) {
        p = textlayout_get_str_count(self->textLayout);
    } else if (index > 0) {
        long long n = at.line->str_count;
        p = at.str_start + (b < n ? b : at.line->para_count ? n - 1 : n);
    }
    if (p >= count) return 0;
    const char* text;
    ITextIterator* it;
    int L = visible_run_at(self, (int)p, len, &text, &it);
    int n = 0;
    if (start < L) {
        const mRedactorClass* c = klass(self);
        int line_len = c->getLineLength == mRedactor_getLineLength
                           ? line_length_at(self, index, at, count, nullptr, FALSE)
                           : c->getLineLength(self, app_index, nullptr, FALSE);
        n = copy_run(text + start, (L < line_len ? L : line_len) - start, buffer);
    }
    release(it);
    return n;
}

// --- the caret by paragraph and line ---------------------------------------------------------

int mRedactor_setCaretPosByPara(mRedactor* self, unsigned paraIdx, unsigned charPos, BOOL isSel) {
    if (!te_editor_ready(self)) return -1;
    int para = (int)paraIdx, col = (int)charPos;
    if (para < 0 || col < 0) return -1;
    texteditor_add_title_content(self, &para, &col, FALSE);
    BOOL outOfRange = FALSE;
    int index = TE_LCALL(self, getIndexByPara, para, col, &outOfRange, TRUE);
    _te_set_cursor(self, index, isSel);
    if (!te_editor_ready(self)) return -1;
    return outOfRange ? -1 : caret_result(self, isSel);
}

int mRedactor_setCaretPosByLine(mRedactor* self, unsigned lineIdx, unsigned charPos, BOOL isSel) {
    if (!te_editor_ready(self)) return -1;
    int line = (int)lineIdx, col = (int)charPos;
    if (line < 0 || col < 0) return -1;
    if (te_buffer_count(self) <= self->title_idx) {
        _te_set_cursor(self, 0, isSel);
        return line == 0 && col == 0 ? 0 : -1;
    }
    texteditor_add_title_content(self, &line, &col, TRUE);
    BOOL outOfRange = FALSE;
    int index = TE_LCALL(self, getIndexByLine, line, col, &outOfRange, TRUE);
    _te_set_cursor(self, index, isSel);
    if (!te_editor_ready(self)) return -1;
    return outOfRange ? -1 : caret_result(self, isSel);
}

int mRedactor_getCaretPosByPara(mRedactor* self, int* paraIdx, int* offChar, int* height, BOOL isSel) {
    if (!te_editor_ready(self) || (!paraIdx && !offChar && !height)) return -1;
    int pos = caret_text_pos(self, isSel, height, nullptr);
    int col = 0;
    int n = TE_LCALL(self, getParaByIndex, pos, &col, TRUE);
    if (has_title(self)) {
        if (n == self->title_paracount) col -= self->title_last_para_text_index;
        n -= self->title_paracount;
    }
    if (paraIdx) *paraIdx = n;
    if (offChar) *offChar = col;
    return pos - title_chars(self);
}

int mRedactor_getCaretPosByLine(mRedactor* self, int* lineIdx, int* offChar, int* height, BOOL isSel) {
    if (!te_editor_ready(self) || (!lineIdx && !offChar && !height)) return -1;
    if (te_buffer_count(self) <= self->title_idx) {
        if (lineIdx) *lineIdx = 0;
        if (offChar) *offChar = 0;
        return 0;
    }
    int y = 0;
    int pos = caret_text_pos(self, isSel, height, &y);
    int col = 0;
    int n = TE_LCALL(self, getLineByIndex, pos, &col, TRUE);
    texteditor_update_title_line(self);
    if (has_title(self) && n == self->title_linecount) col -= self->title_last_line_text_index;
    // The end of a wrapped line is also the start of the next one, and
    // getLineByIndex takes it with the left bias; a caret drawn there with
    // the right bias belongs to the next line.
    if (col != 0 && caret_bias(self->textLayout, n, pos, y) == TE_BIAS_RIGHT) {
        ++n;
        col = 0;
    }
    if (has_title(self)) n -= self->title_linecount;
    if (lineIdx) *lineIdx = n;
    if (offChar) *offChar = col;
    return pos - title_chars(self);
}

// --- selection by paragraphs -------------------------------------------------------------

int mRedactor_setSel(mRedactor* self, unsigned startPara, unsigned startChar, unsigned endPara, unsigned endChar) {
    if (!te_editor_ready(self)) return -1;
    const mRedactorClass* c = klass(self);
    if (c->setCaretPosByPara(self, startPara, startChar, FALSE) == -1) return -1;
    if (!te_editor_ready(self)) return -1;
    return c->setCaretPosByPara(self, endPara, endChar, TRUE) == -1 ? -1 : 0;
}
