// The names a script may use: messages (with what each does with its
// arguments), style flags, notification codes and key names.
#include <strings.h>

#include "run_internal.h"
#include "textedit/mredact.h"

namespace terun {

// Translates between script words and the host's numbers by linear search through constant tables,
// where the first match wins. The tables for messages and flags are built by macros that turn the
// constant's own name into the script word, so spelling and value cannot drift apart. Names are
// tried before numbers wherever both are allowed. The message table also says how each argument is
// used, which is what `send` checks before it passes a pointer on.
#define M(name, w, l) {#name, name, w, l, false}
// A new message that takes a pointer must be given the matching use here, because check_arg lets
// USE_ANY through without looking at it. HM_CREATE is written out in full since M always sets
// host_only to false.
static const MessageInfo k_messages[] = {
    M(HM_LBUTTONDOWN, USE_ANY, USE_ANY),
    M(HM_LBUTTONUP, USE_ANY, USE_ANY),
    M(HM_LBUTTONDBCLK, USE_ANY, USE_ANY),
    M(HM_MOUSEMOVE, USE_ANY, USE_ANY),
    M(HM_KEYDOWN, USE_ANY, USE_ANY),
    M(HM_CHAR, USE_ANY, USE_ANY),
    M(HM_KEYUP, USE_ANY, USE_ANY),
    M(HM_SETCURSOR, USE_ANY, USE_ANY),
    M(HM_SIZECHANGED, USE_ANY, USE_RECT_PTR),
    M(HM_SETFOCUS, USE_ANY, USE_ANY),
    M(HM_KILLFOCUS, USE_ANY, USE_ANY),
    M(HM_HSCROLL, USE_ANY, USE_ANY),
    M(HM_VSCROLL, USE_ANY, USE_ANY),
    {"HM_CREATE", HM_CREATE, USE_ANY, USE_NULL_ONLY, true},
    M(HM_DESTROY, USE_ANY, USE_ANY),
    M(HM_CLOSE, USE_ANY, USE_ANY),
    M(HM_ERASEBKGND, USE_ANY, USE_RECT_PTR),
    M(HM_PAINT, USE_ANY, USE_NULL_ONLY),
    M(HM_COMMAND, USE_ANY, USE_ANY),
    M(HM_GETDLGCODE, USE_ANY, USE_ANY),
    M(HM_FONTCHANGED, USE_ANY, USE_ANY),
    M(HM_GETTEXTLENGTH, USE_ANY, USE_ANY),
    M(HM_GETTEXT, USE_ANY, USE_OUT_BUF),
    M(HM_SETTEXT, USE_ANY, USE_IN_STR),
    M(HM_TIMER, USE_ANY, USE_ANY),
    M(HM_WANTINPUT, USE_ANY, USE_ANY),
    M(HM_IMECOMPOSITION, USE_ANY, USE_NULL_ONLY),
    M(HM_QUIT, USE_ANY, USE_ANY),
    M(HM_USER, USE_ANY, USE_ANY),

    M(TEM_GETSELTEXT, USE_ANY, USE_OUT_BUF),
    M(TEM_SETSELPOS, USE_ANY, USE_ANY),
    M(TEM_SELECTALL, USE_ANY, USE_ANY),
    M(TEM_GETSELPOS, USE_INT_PTR, USE_INT_PTR),
    M(TEM_PASTE, USE_ANY, USE_ANY),
    M(TEM_COPY, USE_ANY, USE_ANY),
    M(TEM_CUT, USE_ANY, USE_ANY),
    M(TEM_GETCARETPOS, USE_INT_PTR, USE_INT_PTR),
    M(TEM_SETCARETPOS, USE_ANY, USE_ANY),
    M(TEM_GETLINECOUNT, USE_ANY, USE_ANY),
    M(TEM_GETLINEHEIGHT, USE_ANY, USE_ANY),
    M(TEM_INSERTTEXT, USE_ANY, USE_IN_SIZED),
    M(TEM_SETTEXTLIMIT, USE_ANY, USE_ANY),
    M(TEM_SETREADONLY, USE_ANY, USE_ANY),
    M(TEM_SETOVERWRITE, USE_ANY, USE_ANY),
    M(TEM_REFRESHCARET, USE_ANY, USE_ANY),
    M(TEM_ENABLECARET, USE_ANY, USE_ANY),
    M(TEM_GETTEXTLIMIT, USE_ANY, USE_ANY),
    M(TEM_SETMARGINS, USE_ANY, USE_RECT_PTR),
    M(TEM_GETMARGINS, USE_ANY, USE_RECT_PTR),
    M(TEM_SETLINECARETPOS, USE_ANY, USE_ANY),
    M(TEM_GETLINECARETPOS, USE_INT_PTR, USE_INT_PTR),
    M(TEM_SETLINESELPOS, USE_ANY, USE_ANY),
    M(TEM_SETTITLETEXT, USE_ANY, USE_IN_SIZED),
    M(TEM_GETTITLETEXT, USE_ANY, USE_OUT_BUF),
    M(TEM_GETPARACOUNT, USE_ANY, USE_ANY),
    M(TEM_GETPARALENGTH, USE_ANY, USE_ANY),
    M(TEM_GETPARATEXT, USE_TEXTPOS, USE_ANY),
    M(TEM_MUSTUPDATEBKGND, USE_ANY, USE_ANY),
    M(TEM_GETLINESELPOS, USE_INT_PTR, USE_INT_PTR),
    M(TEM_GETPARAMCHARLEN, USE_ANY, USE_ANY),
    M(TEM_GETLINEMCHARLEN, USE_ANY, USE_ANY),
    M(TEM_GETLINELENGTH, USE_ANY, USE_ANY),
    M(TEM_GETLINETEXT, USE_TEXTPOS, USE_ANY),
    M(TEM_CLEARTEXT, USE_ANY, USE_ANY),
    M(TEM_GETINVALIDBKGND, USE_ANY, USE_RECT_PTR),
    M(TEM_SETEXTENSIONS, USE_ANY, USE_ANY),
    M(TEM_GETEXTENSIONS, USE_ANY, USE_ANY),
    M(TEM_UNDO, USE_ANY, USE_ANY),
    M(TEM_REDO, USE_ANY, USE_ANY),
    M(TEM_CANUNDO, USE_ANY, USE_ANY),
    M(TEM_CANREDO, USE_ANY, USE_ANY),
    M(TEM_EMPTYUNDOBUFFER, USE_ANY, USE_ANY),
    M(TEM_SETUNDOLIMIT, USE_ANY, USE_ANY),
    M(TEM_SETSAVEPOINT, USE_ANY, USE_ANY),
    M(TEM_GETCONTCHANGED, USE_ANY, USE_ANY),
    M(TEM_GETLASTCHANGE, USE_ANY, USE_CHANGE),
    M(TEM_CHARFROMPARA, USE_ANY, USE_ANY),
    M(TEM_PARAFROMCHAR, USE_ANY, USE_INT_PTR),
    M(TEM_CHARFROMLINE, USE_ANY, USE_ANY),
    M(TEM_LINEFROMCHAR, USE_ANY, USE_INT_PTR),
    M(TEM_BYTEFROMCHAR, USE_ANY, USE_ANY),
    M(TEM_CHARFROMBYTE, USE_ANY, USE_ANY),
};
#undef M

// The result points into the static table, so it stays valid for the whole run and nobody frees
// it.
const MessageInfo* message_by_name(const std::string& name) {
    for (const MessageInfo& m : k_messages)
        if (name == m.name) return &m;
    return nullptr;
}

// Lets `send` apply the same argument checks to a message given as a number as to one given by
// name.
const MessageInfo* message_by_number(int number) {
    for (const MessageInfo& m : k_messages)
        if (number == m.number) return &m;
    return nullptr;
}

// The value is unsigned so that a flag in bit 31 fits; codes and scan codes are cast on comparison
// or on the way out.
struct NamedValue {
    const char* name;
    uint32_t value;
};

#define F(name) {#name, name}
// Styles, extended styles and TEX_ bits share one table. Nothing here ties a name to the word it
// belongs in; that is up to whoever uses the bits.
static const NamedValue k_flags[] = {
    F(TES_UPPERCASE), F(TES_LOWERCASE), F(TES_AUTOSCROLL), F(TES_NOHIDESEL),      F(TES_READONLY),
    F(TES_BASELINE),  F(TES_AUTOWRAP),  F(TES_TITLE),      F(HWS_HSCROLL),        F(HWS_VSCROLL),
    F(HWS_DISABLED),  F(HWS_VISIBLE),   F(HWS_BORDER),     F(HWS_CHILD),          F(HWS_EX_NOINPUT),
    F(HWS_EX_TRANSPARENT), F(TEX_UNDO), F(TEX_WORDKEYS), F(TEX_CARETATEND), F(TEX_MOUSE), F(TEX_WORDWRAP),
    F(TEX_INKMARGIN), F(TEX_ALL),
};
static const NamedValue k_notifications[] = {
    F(TEN_CLICKED), F(TEN_DBLCLK), F(TEN_SETFOCUS),   F(TEN_KILLFOCUS),   F(TEN_CHANGE),
    F(TEN_UPDATE),  F(TEN_MAXTEXT), F(TEN_SELCHANGED), F(TEN_CONTCHANGED),
};
#undef F

// *out is written on a match alone, so a caller can go on to read the same word as a number.
bool style_flag_by_name(const std::string& name, uint32_t* out) {
    for (const NamedValue& f : k_flags)
        if (name == f.name) {
            *out = f.value;
            return true;
        }
    return false;
}

// Cuts the text at each bar and ORs the parts together. For "HWS_VISIBLE|0x10" the bar is at 11,
// the first part is looked up by name, start becomes 12 and "0x10" adds 16. An empty part, as in
// an empty text or after a trailing bar, is neither a name nor a number and throws.
uint32_t parse_flags(const std::string& s) {
    uint32_t bits = 0;
    size_t start = 0;
    while (true) {
        size_t bar = s.find('|', start);
        std::string part = s.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        uint32_t v;
        if (!style_flag_by_name(part, &v)) {
            int64_t n;
            // The range covers both the signed and the unsigned reading of 32 bits, so -1 is
            // accepted and the cast below turns it into 0xFFFFFFFF.
            if (!parse_int_range(part, INT32_MIN, UINT32_MAX, &n))
                throw ScriptError("unknown style flag " + quote_bytes(part));
            v = (uint32_t)n;
        }
        bits |= v;
        // The last part has no bar after it; returning only here means that part has already been
        // added.
        if (bar == std::string::npos) return bits;
        start = bar + 1;
    }
}

// Null is an ordinary answer: top_proc then prints the code in hex.
const char* notification_name(int code) {
    for (const NamedValue& n : k_notifications)
        if ((uint32_t)code == n.value) return n.name;
    return nullptr;
}

static const NamedValue k_keys[] = {
    {"A", SCANCODE_A},                {"X", SCANCODE_X},                {"C", SCANCODE_C},
    {"V", SCANCODE_V},                {"Home", SCANCODE_HOME},          {"Up", SCANCODE_UP},
    {"PageUp", SCANCODE_PAGEUP},      {"Left", SCANCODE_LEFT},          {"Right", SCANCODE_RIGHT},
    {"End", SCANCODE_END},            {"Down", SCANCODE_DOWN},          {"PageDown", SCANCODE_PAGEDOWN},
    {"Insert", SCANCODE_INSERT},      {"Delete", SCANCODE_DELETE},    {"Z", SCANCODE_Z},
    {"Y", SCANCODE_Y},                {"Backspace", SCANCODE_BACKSPACE},
};

// Compares names without regard to case, then falls back to a number. So "home" gives
// SCANCODE_HOME, while "30" is scan code 30 itself and not a key labelled with digits.
bool scan_code_by_name(const std::string& name, int* out) {
    for (const NamedValue& k : k_keys)
        if (strcasecmp(name.c_str(), k.name) == 0) {
            *out = (int)k.value;
            return true;
        }
    int64_t n;
    // On failure *out is left as it was.
    if (!parse_int_range(name, INT32_MIN, INT32_MAX, &n)) return false;
    *out = (int)n;
    return true;
}

}  // namespace terun
