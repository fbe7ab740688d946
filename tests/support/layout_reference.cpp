/*
 * Flattens a layout's leaves into a vector, then answers each lookup by scanning that vector with
 * running sums, in characters or bytes as bText says. Two lookups turn an index into a line or
 * paragraph with a column, and two go the other way, sharing ref_column for columns past the end.
 * The vector is a snapshot, so it has to be taken again after an edit.
 */
#include "support/layout_reference.h"

std::vector<te_ref_line> te_ref_lines(mTextLayout* layout) {
    std::vector<te_ref_line> out;
    ITextIterator* it = textlayout_iterator_at(layout, 0);
    mCommArborLeafIterator leaves = textlayout_leaf_iterator(layout, nullptr);
    int byte = 0;
    for (mCommArborNode* n = klass(&leaves)->getCurrent(&leaves); n; n = klass(&leaves)->next(&leaves)) {
        mTextLayoutNode* line = te_node(n);
        bool lr = false;
        // For "ab\n" starting at byte 0 this asks about byte 2. A line without bytes is left out,
        // since the byte asked about would belong to the line before it.
        if (it && line->str_count > 0) lr = TE_ICALL(it, getCharType, byte + line->str_count - 1) == TI_LINERETURN;
        out.push_back({line->str_count, line->text_count, lr});
        byte += line->str_count;
    }
    if (it) TE_ICALL(it, releaseIterator);
    return out;
}

static int len_of(const te_ref_line& l, bool bText) { return bText ? l.text_count : l.str_count; }
static int total_of(const std::vector<te_ref_line>& lines, bool bText) {
    int t = 0;
    for (const te_ref_line& l : lines) t += len_of(l, bText);
    return t;
}

int te_ref_line_by_index(const std::vector<te_ref_line>& lines, int index, int* pcol, bool bText) {
    if (index <= 0) {
        if (pcol) *pcol = 0;
        return 0;
    }
    int s = 0, n = 0;
    for (const te_ref_line& l : lines) {
        int e = s + len_of(l, bText);
        if (index > e) {
            s = e;
            n += 1;
            continue;
        }
        if (index == e && l.lr) {
            if (pcol) *pcol = 0;
            return n + 1;
        }
        if (pcol) *pcol = index - s;
        return n;
    }
    if (pcol) *pcol = index - s;
    return n;
}

int te_ref_para_by_index(const std::vector<te_ref_line>& lines, int index, int* pcol, bool bText) {
    if (index <= 0) {
        if (pcol) *pcol = 0;
        return 0;
    }
    int e = 0, para = 0, start = 0;
    for (const te_ref_line& l : lines) {
        e += len_of(l, bText);
        if (index > e) {
            // A wrapped line moves neither para nor start, so columns run on through the whole
            // paragraph. With lengths 3 (wrapped) and 4 (line return), index 5 is paragraph 0,
            // column 5, and index 7 is paragraph 1, column 0.
            if (l.lr) {
                para += 1;
                start = e;
            }
            continue;
        }
        if (index == e && l.lr) {
            para += 1;
            start = index;
        }
        if (pcol) *pcol = index - start;
        return para;
    }
    if (pcol) *pcol = index - start;
    return para;
}

// Column `col` of a range [start, start + len) whose last line ends with a
// line return when `lr`.
static int ref_column(int start, int len, int col, bool lr, BOOL* outOfRange) {
    if (col < len) return start + col;
    if (col > len && outOfRange) *outOfRange = TRUE;
    // The place after a line return belongs to the next line, so the column stops before it: start
    // 10, length 4, column 4 gives 13 and sets the flag. Without a line return the same column
    // gives 14 and leaves the flag alone.
    if (lr) {
        if (outOfRange) *outOfRange = TRUE;
        return start + len - 1;
    }
    return start + len;
}

int te_ref_index_by_line(const std::vector<te_ref_line>& lines, int lineIdx, int col, BOOL* outOfRange, bool bText) {
    if (col <= 0 && lineIdx <= 0) {
        // Zero for both is a proper request for the start; the flag is set for negative values.
        if ((col < 0 || lineIdx < 0) && outOfRange) *outOfRange = TRUE;
        return 0;
    }
    int start = 0, n = 0;
    for (const te_ref_line& l : lines) {
        if (n == lineIdx) return ref_column(start, len_of(l, bText), col, l.lr, outOfRange);
        start += len_of(l, bText);
        n += 1;
    }
    if (outOfRange) *outOfRange = TRUE;
    return total_of(lines, bText);
}

int te_ref_index_by_para(const std::vector<te_ref_line>& lines, int paraNo, int col, BOOL* outOfRange, bool bText) {
    if (col <= 0 && paraNo <= 0) {
        if ((col < 0 || paraNo < 0) && outOfRange) *outOfRange = TRUE;
        return 0;
    }
    // Two sets of running sums in one walk: the paragraph's start and its end.
    int start = 0, passed_start = 0;
    int end = 0, passed_end = 0;
    const te_ref_line* last = nullptr;
    for (const te_ref_line& l : lines) {
        // start stops growing once paraNo line returns are passed, while end goes on through the
        // one that closes the paragraph. Lengths 3 (return), 4 (wrapped), 2 (return) with paraNo 1
        // give start 3 and end 9.
        if (passed_start < paraNo) {
            start += len_of(l, bText);
            if (l.lr) passed_start += 1;
        }
        if (passed_end > paraNo) break;
        end += len_of(l, bText);
        last = &l;
        if (l.lr) passed_end += 1;
        if (passed_end > paraNo) break;
    }
    if (passed_start < paraNo) {
        if (outOfRange) *outOfRange = TRUE;
        return total_of(lines, bText);
    }
    return ref_column(start, end - start, col, last && last->lr, outOfRange);
}

std::vector<int> te_ref_char_starts(PLOGFONT font, const std::string& text) {
    std::vector<int> starts;
    int pos = 0, n = (int)text.size();
    while (pos < n) {
        starts.push_back(pos);
        // At most 4 bytes, cut to what is left so that the font does not look past the text.
        int window = n - pos < 4 ? n - pos : 4;
        int l = GetFirstMCharLen(font, text.data() + pos, window);
        // Moving on by at least one byte guarantees that the loop ends.
        pos += l > 0 ? l : 1;
    }
    starts.push_back(n);
    return starts;
}
