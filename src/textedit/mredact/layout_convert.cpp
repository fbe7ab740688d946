// Conversions between the four ways the editor names a position: byte index,
// character index, (line, column) and (paragraph, column).
//
// Every lookup descends the line tree once or twice by its counts
// (textlayout_seek: lines from numLeaves, paragraphs from para_count, bytes and
// characters from str_count and text_count) instead of walking the leaves, so
// it costs O(log lines).
// The answers are those of a walk over the lines from the first one, where a
// line "ends with a line return" when its last byte is 0x0A: exactly the
// leaves whose para_count is 1. Ties at a line's end follow the walk: the
// position after a line return belongs to the next line (column 0), the
// position at the end of a wrapped line stays on that line (TE_BIAS_LEFT).
//
// Only the characters inside one line are ever measured, and lines whose byte
// and character counts agree (single-byte characters only) are converted by
// arithmetic without a device context.
#include "layout_lineindex.h"
#include "layout_scope.h"

namespace {

long long unit_of(const te_sums& s, BOOL bText) { return bText ? s.text : s.str; }
long long len_of(const mTextLayoutNode* n, BOOL bText) { return bText ? n->text_count : n->str_count; }
int total_of(mTextLayout* self, BOOL bText) {
    return bText ? textlayout_get_text_count(self) : textlayout_get_str_count(self);
}
long long root_lines(mTextLayout* self) {
    mTextLayoutNode* root = textlayout_root(self);
    return root ? textlayout_lines_of(root) : 0;
}
long long root_paras(mTextLayout* self) {
    mTextLayoutNode* root = textlayout_root(self);
    return root ? root->para_count : 0;
}

// The first leaf whose end (in the unit) is at or after `index` (> 0): at
// the end of a wrapped line, that line.
mTextLayoutNode* seek_end_at_or_after(mTextLayout* self, te_path* path, long long index, BOOL bText, te_sums* s) {
    return textlayout_seek(self, bText ? TE_DIM_TEXT : TE_DIM_STR, index, s, path, TE_BIAS_LEFT);
}

// Start of paragraph `p` (0 .. paragraph count) in the unit: the end of the
// p-th line that ends with a line return.
long long para_start(mTextLayout* self, te_path* path, long long p, BOOL bText) {
    if (p <= 0) return 0;
    te_sums s;
    mTextLayoutNode* leaf = textlayout_seek(self, TE_DIM_PARA, p - 1, &s, path);
    if (!leaf) return total_of(self, bText);
    return unit_of(s, bText) + len_of(leaf, bText);
}

// The lookups' answers stay within int: counts of lines and positions are
// bounded by the tree's own int totals.
int to_int(long long v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int)v; }

void flag(BOOL* outOfRange) {
    if (outOfRange) *outOfRange = TRUE;
}

// Position `col` of a line or paragraph running from `start` to `end` (the
// unit's positions), whose last line ends with a line return when `lr`.
int column_index(long long start, long long end, long long col, bool lr, BOOL* outOfRange) {
    long long len = end - start;
    if (col < len) return to_int(start + col);
    if (col > len) flag(outOfRange);
    if (lr) {
        flag(outOfRange);
        return to_int(end - 1);
    }
    return to_int(end);
}

// Byte length of `text_count` characters from byte `at`; -1 when they cannot
// be measured (no text iterator or device context).
int measure_bytes(mTextLayout* self, int at, int text_count) {
    te_text_scope sc(self, at);
    if (!sc.ready() || !sc.seek(at)) return -1;
    return textlayout_get_text_byte_length(sc.it, sc.dc(), text_count);
}

// Whole characters in `str_len` bytes from byte `at`; *pbytes the bytes they
// occupy. -1 when they cannot be measured.
int measure_count(mTextLayout* self, int at, int str_len, int* pbytes) {
    *pbytes = 0;
    te_text_scope sc(self, at);
    if (!sc.ready() || !sc.seek(at)) return -1;
    return textlayout_get_text_count_by_length(sc.it, sc.dc(), str_len, pbytes);
}

