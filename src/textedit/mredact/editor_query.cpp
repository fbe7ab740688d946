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
// Lines are found by descending the layout tree by its counts
// (textlayout_seek: numLeaves, para_count, str_count, text_count, height,
// zero_count), never by walking the leaves from the first one: every query
// costs O(log lines) plus, where a text is read, the bytes it reads. A line
// "ends with a line return" exactly when its para_count is 1, and a zero byte
// is a one-byte line of its own (the layout's checker holds both against the
// buffer), so the length of a paragraph up to its line return or first zero
// byte comes from the tree too.
#include <climits>
#include <cstring>

#include "editor_internal.h"

namespace {

// A visual line found by a descent, with the sums of the lines before it.
struct te_line_ref {
    mTextLayoutNode* line;  // null when no line qualifies; the sums are then the totals
    long long lines;        // lines before it
    long long paras;        // line returns before it
    long long str_start;    // bytes before it
    long long text_start;   // characters before it
    long long y;            // content y of its top
    long long zeros;        // lines before it that may be a zero byte's
};

long long leaves_of(const mCommArborNode* n) { return n->level == 0 ? 1 : (long long)n->numLeaves; }

te_line_ref seek_line(mTextLayout* layout, te_dim dim, long long target, te_path* path = nullptr,
                      te_bias bias = TE_BIAS_RIGHT) {
    te_sums s;
    mTextLayoutNode* line = textlayout_seek(layout, dim, target, &s, path, bias);
    return te_line_ref{line, s.line, s.para, s.str, s.text, s.y, s.zero};
}

// Visual line `n`, counted from 0.
te_line_ref line_by_number(mTextLayout* layout, long long n) { return seek_line(layout, TE_DIM_LINE, n); }

// The line that closes paragraph `p`: the (p+1)-th line ending with a line return.
te_line_ref para_end_line(mTextLayout* layout, long long p) { return seek_line(layout, TE_DIM_PARA, p); }

// Paragraph `p` (>= 0) as the tree has it: where it starts, and the line
// that closes it. Two descents that share their way down.
struct te_para_ref {
    long long str_start, text_start;  // its first byte and character (the totals past the last paragraph)
    long long zeros;                  // lines before it that may be a zero byte's
    te_line_ref close;                // the line ending with its line return; null for the last paragraph
    long long str_end, text_end;      // the end of the close line, or the totals
};

te_para_ref para_by_number(mTextLayout* layout, long long p) {
    mTextLayoutNode* root = textlayout_root(layout);
    long long total_str = root ? root->str_count : 0, total_text = root ? root->text_count : 0;
    long long total_zero = root ? textlayout_zero_candidate(root) : 0;
    te_para_ref r{0, 0, 0, {}, total_str, total_text};
    te_path path;
    if (p > 0) {
        // It starts after the line that closes paragraph p - 1, which ends
        // with a line return and so is no zero byte's line.
        te_line_ref prev = seek_line(layout, TE_DIM_PARA, p - 1, &path);
        r.str_start = prev.line ? prev.str_start + prev.line->str_count : total_str;
        r.text_start = prev.line ? prev.text_start + prev.line->text_count : total_text;
        r.zeros = prev.line ? prev.zeros : total_zero;
    }
    r.close = seek_line(layout, TE_DIM_PARA, p, &path);
    if (r.close.line) {
        r.str_end = r.close.str_start + r.close.line->str_count;
        r.text_end = r.close.text_start + r.close.line->text_count;
    }
    return r;
}

// The line that holds byte `b`.
te_line_ref line_by_str(mTextLayout* layout, long long b) { return seek_line(layout, TE_DIM_STR, b); }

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

// The first zero byte in [from, end) (end when there is none), from the
// lines that may be a zero byte's, `k` of which come before the line of
// `from`: the tree finds each such line; its byte tells. After a few that
// hold another byte (a character of no width alone on its line), the rest of
// the range is searched in the text. A text iterator that cannot be made
// answers `from`, as the scan of the run did.
long long first_zero_byte(mRedactor* self, long long k, long long from, long long end) {
    constexpr int kTries = 8;
    ITextIterator* it = nullptr;
    const char* text = nullptr;
    long long found = end;
    for (int tries = 0;; ++tries, ++k) {
        te_line_ref c = seek_line(self->textLayout, TE_DIM_ZERO, k);
        if (!c.line || c.str_start >= end) break;
        if (!it) {
            it = TE_BCALL(self, getAt, (int)from);
            int len = -1;
            if (it && TE_ICALL(it, index) == from) text = TE_ICALL(it, getMore, &len, nullptr, FALSE);
            if (!text || len < end - from) {
                found = from;
                break;
            }
        }
        if (tries == kTries) {
            const void* z = memchr(text + (c.str_start - from), '\0', (size_t)(end - c.str_start));
            if (z) found = (const char*)z - text + from;
            break;
        }
        if (text[c.str_start - from] == '\0') {
            found = c.str_start;
            break;
        }
    }
    if (it) TE_ICALL(it, releaseIterator);
    return found;
}

// Visible bytes from byte `pos` (< count) up to the next line return, zero
// byte or end of text, from the tree: the line that closes the paragraph of
// `pos` gives the line return, the lines that may be a zero byte's the zero
// byte. O(log lines) unless the paragraph holds many one-byte lines of no
// width. A layout that has not caught up with the text is not asked: the
// bytes are read.
int visible_para_bytes(mRedactor* self, int pos, int count) {
    mTextLayout* layout = self->textLayout;
    te_line_ref at = layout->relayout_pending ? te_line_ref{} : line_by_str(layout, pos);
    if (!at.line) {
        const char* text;
        int n = visible_run_at(self, pos, -1, &text);
        return n > 0 ? n : 0;
    }
    te_line_ref close = para_end_line(layout, at.paras);
    long long end = close.line ? close.str_start + close.line->str_count - 1 : textlayout_get_str_count(layout);
    if (end > count) end = count;
    long long zeros_to_end = close.line ? close.zeros : textlayout_zero_candidate(textlayout_root(layout));
    if (zeros_to_end > at.zeros) end = first_zero_byte(self, at.zeros, pos, end);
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
    te_line_ref at = line_by_number(layout, n);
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
    mTextLayout* layout = self->textLayout;
    if (te_buffer_count(self) == self->title_idx) return 0;
    mTextLayoutNode* root = textlayout_root(layout);
    if (!root) return 0;
    long long leaves = leaves_of(&root->base);
    // Lines that hold text come first, null-key lines after them.
    long long text_lines = 0;
    if (root->str_count > 0) {
        te_line_ref last = seek_line(layout, TE_DIM_STR, root->str_count, nullptr, TE_BIAS_LEFT);
        if (last.line) text_lines = last.lines + 1;
    }
    // With a title, counting starts at the line holding the first byte after
    // it, or at the first null-key line when the title is all the text.
    long long first = 0;
    if (has_title(self)) {
        te_line_ref at = line_by_str(layout, self->title_idx);
        first = at.line ? at.lines : text_lines;
        if (first >= leaves) return 0;
    }
    // Text lines have a height (measured height and line spacing); the count
    // ends at the first null-key line without one.
    long long n = first < text_lines ? text_lines - first : 0;
    long long from = first > text_lines ? first : text_lines;
    te_line_ref tail = line_by_number(layout, from);
    if (tail.line) {
        mCommArborLeafIterator it = textlayout_leaf_iterator(layout, tail.line);
        for (mCommArborNode* c = &tail.line->base; c && te_node(c)->height > 0; c = klass(&it)->next(&it)) ++n;
    }
    return te_sat(n);
}

// --- lengths ----------------------------------------------------------------------------

int mRedactor_getParaLength(mRedactor* self, int index, int* startPos) {
    if (!te_editor_ready(self) || index < 0) return -1;
    int count = te_buffer_count(self);
    int b = index == 0 ? title_bytes_in(self, self->title_last_para_text_index) : 0;
    if (b < 0) return -1;
    int col = 0;
    texteditor_add_title_content(self, &index, &col, FALSE);
    if (b > 0 || self->textLayout->relayout_pending) {
        // The text begins inside the paragraph, after the title.
        int pos = TE_LCALL(self, getIndexByPara, index, b, nullptr, FALSE);
        if (pos >= count) {
            if (startPos) *startPos = count;
            return 0;
        }
        if (startPos) *startPos = pos;
        return visible_para_bytes(self, pos, count);
    }
    te_para_ref para = para_by_number(self->textLayout, index);
    if (para.str_start >= count) {
        if (startPos) *startPos = count;
        return 0;
    }
    if (startPos) *startPos = (int)para.str_start;
    long long end = para.close.line ? para.str_end - 1 : para.str_end;
    if (end > count) end = count;
    mTextLayoutNode* root = textlayout_root(self->textLayout);
    long long zeros_to_end = para.close.line ? para.close.zeros : root ? textlayout_zero_candidate(root) : 0;
    if (zeros_to_end > para.zeros) end = first_zero_byte(self, para.zeros, para.str_start, end);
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

    te_para_ref para = para_by_number(layout, paraNo);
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
    return line_length_at(self, lineNo, line_by_number(self->textLayout, lineNo), count, startPos, bMChar);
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
        te_line_ref prev = para_end_line(self->textLayout, (long long)index - 1);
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
    te_line_ref at = line_by_number(self->textLayout, index);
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
