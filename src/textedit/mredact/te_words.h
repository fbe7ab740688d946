// Word and grapheme-cluster boundaries over the bytes of a text (Unicode text
// segmentation, UAX #29, from ICU), for the word keys and word selection of
// the editor and for its caret moves and line breaks by cluster, and the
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

// --- grapheme clusters ---------------------------------------------------------------
//
// A cluster is what a reader takes for one character: a letter with the
// combining marks that follow it, a Hangul syllable of conjoining jamo, an
// emoji with its modifiers and the emoji joined to it by zero-width joiners,
// a pair of regional indicators, an Indic conjunct of consonants joined by
// viramas (UAX #29 extended grapheme clusters, with rule GB9c of Unicode
// 15.1 whether or not the rules of the ICU at hand have it).

// A new iterator of cluster boundaries, or null when ICU or the memory cannot
// give one. It is freed with te_words_free and serves te_clusters_edge only.
te_words* te_clusters_new();

enum te_edge {
    TE_EDGE_BEFORE,  // the last boundary before `at`
    TE_EDGE_AFTER,   // the first boundary after `at`
    TE_EDGE_FLOOR,   // `at` when it is a boundary, else the last one before it
    // As TE_EDGE_FLOOR, for an `at` that is known to start a character of the
    // charset (as the text's font reads it): GBK text is then read around it
    // without converting where its characters settle the answer.
    TE_EDGE_FLOOR_CHAR,
};

// While held, a text given again (the same bytes at the same address and
// length) is taken as unchanged since the last question, so the iterator
// reads on where it was instead of starting over: for a run of questions
// about one text, such as the lines of one relayout. Letting go forgets it.
void te_words_hold(te_words* w, bool hold);

// A cluster boundary near byte `at` of the `len` bytes of `text` (the two ends
// of the text are boundaries): at least 0, at most len. -1 when ICU failed.
int te_clusters_edge(te_words* w, te_charset cs, const char* text, int len, int at, te_edge edge);

// Whether `w` keeps Indic conjuncts whole itself (rule GB9c) rather than
// leaving that to ICU's rules: te_clusters_new decides so when ICU's rules
// lack the rule. Turning it on where ICU has the rule changes no answer;
// tests do so to reach that path.
void te_clusters_set_conjunct_rule(te_words* w, bool own);
