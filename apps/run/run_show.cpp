// `show`: what the current control's editor object holds (text, selection,
// view, layout lines), what the host keeps for it (caret, scroll bars), and
// the host's alert count and clipboard.
#include "run_internal.h"
#include "textedit/mredact.h"

namespace terun {

// The editor object of an editor-class control, or null with the reason
// printed as "<what>: <reason>".
static mRedactor* editor_or_say(Session& s, HWND hwnd, const char* what) {
    // Must come before the cast below: a control of another class may keep something quite
    // different in its additional data.
    if (!s.is_editor_class(hwnd)) {
        s.out << what << ": not an editor control\n";
        return nullptr;
    }
    mRedactor* e = reinterpret_cast<mRedactor*>(GetWindowAdditionalData2(hwnd));
    if (!e) s.out << what << ": no editor attached\n";
    return e;
}

static void show_text(Session& s, HWND hwnd) {
    // A control that is no editor has only its caption to show, and a null caption prints as an
    // empty string.
    if (!s.is_editor_class(hwnd)) {
        const char* caption = GetWindowCaption(hwnd);
        s.out << "text: " << quote_bytes(caption ? caption : "") << "\n";
        return;
    }
    mRedactor* e = editor_or_say(s, hwnd, "text");
    if (!e) return;
    const mTextBuffer* b = e->textBuffer;
    if (!b) {
        s.out << "text: no text buffer\n";
        return;
    }
    // Has to pass before the text is printed, because quote_bytes reads exactly char_len bytes
    // from the pointer. A null buffer is accepted only when the length is 0.
    if (b->char_len < 0 || b->char_len > b->max_size || (b->char_len > 0 && !b->buffer)) {
        s.out << "text: broken buffer (char_len " << b->char_len << ", max_size " << b->max_size << ")\n";
        return;
    }
    // Printed by length, so zero bytes inside the text show up and no terminator is needed.
    s.out << "text: " << quote_bytes(b->buffer, (size_t)b->char_len) << "\n";
}

static void show_sel(Session& s, HWND hwnd) {
    mRedactor* e = editor_or_say(s, hwnd, "sel");
    if (!e) return;
    const mTextLayout* l = e->textLayout;
    if (!l) {
        s.out << "sel: no layout\n";
        return;
    }
    s.out << "sel: cursor=" << l->text_cursor << " begin=" << l->text_sel_begin << "\n";
}

static void show_view(Session& s, HWND hwnd) {
    mRedactor* e = editor_or_say(s, hwnd, "view");
    if (!e) return;
    s.out << "view: offX=" << e->offX << " offY=" << e->offY << " visWidth=" << e->visWidth
          << " visHeight=" << e->visHeight << "\n";
}

static void show_caret(Session& s, HWND hwnd) {
    TVKCARETINFO c{};
    // A failed query and a caret that does not exist print the same line.
    if (!GetCaretInfo(hwnd, &c) || !c.exists) {
        s.out << "caret: none\n";
        return;
    }
    s.out << "caret: x=" << c.x << " y=" << c.y << " w=" << c.w << " h=" << c.h << " shown=" << (c.shown ? 1 : 0)
          << "\n";
}

static void show_bar(Session& s, HWND hwnd, int bar, const char* name) {
    TVKSCROLLBARINFO b{};
    if (!GetScrollBarState(hwnd, bar, &b)) {
        s.out << name << ": none\n";
        return;
    }
    s.out << name << ": shown=" << (b.shown ? 1 : 0) << " enabled=" << (b.enabled ? 1 : 0) << " min=" << b.nMin
          << " max=" << b.nMax << " page=" << b.nPage << " pos=" << b.nPos << "\n";
}

// Prints the leaves below `node` in order. The walk trusts only what it can
// check: a child's level is its parent's minus one and a node has at most
// numChildren children, so even a broken tree ends the walk.
static void print_leaves(std::ostream& out, const mCommArborNode* node, long long* y) {
    // Level 0 marks a leaf. The cast relies on the tree node being the first part of
    // mTextLayoutNode.
    if (node->level == 0) {
        const mTextLayoutNode* n = reinterpret_cast<const mTextLayoutNode*>(node);
        // y is shared by the whole walk, so a line begins where the heights before it end: heights
        // of 16 and 18 print y=0 and y=16, and a third line starts at 34.
        out << "line: y=" << *y << " h=" << n->height << " w=" << n->width << " bytes=" << n->str_count
            << " chars=" << n->text_count << "\n";
        *y += n->height;
        return;
    }
    unsigned count = 0;
    // Stops at the end of the list or at numChildren, whichever comes first, so siblings linked in
    // a circle cannot hold the loop.
    for (const mCommArborNode* c = node->children; c && count < node->numChildren; c = c->next, count++) {
        if (c->level + 1 != node->level) {
            out << "lines: broken tree (level " << c->level << " under level " << node->level << ")\n";
            // Leaves this node only. The caller goes on with its next child, so further lines may
            // follow the message.
            return;
        }
        print_leaves(out, c, y);
    }
}

static void show_lines(Session& s, HWND hwnd) {
    mRedactor* e = editor_or_say(s, hwnd, "lines");
    if (!e) return;
    if (!e->textLayout) {
        s.out << "lines: no layout\n";
        return;
    }
    const mCommArborNode* root = e->textLayout->base.rootNode;
    long long y = 0;
    // A layout without a root prints nothing at all.
    if (root) print_leaves(s.out, root, &y);
}

static void show_clipboard(Session& s) {
    int n = GetClipBoardDataLen("text");
    // A length of zero or less gives an empty vector, and then the clipboard is not read.
    std::vector<char> bytes(n > 0 ? (size_t)n : 0);
    int got = n > 0 ? GetClipBoardData("text", bytes.data(), n) : 0;
    if (got < 0) got = 0;
    // The count is held between 0 and the buffer's size, because quote_bytes trusts it and would
    // otherwise read past the vector.
    if (got > n) got = n;
    s.out << "clipboard: " << quote_bytes(bytes.data(), (size_t)got) << "\n";
}

void cmd_show(Session& s, const std::vector<Token>& t) {
    if (t.size() != 2 || t[1].quoted) throw ScriptError("usage: show text|sel|caret|view|bars|lines|pings|clipboard");
    const std::string& what = t[1].text;
    // Pings and the clipboard belong to the host, not to a control, so they are answered before
    // need_current() and work in a script without a create.
    if (what == "pings") {
        s.out << "pings: " << GetPingCount() - s.ping_base << "\n";
        return;
    }
    if (what == "clipboard") return show_clipboard(s);
    // Names are checked ahead of need_current(), so an unknown item is reported as unknown even
    // when there is no control.
    static const char* const k_known[] = {"text", "sel", "caret", "view", "bars", "lines"};
    bool known = false;
    for (const char* k : k_known) known = known || what == k;
    if (!known) throw ScriptError("show: unknown item " + quote_bytes(what));
    HWND hwnd = s.need_current();
    if (what == "text") show_text(s, hwnd);
    else if (what == "sel") show_sel(s, hwnd);
    else if (what == "caret") show_caret(s, hwnd);
    else if (what == "view") show_view(s, hwnd);
    else if (what == "lines") show_lines(s, hwnd);
    else {
        // Reached for `bars`, the one known name without a test above. A name added to k_known
        // without its own branch would land here and print the scroll bars.
        show_bar(s, hwnd, HSB_HORZ, "hbar");
        show_bar(s, hwnd, HSB_VERT, "vbar");
    }
}

}  // namespace terun
