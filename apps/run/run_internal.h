// What the parts of textedit-run share: the script syntax (tokens, numbers,
// strings), the name tables, the session that runs a script and the
// commands' entry points.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "run.h"
#include "tolvik/tolvik.h"

namespace terun {

// A script error: reported as "error: line N: <what>" with status 2.
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Something outside the script failed (a screenshot could not be written):
// reported the same way with status 1.
struct RunFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// --- syntax --------------------------------------------------------------------------

// One argument of a script line. `a b="x y" "z"` gives three tokens:
// {raw "a"}, {prefix "b=", quoted, text "x y"}, {quoted, text "z"}.
struct Token {
    std::string text;    // the raw word, or the decoded string when quoted
    std::string prefix;  // for a quoted token: what stood before the opening quote
    bool quoted = false;
};

// Splits a line (without its line end) into tokens; throws on a bad string.
std::vector<Token> tokenize(const std::string& line);

// Integers: decimal, 0x hex, an optional leading '-'. Returns false on an
// empty, malformed or out-of-range text.
bool parse_int_range(const std::string& s, int64_t min, int64_t max, int64_t* out);
// Any value a 64-bit word can hold (-2^63 .. 2^64-1), as its bit pattern.
bool parse_word(const std::string& s, uint64_t* out);
// parse_int_range or a ScriptError naming `what`.
int64_t need_int(const std::string& s, int64_t min, int64_t max, const char* what);

// The printed form of bytes: \n \t \r \\ \" and \xHH for the other bytes
// below 0x20; everything else as it is. Returns it with the quotes.
std::string quote_bytes(const char* p, size_t n);
inline std::string quote_bytes(const std::string& s) { return quote_bytes(s.data(), s.size()); }

// --- names ---------------------------------------------------------------------------

// What a message does with one of its arguments, so that the runner hands it
// only a pointer of the right kind and size.
enum ArgUse {
    USE_ANY,        // a plain value: anything goes
    USE_INT_PTR,    // int*
    USE_RECT_PTR,   // RECT*
    USE_TEXTPOS,    // TEXTPOSINFO*
    USE_CHANGE,     // TECHANGEINFO*
    USE_OUT_BUF,    // char* written with at most wParam bytes and a zero byte
    USE_IN_STR,     // const char*, read up to its zero byte
    USE_IN_SIZED,   // const char*, wParam bytes of it (negative: up to its zero byte)
    USE_NULL_ONLY,  // a host record the runner cannot build: null only
};

struct MessageInfo {
    const char* name;
    int number;
    ArgUse wparam, lparam;
    bool host_only;  // sent by the host alone (HM_CREATE): refused
};

// By name (case-sensitive, "TEM_..." / "HM_...") or null.
const MessageInfo* message_by_name(const std::string& name);
// By number, or null for a number the runner knows nothing about.
const MessageInfo* message_by_number(int number);

// A window-style flag (TES_*, HWS_*, HWS_EX_*) by name; false if unknown.
bool style_flag_by_name(const std::string& name, uint32_t* out);
// "NAME|0x10|..." -> the bits; throws on an unknown name or a bad number.
uint32_t parse_flags(const std::string& s);

// The name of a notification code, or null.
const char* notification_name(int code);

// A key name (A, X, C, V, Home, Up, ...; any case) or number -> scan code.
bool scan_code_by_name(const std::string& name, int* out);

// --- session ---------------------------------------------------------------------------

struct Session {
    Session(std::ostream& out, std::ostream& err, const TeRunOptions& options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Runs the whole script; returns the exit status.
    int run(const std::string& script);

    std::ostream& out;
    std::ostream& err;
    TeRunOptions options;
    HWND top = 0;      // the headless top-level window
    HWND current = 0;  // the current control, 0 for none
    std::map<HWND, std::string> class_of;  // class names of the controls made by `create`
    std::vector<PLOGFONT> fonts;           // fonts made for the script; freed after the windows
    long ping_base = 0;                    // the host's alert count at the start
    bool button_down = false;              // between `mouse down` and `mouse up`

    // The current control, or a ScriptError.
    HWND need_current() const;
    // The font of this name (made once per script), or a ScriptError.
    PLOGFONT font_by_name(const std::string& name);
    // Whether the control's second data word holds an editor object.
    bool is_editor_class(HWND hwnd) const;

    void command(const std::vector<Token>& t);
};

// Commands, one per script word (t[0] is the command itself).
void cmd_create(Session& s, const std::vector<Token>& t);
void cmd_send(Session& s, const std::vector<Token>& t);
void cmd_type(Session& s, const std::vector<Token>& t);
void cmd_key(Session& s, const std::vector<Token>& t);
void cmd_mouse(Session& s, const std::vector<Token>& t);
void cmd_show(Session& s, const std::vector<Token>& t);
void cmd_png(Session& s, const std::vector<Token>& t);

// The host side: window classes of the runner, the top-level window, paints
// and screenshots.
void host_setup();
HWND host_create_top(Session* s);
// A child control of the top-level window with the font `font`; 0 on failure.
HWND host_create_control(Session& s, const std::string& cls, const char* caption, uint32_t style,
                         uint32_t exstyle, int id, int x, int y, int w, int h, PLOGFONT font);
void host_paint(HWND top);
// Writes the top-level window's surface as a PNG; false when writing failed.
bool host_write_png(HWND top, const std::string& path);

}  // namespace terun
