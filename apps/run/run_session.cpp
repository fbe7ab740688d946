// The session that runs one script: the line loop, the command table and the
// commands that drive a control (create, type, key, mouse, focus, resize,
// font, scroll, paint, destroy).
#include <strings.h>

#include <cstring>

#include "run_internal.h"
#include "textedit/mredact.h"
#include "tolvik/tvkbackend.h"

namespace terun {

// Runs a script against live controls. run() cuts the text into lines and tokenizes each, and
// command() looks the first word up in k_commands and calls its handler with the session. The
// handlers share the session's state: create sets `current` and records the class, and the
// handlers that target a control get it from need_current(), so a create has to come before them.
// Errors are thrown as ScriptError or RunFailure up to run(), which stops at the first failing
// line and turns the error into a return code.
Session::Session(std::ostream& o, std::ostream& e, const TeRunOptions& opt) : out(o), err(e), options(opt) {
    host_setup();
    // The count before the script begins; `show pings` subtracts it, so a count of 5 here and 7
    // later prints 2.
    ping_base = GetPingCount();
    // An earlier session in the same process may have left bytes on the clipboard, and the script
    // must not see them.
    SetClipBoardData("text", nullptr, 0, CBOP_NORMAL);
    top = host_create_top(this);
}

Session::~Session() {
    // Capture is given up while the window that holds it still exists.
    if (GetCapture()) ReleaseCapture();
    // Null when the constructor could not create the window, the case run() reports as a failure.
    if (top) {
        SetWindowAdditionalData(top, 0);  // nothing is printed after the script
        DestroyWindow(top);
    }
    // Fonts go after the window, because controls were handed these pointers by create and by the
    // font command.
    for (PLOGFONT f : fonts) DestroyLogFont(f);
    // The host keeps clipboard bytes until they are replaced; leave none.
    SetClipBoardData("text", nullptr, 0, CBOP_NORMAL);
}

// The first test covers a script without a create as well as one that has just run destroy.
// IsWindow catches a window that went away without `current` being cleared.
HWND Session::need_current() const {
    if (!current) throw ScriptError("no current control (use create)");
    if (!IsWindow(current)) throw ScriptError("the current control no longer exists");
    return current;
}

// Fonts are made once for a name, at size 16, and kept in `fonts` until the session ends, so
// callers must not destroy the one they get.
PLOGFONT Session::font_by_name(const std::string& name) {
    // Only a name that fits f->name with its terminator can match. Without the size test, a longer
    // name could be taken for another font that shares its leading bytes.
    for (PLOGFONT f : fonts)
        if (strncmp(f->name, name.c_str(), sizeof f->name) == 0 && name.size() < sizeof f->name) return f;
    PLOGFONT f = CreateLogFontByName(name.c_str(), 16);
    if (!f) throw ScriptError("unknown font " + quote_bytes(name));
    fonts.push_back(f);
    return f;
}

// The class name given to create decides, compared with its letter case. A true result lets
// editor_or_say treat the control's additional data as an editor pointer, so a wrong true would
// lead to a bad cast; a handle that was not recorded gives false.
bool Session::is_editor_class(HWND hwnd) const {
    auto it = class_of.find(hwnd);
    if (it == class_of.end()) return false;
    const std::string& c = it->second;
    if (c == "textedit" || c == "mledit" || c == "medit") return true;
    // A class listed in the options must keep its mRedactor pointer where editor_or_say reads it.
    for (const std::string& extra : options.extra_editor_classes)
        if (c == extra) return true;
    return false;
}

// --- create ---------------------------------------------------------------------------

static void need_args(const std::vector<Token>& t, size_t min, size_t max, const char* usage) {
    // Counts include the command word, so `resize 300 200` is three tokens and is checked with min
    // and max 3.
    if (t.size() < min || t.size() > max) throw ScriptError(std::string("usage: ") + usage);
}

// A plain word argument (not a string).
static const std::string& word(const Token& t, const char* what) {
    if (t.quoted) throw ScriptError(std::string(what) + ": unexpected string");
    return t.text;
}

// 65536, small enough that the casts from int64_t to int in the handlers lose nothing.
static constexpr int64_t k_max_coord = 1 << 16;

// Options are parsed into locals first, and the session changes only once they have all been
// accepted. A repeated key overrides the earlier one: `w=50 w=80` gives a width of 80.
void cmd_create(Session& s, const std::vector<Token>& t) {
    if (t.size() < 2) throw ScriptError("usage: create CLASS [x=N] [y=N] [w=N] [h=N] [style=FLAGS] ...");
    // The class may be a bare word or a string, but a string with text stuck to its front, as in
    // `x"medit"`, is refused.
    if (t[1].quoted && !t[1].prefix.empty()) throw ScriptError("create: bad class name");
    std::string cls = t[1].text;
    int x = 0, y = 0, w = 200, h = 100, id = 100;
    uint32_t style = 0, exstyle = 0, ext = 0;
    std::string font = "test", caption;
    bool has_caption = false;
    // An option arrives in one of two shapes: `w=300` is a plain word that still has to be split,
    // while `caption="a b"` is a string token whose prefix is `caption=`.
    for (size_t i = 2; i < t.size(); i++) {
        std::string key, value;
        if (t[i].quoted) {
            key = t[i].prefix;
            value = t[i].text;
            if (key.empty() || key.back() != '=') throw ScriptError("create: expected KEY=VALUE");
            key.pop_back();
            // Numbers and flags must be plain words, so `w="300"` is an error.
            if (key != "caption" && key != "font") throw ScriptError("create: " + key + " takes no string");
        } else {
            // Split at the first `=`, so later ones belong to the value: `caption=a=b` gives the
            // caption `a=b`.
            size_t eq = t[i].text.find('=');
            if (eq == std::string::npos) throw ScriptError("create: expected KEY=VALUE, got " + quote_bytes(t[i].text));
            key = t[i].text.substr(0, eq);
            value = t[i].text.substr(eq + 1);
        }
        if (key == "x") x = (int)need_int(value, -k_max_coord, k_max_coord, "x");
        else if (key == "y") y = (int)need_int(value, -k_max_coord, k_max_coord, "y");
        else if (key == "w") w = (int)need_int(value, 0, k_max_coord, "w");
        else if (key == "h") h = (int)need_int(value, 0, k_max_coord, "h");
        else if (key == "id") id = (int)need_int(value, 0, 0xFFFF, "id");
        else if (key == "style") style = parse_flags(value);
        else if (key == "exstyle") exstyle = parse_flags(value);
        else if (key == "ext") ext = parse_flags(value);
        else if (key == "font") font = value;
        else if (key == "caption") {
            caption = value;
            // Keeps `caption=""`, which passes an empty string, apart from no caption at all,
            // which passes null.
            has_caption = true;
        } else {
            throw ScriptError("create: unknown option " + quote_bytes(key));
        }
    }
    // Looked up before the control is created, so an unknown font leaves no window behind.
    PLOGFONT f = s.font_by_name(font);
    HWND hwnd = host_create_control(s, cls, has_caption ? caption.c_str() : nullptr, style, exstyle, id, x, y, w,
                                    h, f);
    if (!hwnd) throw ScriptError("cannot create a control of class " + quote_bytes(cls));
    if (ext) SendMessage(hwnd, TEM_SETEXTENSIONS, ext, ext);
    // The former current control is not destroyed here, it only stops being the target. Assigning
    // through the handle also replaces a stale class if the host reuses a handle value.
    s.class_of[hwnd] = cls;
    s.current = hwnd;
}

// --- input -------------------------------------------------------------------------------

// Byte length of the UTF-8 character at p (1 for a byte that starts none or
// whose sequence is cut short: it is sent on its own).
static size_t utf8_length(const std::string& s, size_t i) {
    // char may be signed, and then bytes from 0x80 up would compare as negative.
    unsigned char c = (unsigned char)s[i];
    // Lengths by lead byte: 0xC3 gives 2 and 0xE2 gives 3. Continuation bytes, 0xC0, 0xC1 and 0xF5
    // upward cannot start a character and count as 1.
    size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 1;
    if (i + n > s.size()) return 1;
    // Continuation bytes have the form 10xxxxxx. For E2 41 the second byte fails the test, so E2
    // goes alone and 41 is sent next as its own character.
    for (size_t k = 1; k < n; k++)
        if (((unsigned char)s[i + k] & 0xC0) != 0x80) return 1;
    return n;
}

void cmd_type(Session& s, const std::vector<Token>& t) {
    need_args(t, 2, 2, "type \"TEXT\"");
    if (!t[1].quoted || !t[1].prefix.empty()) throw ScriptError("type: the text is a string");
    HWND hwnd = s.need_current();
    const std::string& text = t[1].text;
    for (size_t i = 0; i < text.size();) {
        size_t n = utf8_length(text, i);
        uint32_t code = 0;
        // The first byte goes into the lowest eight bits: C3 A9 becomes 0xA9C3, not the code point
        // 0xE9.
        for (size_t k = 0; k < n; k++) code |= (uint32_t)(unsigned char)text[i + k] << (8 * k);
        SendMessage(hwnd, HM_CHAR, (WPARAM)code, 0);
        // n is at least 1, so the loop ends; an empty string sends no message.
        i += n;
    }
}

void cmd_key(Session& s, const std::vector<Token>& t) {
    need_args(t, 2, 4, "key NAME [shift] [ctrl]");
    int code;
    if (!scan_code_by_name(word(t[1], "key"), &code)) throw ScriptError("unknown key " + quote_bytes(t[1].text));
    DWORD flags = 0;
    // Modifiers come in either order and in any letter case, and naming one twice changes nothing
    // because the bits are combined with OR.
    for (size_t i = 2; i < t.size(); i++) {
        const std::string& m = word(t[i], "key");
        if (strcasecmp(m.c_str(), "shift") == 0) flags |= KS_LEFTSHIFT;
        else if (strcasecmp(m.c_str(), "ctrl") == 0) flags |= KS_LEFTCTRL;
        else throw ScriptError("key: unknown modifier " + quote_bytes(m));
    }
    // Arguments are checked before the control is looked up, so a misspelt key is reported as such
    // even when no control exists.
    HWND hwnd = s.need_current();
    LRESULT r = SendMessage(hwnd, HM_KEYDOWN, (WPARAM)code, (LPARAM)flags);
    s.out << "= " << (long long)r << "\n";
}

static LPARAM mouse_lparam(int x, int y) {
    // cmd_mouse has already limited the script's numbers to 16 bits, but ClientToScreen may since
    // have moved the point out of that range.
    if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX)
        throw ScriptError("mouse: the point does not fit a mouse message");
    // y fills the high half and x the low half. The uint16_t casts keep the sign bits of a
    // negative x out of y: x=-1, y=2 gives 0x0002FFFF.
    return (LPARAM)(((uint32_t)(uint16_t)y << 16) | (uint16_t)x);
}

