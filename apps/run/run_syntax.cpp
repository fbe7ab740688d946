// Script syntax: tokens, quoted strings with escapes, integers with range
// checks, and the printed form of bytes.
#include "run_internal.h"

namespace terun {

// Turns script text into values and bytes back into printable text. tokenize() splits a line at
// blanks and hands quoted parts to decode_string(), which resolves the escapes. Integers go
// through parse_magnitude(), which reads sign and digits, and then through a range check in
// parse_int_range() or parse_word(). Malformed strings and need_int() failures throw ScriptError,
// while the parse functions return false and leave the message to their caller.
static bool is_space(char c) { return c == ' ' || c == '\t'; }

static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes the string that starts after the opening quote at line[i]; leaves
// i after the closing quote.
static std::string decode_string(const std::string& line, size_t& i) {
    std::string s;
    while (true) {
        if (i >= line.size()) throw ScriptError("unterminated string");
        char c = line[i++];
        if (c == '"') return s;
        if (c != '\\') {
            s += c;
            continue;
        }
        // The line ended right after a backslash.
        if (i >= line.size()) throw ScriptError("unterminated string");
        char e = line[i++];
        switch (e) {
            case 'n': s += '\n'; break;
            case 't': s += '\t'; break;
            case 'r': s += '\r'; break;
            case 'b': s += '\b'; break;
            case '\\': s += '\\'; break;
            case '"': s += '"'; break;
            case 'x': {
                // Exactly two digits are taken: `\x414` is the byte 0x41 followed by the character
                // 4.
                int hi = i < line.size() ? hex_digit(line[i]) : -1;
                int lo = i + 1 < line.size() ? hex_digit(line[i + 1]) : -1;
                if (hi < 0 || lo < 0) throw ScriptError("\\x needs two hex digits");
                s += (char)(hi * 16 + lo);
                i += 2;
                break;
            }
            default:
                // An unprintable character is shown as `?`, so that it does not get into the error
                // message.
                throw ScriptError(std::string("unknown escape \\") + (e >= 0x20 && e < 0x7F ? std::string(1, e) : "?"));
        }
    }
}

std::vector<Token> tokenize(const std::string& line) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (true) {
        while (i < line.size() && is_space(line[i])) i++;
        if (i >= line.size()) return tokens;
        Token t;
        size_t start = i;
        while (i < line.size() && !is_space(line[i]) && line[i] != '"') i++;
        // A word stops at a quote, so `caption="a b"` becomes one token with prefix `caption=` and
        // text `a b`.
        if (i < line.size() && line[i] == '"') {
            t.prefix = line.substr(start, i - start);
            t.quoted = true;
            i++;
            t.text = decode_string(line, i);
            // After the closing quote only a blank or the end of the line may follow: `"a"b` is
            // refused, not split in two.
            if (i < line.size() && !is_space(line[i])) throw ScriptError("a string must end its argument");
        } else {
            t.text = line.substr(start, i - start);
        }
        tokens.push_back(std::move(t));
    }
}

// Sign and magnitude of an integer text; false when malformed or when the
// magnitude does not fit 64 bits.
static bool parse_magnitude(const std::string& s, bool* negative, uint64_t* magnitude) {
    size_t i = 0;
    *negative = false;
    if (i < s.size() && s[i] == '-') {
        *negative = true;
        i++;
    }
    unsigned base = 10;
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Catches an empty text, a lone `-` and a bare `0x`, none of which has a digit.
    if (i >= s.size()) return false;
    uint64_t v = 0;
    for (; i < s.size(); i++) {
        int d = base == 16 ? hex_digit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
        if (d < 0) return false;
        // Tests for overflow before multiplying. In base 10 with v = 1844674407370955161, the
        // digit 5 still fits and gives UINT64_MAX, while 6 is refused.
        if (v > (UINT64_MAX - (uint64_t)d) / base) return false;
        v = v * base + (uint64_t)d;
    }
    *magnitude = v;
    return true;
}

bool parse_int_range(const std::string& s, int64_t min, int64_t max, int64_t* out) {
    bool neg;
    uint64_t mag;
    if (!parse_magnitude(s, &neg, &mag)) return false;
    int64_t v;
    if (neg) {
        if (mag > (uint64_t)INT64_MAX + 1) return false;
        // INT64_MIN has a magnitude one larger than INT64_MAX, so it cannot be made by negating an
        // int64_t and gets its own case.
        v = mag == (uint64_t)INT64_MAX + 1 ? INT64_MIN : -(int64_t)mag;
    } else {
        if (mag > (uint64_t)INT64_MAX) return false;
        v = (int64_t)mag;
    }
    if (v < min || v > max) return false;
    *out = v;
    return true;
}

bool parse_word(const std::string& s, uint64_t* out) {
    bool neg;
    uint64_t mag;
    if (!parse_magnitude(s, &neg, &mag)) return false;
    // Negative values go down to INT64_MIN and are stored as two's complement, so -1 becomes
    // 0xFFFFFFFFFFFFFFFF; positive ones may use all 64 bits.
    if (neg && mag > (uint64_t)INT64_MAX + 1) return false;
    *out = neg ? (uint64_t)0 - mag : mag;
    return true;
}

int64_t need_int(const std::string& s, int64_t min, int64_t max, const char* what) {
    int64_t v;
    if (!parse_int_range(s, min, max, &v))
        throw ScriptError(std::string(what) + ": expected an integer from " + std::to_string(min) + " to " +
                          std::to_string(max) + ", got " + quote_bytes(s));
    return v;
}

std::string quote_bytes(const char* p, size_t n) {
    static const char hex[] = "0123456789ABCDEF";
    std::string r;
    r.reserve(n + 2);
    r += '"';
    for (size_t i = 0; i < n; i++) {
        // Unsigned, because a negative char would pass the test for control bytes and give a bad
        // index into hex.
        unsigned char c = (unsigned char)p[i];
        switch (c) {
            case '\n': r += "\\n"; break;
            case '\t': r += "\\t"; break;
            case '\r': r += "\\r"; break;
            case '\\': r += "\\\\"; break;
            case '"': r += "\\\""; break;
            default:
                // Other control bytes become two hex digits, so a backspace prints as `\x08`,
                // which decode_string reads back as the same byte. Bytes from 0x80 up pass
                // unchanged, which keeps UTF-8 text readable.
                if (c < 0x20) {
                    r += "\\x";
                    r += hex[c >> 4];
                    r += hex[c & 15];
                } else {
                    r += (char)c;
                }
        }
    }
    r += '"';
    return r;
}

}  // namespace terun
