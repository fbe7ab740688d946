// The texts the demo's controls start with: notes in Latin, CJK and the
// other scripts the shipped fonts cover,
// a key reference for the read-only pane, and a C++ listing long and wide
// enough to need both scroll bars (an embedded part and a generated one).
#include <cmath>
#include <cstdio>

#include "demo.h"

// The three bytes are the UTF-8 form of the sign ›. demo_create puts the same sign after a file
// name, so both kinds of title look alike. The space at the end keeps the title apart from the
// text that follows on its line.
const char* demo_notes_title() { return "Notes \xE2\x80\xBA "; }

// The tour presses Down 40 times to get from a click near the bottom of the pane to the last line,
// so a much longer text could leave it typing in the middle.
const char* demo_notes_text() {
    // The pieces join into one literal, and only \n ends a paragraph. Other scripts are written as
    // UTF-8 bytes, so the source file's encoding does not matter. A hex escape takes in every hex
    // digit after it, which is why "fa\xC3\xA7" and "ade" are separate pieces: joined, the a, d
    // and e would become part of the escape. The ç there is one character, while the é of
    // "cafe\xCC\x81" is an e followed by a combining accent.
    return "Welcome! This pane wraps its lines at the width of the view, begins with a read-only title and "
           "rules a dotted line under every line. Resize the window and the paragraphs flow again.\n"
           "\n"
           "Type anywhere, select with the mouse or with Shift and the arrow keys, copy, cut and paste with "
           "Ctrl+C, Ctrl+X and Ctrl+V \xE2\x80\x94 to and from other programs too.\n"
           "\n"
           "\xE5\xA4\x9A\xE5\xAD\x97\xE8\x8A\x82\xE6\x96\x87\xE6\x9C\xAC\xEF\xBC\x9A"  // 多字节文本：
           "\xE8\xBF\x99\xE4\xB8\xAA\xE6\x8E\xA7\xE4\xBB\xB6\xE6\x8C\x89\xE5\xAD\x97\xE7\xAC\xA6"  // 这个控件按字符
           "\xE5\xA4\x84\xE7\x90\x86\xE6\x96\x87\xE5\xAD\x97\xEF\xBC\x8C"  // 处理文字，
           "\xE5\x85\x89\xE6\xA0\x87\xE4\xB8\x8D\xE4\xBC\x9A\xE5\x81\x9C\xE5\x9C\xA8"  // 光标不会停在
           "\xE4\xB8\x80\xE4\xB8\xAA\xE5\xAD\x97\xE7\x9A\x84\xE4\xB8\xAD\xE9\x97\xB4\xE3\x80\x82"  // 一个字的中间。
           "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x81\x8B\xE3\x81\xAA\xE3\x80\x81"  // 日本語のかな、
           "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4\xEB\x8F\x84 \xEC\xA2\x8B\xEC\x8A\xB5\xEB\x8B\x88\xEB\x8B\xA4.\n"  // 한국어도 좋습니다.
           "\n"
           "Latin too: fa\xC3\xA7" "ade, na\xC3\xAF" "ve, sm\xC3\xB6rg\xC3\xA5sbord, \xC3\x86r\xC3\xB8sk\xC3\xB8"
           "bing, \xC5\x81\xC3\xB3" "d\xC5\xBA, \xCE\x98\xCE\xB5\xCF\x83\xCF\x83\xCE\xB1\xCE\xBB\xCE\xBF\xCE\xBD"
           "\xCE\xAF\xCE\xBA\xCE\xB7.\n"
           "\n"
           // Each script of the shipped fonts, shaped: marks on their bases,
           // conjuncts, Thai marks, Hangul from jamo, emoji sequences.
           "Marks: cafe\xCC\x81, A\xCC\x8Angstro\xCC\x88m, Z\xCC\xA7\xCC\x81. "
           "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80\x20\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xA4\xE0\xA5\x8D\xE0\xA4\xB0\xE0\xA4\xBF\xE0\xA4\xAF"  // Hindi, kshatriya
           " \xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2\x20\xE0\xB8\x81\xE0\xB8\xB5\xE0\xB9\x88\xE0\xB8\x82\xE0\xB9\x89\xE0\xB8\xAD"  // Thai
           " \xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB\xE1\x84\x80\xE1\x85\xB3\xE1\x86\xAF"  // hangeul in conjoining jamo
           " \xE4\xB8\xAD\xE6\x96\x87\x20\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"
           " \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD\x20\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\x20\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5\x20\xE2\x9D\xA4\xEF\xB8\x8F"  // thumbs up with skin tone, family, flag, heart
           "\n"
           "Hebrew \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D and Arabic \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 are shaped but not reordered: "
           "they read left to right.";
}