void cmd_mouse(Session& s, const std::vector<Token>& t) {
    need_args(t, 4, 5, "mouse down|up|move|dblclk X Y [shift]");
    const std::string& what = word(t[1], "mouse");
    int x = (int)need_int(word(t[2], "mouse"), INT16_MIN, INT16_MAX, "mouse x");
    int y = (int)need_int(word(t[3], "mouse"), INT16_MIN, INT16_MAX, "mouse y");
    int message;
    WPARAM flags = 0;
    if (what == "down") {
        message = HM_LBUTTONDOWN;
        flags = KS_LEFTBUTTON;
    } else if (what == "up") {
        message = HM_LBUTTONUP;
    } else if (what == "move") {
        message = HM_MOUSEMOVE;
        // A move says the button is held only after a `mouse down` and until an `up` or a destroy
        // clears button_down.
        if (s.button_down) flags = KS_LEFTBUTTON;
    } else if (what == "dblclk") {
        message = HM_LBUTTONDBCLK;
        flags = KS_LEFTBUTTON;
    } else {
        throw ScriptError("mouse: expected down, up, move or dblclk");
    }
    if (t.size() == 5) {
        if (word(t[4], "mouse") != "shift") throw ScriptError("mouse: expected shift after the point");
        flags |= KS_SHIFT;
    }
    HWND hwnd = s.need_current();
    // A host sends the moves of a captured mouse in screen coordinates.
    if (message == HM_MOUSEMOVE && GetCapture() == hwnd) ClientToScreen(hwnd, &x, &y);
    LPARAM l = mouse_lparam(x, y);
    // Changed only after the point has been packed, so a refused point leaves the button state as
    // it was.
    if (message == HM_LBUTTONDOWN) s.button_down = true;
    if (message == HM_LBUTTONUP) s.button_down = false;
    SendMessage(hwnd, message, flags, l);
}

