// Generated documents for the editor benchmarks, deterministic for a given
// size and kind:
//  - lines: paragraphs of varied length (some empty, most of 10 to 120
//    characters, a few of up to 3000), words with a tab now and then;
//  - para:  one paragraph of words, no line return at all;
//  - cjk:   paragraphs of varied length in UTF-8, mostly three-byte CJK
//           characters with ASCII words and punctuation between them.
// The text is cut at a character boundary at or below the size asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench_docs {

enum Kind { LINES, PARA, CJK };

inline const char* kind_name(Kind k) { return k == LINES ? "lines" : k == PARA ? "para" : "cjk"; }

struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return (uint32_t)(s >> 16);
    }
    uint32_t below(uint32_t n) { return next() % n; }
};

// Length of the next paragraph in characters.
inline size_t para_length(Rng& r) {
    uint32_t k = r.below(100);
    if (k < 5) return 0;
    if (k < 80) return 10 + r.below(110);
    if (k < 97) return 120 + r.below(480);
    return 600 + r.below(2400);
}

inline void append_word(std::string& s, Rng& r) {
    static const char* const words[] = {"lorem",  "ipsum", "dolor",   "sit",    "amet",  "consectetur",
                                        "adipiscing", "elit", "sed", "do",   "eiusmod", "tempor",
                                        "incididunt", "ut",   "labore", "et", "dolore",  "magna"};
    s += words[r.below(18)];
}

inline void append_cjk(std::string& s, Rng& r) {
    // U+4E00 .. U+9FA5: three bytes each.
    uint32_t cp = 0x4E00 + r.below(0x9FA5 - 0x4E00);
    s += (char)(0xE0 | (cp >> 12));
    s += (char)(0x80 | ((cp >> 6) & 0x3F));
    s += (char)(0x80 | (cp & 0x3F));
}

// Words (or CJK runs) up to about `chars` characters, ending without a line return.
inline void append_paragraph(std::string& s, Rng& r, size_t chars, Kind kind, size_t limit) {
    size_t start_chars = 0;
    while (start_chars < chars && s.size() < limit) {
        if (kind == CJK && r.below(4) != 0) {
            size_t run = 1 + r.below(12);
            for (size_t i = 0; i < run; ++i) append_cjk(s, r);
            start_chars += run;
            if (r.below(3) == 0) {
                s += "\xEF\xBC\x8C";  // full-width comma
                ++start_chars;
            }
            continue;
        }
        size_t before = s.size();
        append_word(s, r);
        s += r.below(20) == 0 ? '\t' : ' ';
        start_chars += s.size() - before;
    }
}

// Cuts `s` at the last character boundary at or below `n` bytes.
inline void cut_at_boundary(std::string& s, size_t n) {
    if (s.size() <= n) return;
    while (n > 0 && ((unsigned char)s[n] & 0xC0) == 0x80) --n;
    s.resize(n);
}

inline std::string make(size_t bytes, Kind kind) {
    std::string s;
    s.reserve(bytes + 4096);
    Rng r(bytes * 3 + (size_t)kind);
    if (kind == PARA) {
        append_paragraph(s, r, SIZE_MAX, kind, bytes + 16);
    } else {
        while (s.size() < bytes) {
            append_paragraph(s, r, para_length(r), kind, bytes + 16);
            s += '\n';
        }
    }
    cut_at_boundary(s, bytes);
    return s;
}

// About 1 KB of words over a few lines, for pasting.
inline std::string paste_text() {
    std::string s;
    Rng r(7);
    while (s.size() < 1000) {
        append_paragraph(s, r, 60 + r.below(100), LINES, 1000);
        s += '\n';
    }
    s.resize(1024, 'z');
    return s;
}

}  // namespace bench_docs