// The tour drags over the first line of this pane and copies what it selects, so the text has to
// begin with words and not with an empty line. It also tells the user which keys work, and has to
// change along with them.
const char* demo_readonly_text() {
    return "Arrows, Home, End, Page Up, Page Down move the caret; with Shift they select. "
           "Ctrl+A selects all; Ctrl+C, Ctrl+X and Ctrl+V copy, cut and paste. Insert toggles overwrite mode.\n"
           "Ctrl+Tab goes to the next pane (Tab alone is a character); Ctrl+Q quits.\n"
           "\n"
           "This pane is read-only: typing is refused with an alert (the window flashes), "
           "while selecting and copying work.";
}

namespace {

// A raw string: quotes, backslashes and the '\n' inside it reach the pane exactly as typed, up to
// the closing )listing" mark. The code in it is only shown, never compiled here. The text starts
// right after the opening parenthesis, because a line break there would give the pane an empty
// first line.
const char kListing[] = R"listing(// gapbuffer.h: a gap buffer, the classic store of a text editor.
//
// The text lives in one block with a hole (the gap) at the place of the last
// edit: typing at the same place only shrinks the gap, and moving the place
// moves the bytes between the old and the new position across the gap.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

class GapBuffer {
public:
    explicit GapBuffer(size_t capacity = 64) : data_(new char[capacity]), cap_(capacity), gapEnd_(capacity) {}

    size_t size() const { return cap_ - gapLength(); }
    size_t gapLength() const { return gapEnd_ - gapStart_; }  // invariant: gapStart_ <= gapEnd_ <= cap_

    char at(size_t i) const { return i < gapStart_ ? data_[i] : data_[i + gapLength()]; }

    // Inserts `text` at byte position `pos` (clamped to the end).
    void insert(size_t pos, std::string_view text) {
        moveGap(std::min(pos, size()));
        if (text.size() > gapLength()) grow(text.size());
        std::memcpy(&data_[gapStart_], text.data(), text.size());
        gapStart_ += text.size();
    }

    // Removes `count` bytes at `pos`; what lies beyond the end is not there to remove.
    void erase(size_t pos, size_t count) {
        pos = std::min(pos, size());
        count = std::min(count, size() - pos);
        moveGap(pos);
        gapEnd_ += count;
    }

    // The text as one string: the part before the gap, then the part after it.
    std::string text() const {
        std::string s(data_.get(), gapStart_);
        s.append(&data_[gapEnd_], cap_ - gapEnd_);
        return s;
    }

    // Recomputes what the fields promise; tests call it after every change.
    bool check() const { return gapStart_ <= gapEnd_ && gapEnd_ <= cap_ && data_ != nullptr; }

private:
    void moveGap(size_t pos) {
        if (pos < gapStart_) {
            size_t n = gapStart_ - pos;
            std::memmove(&data_[gapEnd_ - n], &data_[pos], n);
            gapStart_ -= n;
            gapEnd_ -= n;
        } else if (pos > gapStart_) {
            size_t n = pos - gapStart_;
            std::memmove(&data_[gapStart_], &data_[gapEnd_], n);
            gapStart_ += n;
            gapEnd_ += n;
        }
    }

    void grow(size_t need) {
        size_t cap = std::max(cap_ * 2, cap_ + need - gapLength());
        std::unique_ptr<char[]> d(new char[cap]);
        size_t tail = cap_ - gapEnd_;
        std::memcpy(d.get(), data_.get(), gapStart_);
        std::memcpy(&d[cap - tail], &data_[gapEnd_], tail);
        gapEnd_ = cap - tail;
        cap_ = cap;
        data_ = std::move(d);
    }

    std::unique_ptr<char[]> data_;
    size_t cap_;
    size_t gapStart_ = 0;
    size_t gapEnd_;
};

// Line starts of a text, kept beside the buffer so that "line n" is a lookup.
class LineIndex {
public:
    void rebuild(const GapBuffer& b) {
        starts_.assign(1, 0);
        for (size_t i = 0; i < b.size(); ++i)
            if (b.at(i) == '\n') starts_.push_back(i + 1);
    }
    size_t lineCount() const { return starts_.size(); }
    size_t lineOf(size_t pos) const {
        return size_t(std::upper_bound(starts_.begin(), starts_.end(), pos) - starts_.begin()) - 1;
    }

private:
    std::vector<size_t> starts_;
};
)listing";

