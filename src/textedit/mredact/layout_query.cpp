// The layout's answers to the editor's questions about its lines and
// paragraphs (layout_query.h), on the tree's descents (layout_seek.cpp).
#include <cstring>

#include "layout_internal.h"

namespace {

te_line_ref seek_line(mTextLayout* self, te_dim dim, long long target, te_path* path = nullptr,
                      te_bias bias = TE_BIAS_RIGHT) {
    te_sums s;
    mTextLayoutNode* line = textlayout_seek(self, dim, target, &s, path, bias);
    return te_line_ref{line, s.line, s.para, s.str, s.text, s.y, s.zero};
}

long long total_zeros(mTextLayout* self) {
    mTextLayoutNode* root = textlayout_root(self);
    return root ? textlayout_zero_candidate(root) : 0;
}

// Completes a paragraph whose start is known from the line that closes it.
void close_para(mTextLayout* self, te_para_ref* r, const te_line_ref& close) {
    r->close = close;
    if (close.line) {
        r->str_end = close.str_start + close.line->str_count;
        r->text_end = close.text_start + close.line->text_count;
        // The closing line ends with a line return: no zero byte's line.
        r->zeros_end = close.zeros;
    } else {
        r->str_end = textlayout_get_str_count(self);
        r->text_end = textlayout_get_text_count(self);
        r->zeros_end = total_zeros(self);
    }
}

}  // namespace

te_line_ref textlayout_line(mTextLayout* self, long long n) { return seek_line(self, TE_DIM_LINE, n); }

te_line_ref textlayout_line_at(mTextLayout* self, long long b, te_bias bias) {
    return seek_line(self, TE_DIM_STR, b, nullptr, bias);
}

te_line_ref textlayout_para_close(mTextLayout* self, long long p) { return seek_line(self, TE_DIM_PARA, p); }

te_para_ref textlayout_para(mTextLayout* self, long long p) {
    te_para_ref r{};
    te_path path;
    if (p > 0) {
        // It starts after the line that closes paragraph p - 1, which ends
        // with a line return and so is no zero byte's line.
        te_line_ref prev = seek_line(self, TE_DIM_PARA, p - 1, &path);
        r.str_start = prev.line ? prev.str_start + prev.line->str_count : textlayout_get_str_count(self);
        r.text_start = prev.line ? prev.text_start + prev.line->text_count : textlayout_get_text_count(self);
        r.zeros = prev.line ? prev.zeros : total_zeros(self);
    }
    close_para(self, &r, seek_line(self, TE_DIM_PARA, p, &path));
    return r;
}

te_para_ref textlayout_para_at(mTextLayout* self, long long b) {
    te_line_ref at = textlayout_line_at(self, b);
    if (!at.line) {
        // Past the text: the empty paragraph after it.
        te_para_ref r{};
        r.str_start = at.str_start;
        r.text_start = at.text_start;
        r.zeros = at.zeros;
        close_para(self, &r, te_line_ref{nullptr, at.lines, at.paras, at.str_start, at.text_start, at.y, at.zeros});
        return r;
    }
    return textlayout_para(self, at.paras);
}

// The first zero byte in [from, end) (end when there is none), from the
// lines that may be a zero byte's, `k` of which come before the line of
// `from`: the tree finds each such line; its byte tells. After a few that
// hold another byte (a character of no width alone on its line), the rest of
// the range is searched in the text. A text iterator that cannot be made
// answers `from`.
static long long first_zero_byte(mTextLayout* self, long long k, long long from, long long end) {
    constexpr int kTries = 8;
    ITextIterator* it = nullptr;
    const char* text = nullptr;
    long long found = end;
    for (int tries = 0;; ++tries, ++k) {
        te_line_ref c = seek_line(self, TE_DIM_ZERO, k);
        if (!c.line || c.str_start >= end) break;
        if (!it) {
            it = textlayout_iterator_at(self, (int)from);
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

long long textlayout_visible_end(mTextLayout* self, const te_para_ref& para, long long from, long long limit) {
    long long end = para.close.line ? para.str_end - 1 : para.str_end;
    if (end > limit) end = limit;
    if (para.zeros_end <= para.zeros) return end;  // no zero byte in the paragraph
    long long k = from == para.str_start ? para.zeros : textlayout_line_at(self, from).zeros;
    return para.zeros_end > k ? first_zero_byte(self, k, from, end) : end;
}

long long textlayout_lines_from(mTextLayout* self, long long b) {
    mTextLayoutNode* root = textlayout_root(self);
    if (!root) return 0;
    long long leaves = textlayout_lines_of(root);
    // Lines that hold text come first, null-key lines after them.
    long long text_lines = 0;
    if (root->str_count > 0) {
        te_line_ref last = textlayout_line_at(self, root->str_count, TE_BIAS_LEFT);
        if (last.line) text_lines = last.lines + 1;
    }
    te_line_ref at = b > 0 ? textlayout_line_at(self, b) : te_line_ref{};
    long long first = b <= 0 ? 0 : at.line ? at.lines : text_lines;
    if (first >= leaves) return 0;
    // Text lines have a height (measured height and line spacing); the count
    // ends at the first null-key line without one.
    long long n = first < text_lines ? text_lines - first : 0;
    te_line_ref tail = textlayout_line(self, first > text_lines ? first : text_lines);
    if (tail.line) {
        mCommArborLeafIterator it = textlayout_leaf_iterator(self, tail.line);
        for (mCommArborNode* c = &tail.line->base; c && te_node(c)->height > 0; c = klass(&it)->next(&it)) ++n;
    }
    return n;
}