// An input method's composition: `compose "TEXT" CURSOR`, `commit ["TEXT"]`
// and `cancel` send HM_IMECOMPOSITION; each prints `= RESULT`.
static void cmd_compose(Session& s, const std::vector<Token>& t) {
    // Three table entries share this handler; the command word picks the argument count and the
    // action.
    const std::string& what = t[0].text;
    if (what == "compose") need_args(t, 3, 3, "compose \"TEXT\" CURSOR");
    else if (what == "commit") need_args(t, 1, 2, "commit [\"TEXT\"]");
    else need_args(t, 1, 1, "cancel");
    if (t.size() > 1 && (!t[1].quoted || !t[1].prefix.empty())) throw ScriptError(what + ": the text is a string");
    // The record and the token text it points to last only as long as this command, so the
    // pointers are good for the SendMessage call and no longer.
    TVKCOMPOSITION rec{};
    if (t.size() > 1) {
        rec.text = t[1].text.c_str();
        // A length in bytes, not characters: a two-byte UTF-8 letter counts as 2.
        rec.length = (int)t[1].text.size();
    }
    // Not compared with the text: `compose "ab" 9` reaches the control with cursor 9.
    if (t.size() > 2) rec.cursor = (int)need_int(word(t[2], "compose"), INT32_MIN, INT32_MAX, "compose cursor");
    WPARAM action = what == "compose" ? TVKCOMP_UPDATE : what == "commit" ? TVKCOMP_COMMIT : TVKCOMP_CANCEL;
    // A bare `commit` sends 0, while `commit ""` sends a record of length 0, so the control can
    // tell them apart.
    LPARAM l = t.size() > 1 ? (LPARAM)&rec : 0;
    LRESULT r = SendMessage(s.need_current(), HM_IMECOMPOSITION, action, l);
    s.out << "= " << (long long)r << "\n";
}

