// Reference answers for the layout's line and paragraph lookups: the plain
// walks over the lines from the first one, reading the line returns from the
// buffer, against which the layout's tree descents are checked.
#pragma once

#include <string>
#include <vector>

#include "textedit/mredact/layout_internal.h"

// One visual line as a walk over the leaves sees it.
struct te_ref_line {
    int str_count;   // bytes, line return included
    int text_count;  // characters, line return counted once
    bool lr;         // holds bytes and its last byte is a line return (read from the buffer)
};

// Walks the leaves of `layout` in order with a leaf iterator.
std::vector<te_ref_line> te_ref_lines(mTextLayout* layout);

int te_ref_line_by_index(const std::vector<te_ref_line>& lines, int index, int* pcol, bool bText);
int te_ref_para_by_index(const std::vector<te_ref_line>& lines, int index, int* pcol, bool bText);
int te_ref_index_by_line(const std::vector<te_ref_line>& lines, int lineIdx, int col, BOOL* outOfRange, bool bText);
int te_ref_index_by_para(const std::vector<te_ref_line>& lines, int paraNo, int col, BOOL* outOfRange, bool bText);

// Character boundaries of `text` as the font `font` groups bytes: entry i is
// the byte index of character i, the last entry the text's length. A byte
// that starts no character is a character of its own.
std::vector<int> te_ref_char_starts(PLOGFONT font, const std::string& text);