// A generated tail: a lookup table and a dispatch, the kind of code that is
// long and wide.
std::string generated_part() {
    std::string s;
    // Scratch space for one formatted piece at a time. The longest, the case for "store", takes
    // about 100 characters. snprintf would cut a longer one short, and its line break would be
    // lost with the rest.
    char line[256];
    // The listing already ends with a line break, so the \n in front gives an empty line between
    // the two parts.
    s += "\n// Generated: a quarter sine wave in 256 steps, scaled to 0..32767, eight to a row so that the "
         "rows are wide enough to scroll sideways.\n";
    s += "static const short kSine[256] = {\n";
    // 32 rows of 8 make the 256 entries that the array's declaration promises in its text. A
    // change to one of these numbers needs the others changed too.
    for (int row = 0; row < 32; ++row) {
        // Three spaces here and the one that begins each entry indent the row by four.
        s += "   ";
        for (int k = 0; k < 8; ++k) {
            int i = row * 8 + k;
            // 256 steps cover a quarter turn, so step i stands for the angle i * pi / 512. Entry 0
            // is 0, entry 128 is 23170 (32767 times 0.7071, rounded) and entry 255 is 32766, the
            // peak itself falling one step past the end. The width of 5 keeps the columns
            // straight, and the cast is there because lround returns a long while %d takes an int.
            snprintf(line, sizeof line, " %5d,", (int)std::lround(32767.0 * std::sin(i * 3.14159265358979 / 512.0)));
            s += line;
        }
        // Names the first and last index of the row: row 0 gives 0 .. 7 and row 31 gives 248 ..
        // 255.
        snprintf(line, sizeof line, "  // %3d .. %3d\n", row * 8, row * 8 + 7);
        s += line;
    }
    // Closes the table and opens the function and its switch. Both stay open until the text added
    // after the loop.
    s += "};\n\n// Generated: one case per opcode.\nint execute(Machine& m, Opcode op, int a, int b) {\n"
         "    switch (op) {\n";
    // The two tables go together by index: "add" at 0 with "a + b", "store" at 19 with the
    // assignment. A new opcode needs an entry at the same place in each, since the loop takes its
    // count from `ops` alone and would read past the end of a shorter `exprs`.
    static const char* ops[] = {"add", "sub", "mul", "div", "mod", "and", "or", "xor", "shl", "shr",
                                "min", "max", "eq", "ne", "lt", "le", "gt", "ge", "load", "store"};
    // These are texts for the listing, not expressions evaluated here. Their inner quotes are
    // escaped so that they show up as plain quotes in the pane.
    static const char* exprs[] = {"a + b",  "a - b",  "a * b",  "b ? a / b : m.fault(\"division by zero\")",
                                  "b ? a % b : m.fault(\"modulo by zero\")", "a & b", "a | b", "a ^ b",
                                  "a << (b & 31)", "a >> (b & 31)", "std::min(a, b)", "std::max(a, b)",
                                  "a == b", "a != b", "a < b", "a <= b", "a > b", "a >= b",
                                  "m.memory.at(static_cast<size_t>(a))", "m.memory.at(static_cast<size_t>(a)) = b"};
    for (size_t i = 0; i < sizeof ops / sizeof ops[0]; ++i) {
        // The name is used twice, as the enumerator and as the traced string. For i = 0 the line
        // reads: case Opcode::add: m.trace("add", a, b); return a + b;
        snprintf(line, sizeof line, "        case Opcode::%s: m.trace(\"%s\", a, b); return %s;\n", ops[i], ops[i],
                 exprs[i]);
        s += line;
    }
    // The indented brace ends the switch and the last one the function. The line between them is
    // what the shown code does with an opcode that has no case.
    s += "    }\n    return m.fault(\"unknown opcode\");\n}\n";
    return s;
}

}  // namespace

// The array has to become a std::string first, so that + joins texts. Each call builds the whole
// listing again, with the same result, and the caller owns the string.
std::string demo_source_text() { return std::string(kListing) + generated_part(); }