// --- window commands ------------------------------------------------------------------------

static void cmd_focus(Session& s, const std::vector<Token>& t) {
    need_args(t, 1, 1, t[0].text == "focus" ? "focus" : "unfocus");
    HWND hwnd = s.need_current();
    // Only the message is sent, with the top-level window named as the other side of the change.
    SendMessage(hwnd, t[0].text == "focus" ? HM_SETFOCUS : HM_KILLFOCUS, (WPARAM)s.top, 0);
}

static void cmd_resize(Session& s, const std::vector<Token>& t) {
    need_args(t, 3, 3, "resize W H");
    int w = (int)need_int(word(t[1], "resize"), 0, k_max_coord, "resize width");
    int h = (int)need_int(word(t[2], "resize"), 0, k_max_coord, "resize height");
    HWND hwnd = s.need_current();
    RECT rc{};
    // MoveWindow takes a position along with the size, so the present left and top are read and
    // passed back.
    GetWindowRect(hwnd, &rc);
    MoveWindow(hwnd, rc.left, rc.top, w, h);
}

// The host's timers on a manual clock: moved on by MS milliseconds, every
// timer due on the way delivered in order.
static void cmd_clock(Session& s, const std::vector<Token>& t) {
    need_args(t, 2, 2, "clock MS");
    // At most one hour a command; 0 is accepted too.
    long ms = (long)need_int(word(t[1], "clock"), 0, 3600000, "clock milliseconds");
    int fired = tvkAdvanceClock(ms);
    s.out << "timers: " << fired << "\n";
}

static void cmd_font(Session& s, const std::vector<Token>& t) {
    need_args(t, 2, 2, "font NAME");
    if (t[1].quoted && !t[1].prefix.empty()) throw ScriptError("font: bad font name");
    PLOGFONT f = s.font_by_name(t[1].text);
    SetWindowFont(s.need_current(), f);
}

