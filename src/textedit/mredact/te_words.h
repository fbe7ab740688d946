// Word boundaries over the bytes of a text (Unicode word boundaries, UAX #29,
// from ICU), for the word keys and word selection of the editor, and the
// line-break opportunities (UAX #14) at which word wrapping ends a line.
//
// UTF-8 text is read in place through a UText over its bytes; ISO-8859-1
// (byte = code point) and GBK text are converted a window at a time, the
// window growing until the answer cannot depend on what lies beyond it. Every
// position is a byte index into the text; every answer is one too.
//
// A "stop" is where a word move comes to rest: the start of a word (a segment
// of letters, digits, kana or ideographs, with the combining marks that
// follow them), the end of a line (the position of a line return, 0x0A), and
// the two ends of the text. Spaces and punctuation between them are passed
// over.
#pragma once

struct te_words;  // a break iterator and the buffers it reads through

enum te_charset {
    TE_CS_LATIN1,  // ISO-8859-1
    TE_CS_UTF8,
    TE_CS_GBK,
};

// The charset named as the host's fonts name it ("ISO8859-1", "UTF-8", "GBK").
te_charset te_charset_of(const char* name);

// A new iterator, or null when ICU or the memory cannot give one.
te_words* te_words_new();
void te_words_free(te_words* w);

// The first stop after `at` (forward) or the last one before it, in the
// `len` bytes of `text`: at most len, at least 0. -1 when ICU failed.
int te_words_stop(te_words* w, te_charset cs, const char* text, int len, int at, bool forward);

// The word segment that holds byte `at` (the one that starts there at a
// boundary; the one before it at the text's end): [*begin, *end). Answers
// true when it is a word, false for spaces, punctuation or a line return
// (the segment is still given), or when ICU failed (*begin = *end = at).
bool te_words_segment(te_words* w, te_charset cs, const char* text, int len, int at, int* begin, int* end);

// The last line-break opportunity (UAX #14) after byte 0 and at or before
// byte `at` of the `len` bytes at `text`, which start a line: a line that
// ends there holds the bytes before it. Only the bytes from `text` to a few
// characters past `at` are read, so a line's breaks depend on nothing before
// its start. -1 when there is none (one word fills the line) or ICU failed.
int te_words_line_break(te_words* w, te_charset cs, const char* text, int len, int at);
// The same answer from ICU's line break iterator alone, without the
// shortcut that te_words_line_break takes for lines of plain ASCII words.
int te_words_line_break_uax14(te_words* w, te_charset cs, const char* text, int len, int at);

// Whether an answer since the last call lacked the memory to convert its
// window (it then said -1 or gave the segment as not found); clears it.
bool te_words_take_failure(te_words* w);