// The same from the first byte `first` of `line`, within the line; -1 when
// they cannot be measured.
int measure_line_bytes(mTextLayout* self, mTextLayoutNode* line, int first, int text_count) {
    te_text_scope sc(self, first);
    if (!sc.ready() || !sc.seek(first)) return -1;
    return textlayout_line_bytes(self, line, first, sc.it, sc.dc(), text_count);
}
int measure_line_count(mTextLayout* self, mTextLayoutNode* line, int first, int str_len, int* pbytes) {
    *pbytes = 0;
    te_text_scope sc(self, first);
    if (!sc.ready() || !sc.seek(first)) return -1;
    return textlayout_line_chars(self, line, first, sc.it, sc.dc(), str_len, pbytes);
}

bool single_byte(const mTextLayoutNode* line) { return line->str_count == line->text_count; }

}  // namespace

// --- bytes and characters -------------------------------------------------------------

// Both answer -1 (and leave the outputs preset) when a line they must measure
// cannot be, for want of a text iterator or a device context.

int mTextLayout_textCount2Len(mTextLayout* self, int text_index, int text_count, int* plen) {
    if (plen) *plen = 0;
    if (!self) return 0;
    bool want_len = plen && text_count > 0;
    if (text_index < 0) text_index = 0;
    if (text_index > 0 && text_index >= textlayout_get_text_count(self)) return textlayout_get_str_count(self);

    te_sums s;
    mTextLayoutNode* line = textlayout_seek(self, TE_DIM_TEXT, text_index, &s);
    int byte;
    if (!line) {
        // Only an empty layout has no line at character 0.
        if (text_index > 0) return -1;
        byte = 0;
    } else {
        int cs = (int)s.text, bs = (int)s.str;
        if (text_index == cs)
            byte = bs;
        else if (single_byte(line))
            byte = bs + (text_index - cs);
        else if (int n = measure_line_bytes(self, line, bs, text_index - cs); n >= 0)
            byte = bs + n;
        else
            return -1;
    }
    if (want_len) {
        int len = line && single_byte(line) && (long long)text_count <= s.text + line->text_count - text_index
                      ? text_count
                      : measure_bytes(self, byte, text_count);
        if (len < 0) return -1;
        *plen = len;
    }
    return byte;
}

int mTextLayout_textLen2Count(mTextLayout* self, int str_index, int str_len, int* ptext_count, int* poutstr_index,
                              int* poutstr_count) {
    if (ptext_count) *ptext_count = 0;
    if (poutstr_index) *poutstr_index = str_index;
    if (poutstr_count) *poutstr_count = 0;
    if (!self) return 0;
    bool want_range = (ptext_count || poutstr_count) && str_len > 0;
    int total = textlayout_get_str_count(self);
    if (str_index >= total) {
        if (poutstr_index) *poutstr_index = total;
        return textlayout_get_text_count(self);
    }

    int result = 0, at = 0;
    if (str_index <= 0) {
        if (!want_range) return 0;
        if (poutstr_index) *poutstr_index = 0;
    } else {
        te_sums s;
        mTextLayoutNode* line = textlayout_seek(self, TE_DIM_STR, str_index, &s);
        if (!line) return -1;
        int bs = (int)s.str, cs = (int)s.text;
        if (str_index == bs && !want_range) return cs;
        if (single_byte(line)) {
            result = cs + (str_index - bs);
            at = str_index;
            if (want_range && (long long)str_len <= s.str + line->str_count - str_index) {
                if (ptext_count) *ptext_count = str_len;
                if (poutstr_count) *poutstr_count = str_len;
                return result;
            }
        } else {
            int m = 0;
            int n = measure_line_count(self, line, bs, str_index - bs, &m);
            if (n < 0) return -1;
            result = cs + n;
            at = bs + m;
        }
    }
    if (want_range) {
        int m = 0;
        int n = measure_count(self, at, str_len, &m);
        if (n < 0) return -1;
        if (ptext_count) *ptext_count = n;
        if (poutstr_count) *poutstr_count = m;
    }
    if (poutstr_index) *poutstr_index = at;
    return result;
}