static void cmd_scroll(Session& s, const std::vector<Token>& t) {
    need_args(t, 3, 4, "scroll h|v CODE [POS]");
    const std::string& bar = word(t[1], "scroll");
    if (bar != "h" && bar != "v") throw ScriptError("scroll: expected h or v");
    int code = (int)need_int(word(t[2], "scroll"), INT32_MIN, INT32_MAX, "scroll code");
    // Code and position go to the control as given, and a missing position is sent as 0.
    int pos = t.size() > 3 ? (int)need_int(word(t[3], "scroll"), INT32_MIN, INT32_MAX, "scroll position") : 0;
    SendMessage(s.need_current(), bar == "h" ? HM_HSCROLL : HM_VSCROLL, (WPARAM)code, (LPARAM)pos);
}

static void cmd_paint(Session& s, const std::vector<Token>& t) {
    need_args(t, 1, 1, "paint");
    // Starts from the top-level window, so it works without a current control.
    host_paint(s.top);
}

static void cmd_destroy(Session& s, const std::vector<Token>& t) {
    need_args(t, 1, 1, "destroy");
    HWND hwnd = s.need_current();
    // Done before the window goes, so that capture does not stay with a dead handle.
    if (GetCapture() == hwnd) ReleaseCapture();
    DestroyWindow(hwnd);
    // A later window could get the same handle value and would otherwise inherit this class.
    s.class_of.erase(hwnd);
    // An earlier control does not become current again; commands that need one fail until the next
    // create.
    s.current = 0;
    // A drag ends with its control, so moves sent to the next one do not carry the button.
    s.button_down = false;
}

// --- the line loop ---------------------------------------------------------------------------

typedef void (*Command)(Session&, const std::vector<Token>&);
// Several words may share one handler, which then tells them apart by t[0].text.
struct CommandEntry {
    const char* name;
    Command run;
};
static const CommandEntry k_commands[] = {
    {"create", cmd_create}, {"send", cmd_send},       {"type", cmd_type},     {"key", cmd_key},
    {"mouse", cmd_mouse},   {"focus", cmd_focus},     {"unfocus", cmd_focus}, {"resize", cmd_resize},
    {"font", cmd_font},     {"scroll", cmd_scroll},   {"paint", cmd_paint},   {"png", cmd_png},
    {"destroy", cmd_destroy}, {"show", cmd_show},     {"clock", cmd_clock},
    {"compose", cmd_compose}, {"commit", cmd_compose}, {"cancel", cmd_compose},
};

// Needs at least one token; run() sees to that by skipping blank lines. Names are matched exactly,
// letter case included.
void Session::command(const std::vector<Token>& t) {
    if (t[0].quoted) throw ScriptError("a line starts with a command, not a string");
    for (const CommandEntry& c : k_commands)
        if (t[0].text == c.name) return c.run(*this, t);
    throw ScriptError("unknown command " + quote_bytes(t[0].text));
}

int Session::run(const std::string& script) {
    if (!top) {
        err << "error: cannot create the top-level window\n";
        return TE_RUN_FAILED;
    }
    size_t pos = 0;
    long line_no = 0;
    while (pos < script.size()) {
        size_t end = script.find('\n', pos);
        // The last line may lack a newline; pos then ends up past the size and the loop stops.
        if (end == std::string::npos) end = script.size();
        std::string line = script.substr(pos, end - pos);
        pos = end + 1;
        // Counted before blank lines and comments are skipped, so that error messages give the
        // script's real line numbers.
        line_no++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        // `#` starts a comment only as the first character after blanks; further on it is part of
        // an argument.
        if (first == std::string::npos || line[first] == '#') continue;
        try {
            std::vector<Token> tokens = tokenize(line);
            command(tokens);
        } catch (const ScriptError& e) {
            // Results printed so far come out ahead of the error when both streams lead to the
            // same place.
            out.flush();
            err << "error: line " << line_no << ": " << e.what() << "\n";
            return TE_RUN_BAD_SCRIPT;
        } catch (const RunFailure& e) {
            out.flush();
            err << "error: line " << line_no << ": " << e.what() << "\n";
            return TE_RUN_FAILED;
        }
    }
    out.flush();
    return TE_RUN_OK;
}

}  // namespace terun
