// `send`: builds the message's arguments (integers and pointers to runner-
// owned records), refuses pointers that do not fit what the message does with
// them, sends, and prints the result and what the pointers hold afterwards.
#include <cstring>

#include "run_internal.h"
#include "textedit/mredact.h"

namespace terun {

// The largest buf:N / textpos N a script may ask for.
static constexpr int64_t k_max_buffer = int64_t(1) << 24;

namespace {

// One argument of `send`. Kept in place once built: the pointers sent point
// into it.
struct Arg {
    // The kind decides which of the fields below count. The defaults make an untouched Arg the
    // integer 0, which is what `send` passes for an argument the script leaves out.
    enum Kind { INT, NUL, STR, BUF, INTP, RECTP, TEXTPOS, CHANGE } kind = INT;
    uint64_t word = 0;        // INT: the value
    std::vector<char> bytes;  // STR, BUF, TEXTPOS: the bytes with a zero byte after them
    int ival = 0;
    RECT rc{};
    TEXTPOSINFO tp{};
    TECHANGEINFO change{};

    bool is_pointer() const { return kind != INT && kind != NUL; }

    // Bytes a control may touch behind the pointer, counting the extra zero byte: buf:10 has 11
    // and the string "abc" has 4. Integers and null have none.
    size_t capacity() const {
        switch (kind) {
            case STR:
            case BUF: return bytes.size();
            case INTP: return sizeof ival;
            case RECTP: return sizeof rc;
            case TEXTPOS: return sizeof tp;
            case CHANGE: return sizeof change;
            default: return 0;
        }
    }

    // What the message receives.
    uintptr_t value() {
        switch (kind) {
            case INT: return (uintptr_t)word;
            case NUL: return 0;
            case STR:
            case BUF: return (uintptr_t)bytes.data();
            case INTP: return (uintptr_t)&ival;
            case RECTP: return (uintptr_t)&rc;
            // The record is linked to its buffer only now, when bytes has its final size; a
            // pointer taken before the vector was filled could be stale.
            case TEXTPOS: tp.buff = bytes.data(); return (uintptr_t)&tp;
            case CHANGE: return (uintptr_t)&change;
        }
        return 0;
    }

    // Terminated by a zero byte within its storage whatever a control wrote.
    bool zero_terminated() const { return kind == STR || kind == BUF || kind == INTP; }
};

}  // namespace

// The limit is checked before anything is allocated, so a script cannot ask for more than 16777216
// bytes.
static int64_t need_buffer_size(const std::string& s, const char* what) {
    return need_int(s, 0, k_max_buffer, what);
}

// "a,b,c" -> its integer fields, exactly `n` of them.
static std::vector<int64_t> int_list(const std::string& s, size_t n, const char* what) {
    std::vector<int64_t> v;
    size_t start = 0;
    while (true) {
        size_t comma = s.find(',', start);
        v.push_back(need_int(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start),
                             INT32_MIN, INT32_MAX, what));
        if (comma == std::string::npos) break;
        start = comma + 1;
        // One field too many is enough to know the list is wrong. With n = 4, "1,2,3,4,5,6" stops
        // after the fifth and fails the size test below.
        if (v.size() > n) break;
    }
    if (v.size() != n) throw ScriptError(std::string(what) + ": expected " + std::to_string(n) + " integers");
    return v;
}

// Quoted tokens are handled first, so "null" in quotes is a four-letter string while the bare word
// is a null pointer.
static void build_arg(const Token& t, Arg& a) {
    if (t.quoted) {
        if (!t.prefix.empty()) throw ScriptError("unexpected " + quote_bytes(t.prefix) + " before a string");
        a.kind = Arg::STR;
        a.bytes.assign(t.text.begin(), t.text.end());
        a.bytes.push_back(0);
        return;
    }
    const std::string& s = t.text;
    if (s == "null") {
        a.kind = Arg::NUL;
    } else if (s == "int") {
        a.kind = Arg::INTP;
    } else if (s == "change") {
        a.kind = Arg::CHANGE;
    } else if (s.rfind("buf:", 0) == 0) {
        a.kind = Arg::BUF;
        // The added byte holds the closing zero, so even buf:0 has storage to point at. Zero
        // filling makes a buffer the control leaves alone print as empty.
        a.bytes.assign((size_t)need_buffer_size(s.substr(4), "buf") + 1, 0);
    } else if (s.rfind("rect:", 0) == 0) {
        std::vector<int64_t> v = int_list(s.substr(5), 4, "rect");
        a.kind = Arg::RECTP;
        a.rc = RECT{(int)v[0], (int)v[1], (int)v[2], (int)v[3]};
    } else if (s.rfind("textpos:", 0) == 0) {
        std::vector<int64_t> v = int_list(s.substr(8), 5, "textpos");
        // int_list lets any 32-bit integer through, so the size needs its own check before it is
        // used to allocate.
        if (v[4] < 0 || v[4] > k_max_buffer)
            throw ScriptError("textpos: the buffer size must be from 0 to " + std::to_string(k_max_buffer));
        // With a buffer of 8, a stop column of 8 passes and 9 is refused.
        if (v[3] > v[4]) throw ScriptError("textpos: the stop column is beyond the buffer");
        a.kind = Arg::TEXTPOS;
        a.tp.paragraph_index = (int)v[0];
        a.tp.line_index = (int)v[1];
        a.tp.start_pos = (int)v[2];
        a.tp.copy_len = (int)v[3];
        a.bytes.assign((size_t)v[4] + 1, 0);
    } else {
        a.kind = Arg::INT;
        if (!parse_word(s, &a.word)) throw ScriptError("bad argument " + quote_bytes(s));
    }
}