// --- lines and paragraphs -------------------------------------------------------------

int mTextLayout_getLineByIndex(mTextLayout* self, int index, int* pcol, BOOL bText) {
    if (pcol) *pcol = 0;
    if (!self || index <= 0) return 0;
    long long total = total_of(self, bText);
    te_sums s;
    te_path path;
    mTextLayoutNode* line = index <= total ? seek_end_at_or_after(self, &path, index, bText, &s) : nullptr;
    if (!line) {
        // Beyond the text: every line passed, the column counted from the end.
        if (pcol) *pcol = to_int(index - total);
        return to_int(root_lines(self));
    }
    long long start = unit_of(s, bText), end = start + len_of(line, bText);
    if (index == end && line->para_count) return to_int(s.line + 1);
    if (pcol) *pcol = to_int(index - start);
    return to_int(s.line);
}

int mTextLayout_getParaByIndex(mTextLayout* self, int index, int* pcol, BOOL bText) {
    if (pcol) *pcol = 0;
    if (!self || index <= 0) return 0;
    long long total = total_of(self, bText);
    te_sums s;
    te_path path;
    mTextLayoutNode* line = index <= total ? seek_end_at_or_after(self, &path, index, bText, &s) : nullptr;
    long long para, start;
    if (!line) {
        para = root_paras(self);
        start = para_start(self, &path, para, bText);
    } else if (index == unit_of(s, bText) + len_of(line, bText) && line->para_count) {
        // The position after a line return starts the next paragraph.
        para = s.para + 1;
        start = index;
    } else {
        para = s.para;
        start = para_start(self, &path, para, bText);
    }
    if (pcol) *pcol = to_int(index - start);
    return to_int(para);
}

int mTextLayout_getIndexByLine(mTextLayout* self, int lineIdx, int col, BOOL* outOfRange, BOOL bText) {
    if (!self) return 0;
    if (col <= 0 && lineIdx <= 0) {
        if (col < 0 || lineIdx < 0) flag(outOfRange);
        return 0;
    }
    te_sums s;
    mTextLayoutNode* line = lineIdx >= 0 ? textlayout_seek(self, TE_DIM_LINE, lineIdx, &s) : nullptr;
    if (!line) {
        flag(outOfRange);
        return total_of(self, bText);
    }
    long long start = unit_of(s, bText);
    return column_index(start, start + len_of(line, bText), col, line->para_count != 0, outOfRange);
}

int mTextLayout_getIndexByPara(mTextLayout* self, int paraNo, int col, BOOL* outOfRange, BOOL bText) {
    if (!self) return 0;
    if (col <= 0 && paraNo <= 0) {
        if (col < 0 || paraNo < 0) flag(outOfRange);
        return 0;
    }
    // A negative paragraph takes no line at all: the empty range at 0.
    if (paraNo < 0) return column_index(0, 0, col, false, outOfRange);
    long long paras = root_paras(self);
    if (paraNo > paras) {
        flag(outOfRange);
        return total_of(self, bText);
    }
    te_path path;
    long long start = para_start(self, &path, paraNo, bText), end;
    bool lr;
    te_sums s;
    mTextLayoutNode* last = paraNo < paras ? textlayout_seek(self, TE_DIM_PARA, paraNo, &s, &path) : nullptr;
    if (last) {
        end = unit_of(s, bText) + len_of(last, bText);
        lr = last->para_count != 0;
    } else {
        // The last paragraph runs to the end of the text; its last line is
        // the last leaf.
        end = total_of(self, bText);
        mTextLayoutNode* tail = textlayout_get_last_node(self);
        lr = tail && tail->para_count != 0;
    }
    return column_index(start, end, col, lr, outOfRange);
}