// The int a control reads from a word-sized argument.
static int as_int(uintptr_t v) { return (int)(uint32_t)v; }

// Refuses an argument that the message would use unsafely.
static void check_arg(const MessageInfo& m, ArgUse use, Arg& a, Arg& wparam, const char* which) {
    if (use == USE_ANY) return;
    std::string where = std::string(m.name) + " " + which;
    // Null and a plain 0 are the same to the control, and both are accepted for each pointer use.
    if (a.kind == Arg::NUL || (a.kind == Arg::INT && a.word == 0)) return;
    // Any other integer would be taken as an address the runner does not own.
    if (a.kind == Arg::INT) throw ScriptError(where + " is a pointer: give null or a pointer argument");
    if (use == USE_NULL_ONLY) throw ScriptError(where + " can only be null");
    size_t cap = a.capacity();
    switch (use) {
        case USE_INT_PTR:
            // A buffer may stand in for the int if it is large enough: with a 4-byte int, buf:3
            // has 4 bytes and passes, buf:2 does not.
            if (cap < sizeof(int)) throw ScriptError(where + " needs room for an int");
            break;
        case USE_RECT_PTR:
            if (cap < sizeof(RECT)) throw ScriptError(where + " needs room for a rect");
            break;
        case USE_TEXTPOS:
            // Size alone is not enough here, because the record contains a pointer and the bytes
            // of a plain buffer would be read as an address.
            if (a.kind != Arg::TEXTPOS) throw ScriptError(where + " needs a textpos argument");
            break;
        case USE_CHANGE:
            if (a.kind != Arg::CHANGE) throw ScriptError(where + " needs a change argument");
            break;
        case USE_OUT_BUF: {
            int size = as_int(wparam.value());
            // The control writes up to size bytes and then a zero, so size must stay below cap.
            // For buf:10, cap is 11: wParam 10 passes and 11 is refused.
            if (size > 0 && (size_t)size >= cap)
                throw ScriptError(where + " has room for " + std::to_string(cap - 1) + " bytes, wParam says " +
                                  std::to_string(size));
            break;
        }
        case USE_IN_STR:
        case USE_IN_SIZED: {
            // Records such as rect or textpos are refused because nothing guarantees a zero byte
            // in them to stop the read.
            if (!a.zero_terminated()) throw ScriptError(where + " needs a string");
            int len = as_int(wparam.value());
            // Reading may include the closing zero, hence > where the output case has >=. For
            // "abc", cap is 4: wParam 4 passes and 5 is refused.
            if (use == USE_IN_SIZED && len > 0 && (size_t)len > cap)
                throw ScriptError(where + " holds " + std::to_string(cap) + " bytes, wParam says " +
                                  std::to_string(len));
            break;
        }
        default: break;
    }
}

static void print_pointer(std::ostream& out, const Arg& a) {
    switch (a.kind) {
        // strnlen keeps the print inside the storage even if the control overwrote the closing
        // zero.
        case Arg::BUF: out << "  buf: " << quote_bytes(a.bytes.data(), strnlen(a.bytes.data(), a.bytes.size())) << "\n"; break;
        case Arg::INTP: out << "  int: " << a.ival << "\n"; break;
        case Arg::RECTP:
            out << "  rect: " << a.rc.left << "," << a.rc.top << "," << a.rc.right << "," << a.rc.bottom << "\n";
            break;
        case Arg::TEXTPOS:
            out << "  textpos: " << quote_bytes(a.bytes.data(), strnlen(a.bytes.data(), a.bytes.size())) << "\n";
            break;
        case Arg::CHANGE: {
            const TECHANGEINFO& c = a.change;
            out << "  change: serial=" << c.serial << " start=" << c.start << " removed=" << c.removed
                << " inserted=" << c.inserted << " chars: start=" << c.start_char << " removed=" << c.removed_chars
                << " inserted=" << c.inserted_chars << "\n";
            break;
        }
        default: break;
    }
}

// Arguments are built and checked in full before anything is sent, so a script error leaves the
// control untouched.
void cmd_send(Session& s, const std::vector<Token>& t) {
    // At most four tokens also keeps args[i - 2] within its two slots.
    if (t.size() < 2 || t.size() > 4) throw ScriptError("usage: send MSG [WPARAM [LPARAM]]");
    if (t[1].quoted) throw ScriptError("send: the message is a name or a number");
    const MessageInfo* m = message_by_name(t[1].text);
    int number;
    if (m) {
        number = m->number;
    } else {
        int64_t n;
        if (!parse_int_range(t[1].text, INT32_MIN, INT32_MAX, &n))
            throw ScriptError("unknown message " + quote_bytes(t[1].text));
        number = (int)n;
        // Looking the number up again keeps host_only and the argument checks in force for numeric
        // messages.
        m = message_by_number(number);
    }
    if (m && m->host_only) throw ScriptError(std::string(m->name) + " is sent by the host alone");
    HWND hwnd = s.need_current();

    Arg args[2];
    for (size_t i = 2; i < t.size(); i++) build_arg(t[i], args[i - 2]);
    if (m) {
        check_arg(*m, m->wparam, args[0], args[0], "wParam");
        // wParam goes along because it carries the byte count for the buffer or string in lParam.
        check_arg(*m, m->lparam, args[1], args[0], "lParam");
    }
    WPARAM w = (WPARAM)args[0].value();
    LPARAM l = (LPARAM)args[1].value();
    // args must outlive this call, since the control works on the records inside it. Notifications
    // that arrive meanwhile are printed by top_proc, ahead of the result line.
    LRESULT r = SendMessage(hwnd, number, w, l);
    s.out << "= " << (long long)r << "\n";
    for (const Arg& a : args) print_pointer(s.out, a);
}

}  // namespace terun
