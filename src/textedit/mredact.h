// Records and class tables of the text classes and of the editor: the text
// buffer, the text iterator, the renderer, the layout node, the layout and the
// editor control itself, with the editor's internal constants (flags,
// properties and scroll modes). What an application uses -- messages,
// notifications, styles, the records of the messages, registration -- is in
// tolvik/textedit.h.
#pragma once

#include "marbor.h"
#include "mcontrol.h"
#include "mredactbase.h"
#include "tolvik/textedit.h"

// ============================================================================
// Text buffer: the whole text of one control as one contiguous byte block.
// ============================================================================

struct mTextBufferObserverNode {
    ITextBufferObserver* observer;  // not owned
    mTextBufferObserverNode* next;
};

struct mTextBuffer {
    mObject base;  // _class: mTextBufferClass
    ITextBuffer ITextBuffer_;
    char* buffer;   // max_size bytes of storage, or null before the first allocation
    int max_size;   // invariant: 0 <= char_len <= max_size; a multiple of 80 once allocated
    int char_len;   // content length in bytes (not characters): buffer[0 .. char_len-1]
    mTextBufferObserverNode* observers;  // newest first; owned nodes
    // TRUE while a shrink could not be carried out (the allocator refused it):
    // the block is then larger than the storage rule allows, but still valid;
    // the next replace tries again. Otherwise at most 239 bytes are spare.
    BOOL shrink_deferred;
};

struct mTextBufferClass {
    mObjectClass base;
    ITextBufferVTable ITextBuffer;
};

// ============================================================================
// Text iterator: a byte cursor over one buffer.
// ============================================================================

struct mTextIterator {
    mObject base;  // _class: mTextIteratorClass
    ITextIterator ITextIterator_;
    mTextBuffer* buffer;  // not owned, no reference held
    int index;            // byte position, 0 .. char_len of the buffer
};

struct mTextIteratorClass {
    mObjectClass base;
    ITextIteratorVTable ITextIterator;
};

// ============================================================================
// Text render: the single stateless renderer, g_textRender.
// ============================================================================

struct mTextRender {
    mObject base;  // _class: mTextRenderClass
    ITextRender ITextRender_;
};

struct mTextRenderClass {
    mObjectClass base;
    ITextRenderVTable ITextRender;
};

extern mTextRender g_textRender;

// ============================================================================
// Layout node: one visual line (leaf) or the sums of the lines below (inner).
// ============================================================================

// A leaf's record, and the first part of an inner node's (mTextLayoutInnerNode).
struct mTextLayoutNode {
    mCommArborNode base;  // _class: mTextLayoutNodeClass; inner nodes mTextLayoutInnerNodeClass
    int str_count;   // bytes (line return included); inner: sum
    int text_count;  // characters (line return counts one); inner: sum
    int width;       // measured width in pixels; inner: the maximum below
    int height;      // measured height + line spacing; inner: 0 (the sum is mTextLayoutInnerNode::height)
    int para_count;  // leaf: 1 when its last byte is a line return, else 0; inner: sum
    // Inner: the leaves below that may be a zero byte's line (one byte, no
    // width, no line return; see textlayout_zero_candidate); leaf: always 0.
    int zero_count;
};

struct mTextLayoutNodeClass {
    mCommArborNodeClass base;
};

// An inner node: the sums of the lines below, the heights' in 64 bits. A text
// under 2 GiB can be far taller than 2^31 pixels (millions of tall lines),
// while a leaf's own height, one measured line, fits an int; leaves stay
// mTextLayoutNode records. Read any node's height with textlayout_node_height.
struct mTextLayoutInnerNode {
    mTextLayoutNode node;  // _class: mTextLayoutInnerNodeClass
    int64_t height;        // the sum of the heights of the leaves below
};

struct mTextLayoutInnerNodeClass {
    mTextLayoutNodeClass base;
};

enum {
    TLNST_STR_INDEX = 0,
    TLNST_TEXT_INDEX = 1,
    TLNST_TEXT_POS = 2,
};

struct mTextLayoutNodeSearchInfo {
    int type;  // TLNST_*
    union {
        uint32_t str_index;
        uint32_t text_index;
        struct {
            int x_find;
            int y_find;
        } pos;
    } key;
    uint32_t text_count;  // characters before the line found
    uint32_t str_count;   // bytes before the line found
    int x_count;          // always 0: lines start at x = 0
    int64_t y_count;      // y of the found line's top
};

struct mTextLayoutNodeDiff {
    int strdiff;
    int textdiff;
    int hdiff;
    int old_width;
    int new_width;
    int paradiff;
};

// ============================================================================
// Layout: the tree of visual lines, observer of the buffer.
// ============================================================================

struct te_text_scope;  // the measuring resources of one layout operation (layout_scope.h)

// The cursor and the selection begin are each kept five ways: byte index,
// character index, and the pixel position (x in its line, y of its line's
// top, that line's height). Invariant between operations, for each of the two
// (textlayout_check_cursor):
//  - the byte index lies within the lines (0 .. total bytes), and the
//    character index is the one getCharPos answers for that byte;
//  - the pixel position is the one getCharPos answers for that byte, except
//    where one byte stands at two places, and a position placed by a point
//    (a click, Home and End, Up and Down) keeps the place the point chose:
//      - where a wrapped line ends without a line return, its end is also
//        the start of the next line; getCharPos answers the start of the
//        next line (the right bias), a position placed at the end of the line
//        keeps that end: x its width, y its top, its height (the left bias,
//        TE_BIAS_LEFT);
//      - after a final line return the position is on the empty last line;
//        getCharPos answers the height of the line before it, a point placed
//        there the empty line's own;
//  - on an empty text the position is (0, 0); its height is whatever was
//    stored last, since no line is measured there.
// Both ends at one byte (no selection) may stand at the two places of a tie.
struct mTextLayout {
    mCommArbor base;  // _class: mTextLayoutClass
    ITextLayout ITextLayout_;
    ITextBuffer* text_buffer;  // observed; not owned
    int cursor;                // byte index of the cursor
    int cursor_x, cursor_y;    // content position: x in its line, y of the line's top
    int cursor_height;         // height of the cursor's line
    int text_cursor;           // character index of the cursor: getCharPos(cursor)
    int sel_begin;             // byte index of the selection's other end (== cursor: none)
    int sel_begin_x, sel_begin_y, sel_begin_height, text_sel_begin;  // as for the cursor
    ITextLayoutContext* context;  // the editor; not owned
    PCLIPRGN dirty_area;          // content rectangles to repaint; created on first use, owned
    // Content y, as wide as the tree's heights.
    int64_t old_height;  // after a relayout: old bottom of the re-laid region, -1: no height change
    int64_t new_height;  // after a relayout: new bottom of the re-laid region
    // A relayout of the whole text (reset: a new font or wrapping width) could
    // not finish for want of memory or a device context: the lines are those
    // of the last layout that did, and the next change lays out the whole text.
    BOOL relayout_pending;
    // Set by the editor before a layout of the whole text that would be done
    // again at a narrower width should its lines overflow the view: above 0,
    // the next relayout (which clears it) first measures the text's first
    // lines when it lays out the whole text, and when they are higher than
    // this it stops before changing anything, answering false with
    // overflow_stopped set (a reset then leaves nothing pending).
    int64_t overflow_limit;
    BOOL overflow_stopped;
    // While a change is laid out: its text iterator and device context, which
    // every measuring during the change borrows (layout_scope.h); null else.
    te_text_scope* held_scope;
    // The position indexes of the long unwrapped lines, by leaf; null until
    // the first one. Owned.
    struct te_index_table* line_index;
    // The storage of the line tree's nodes, in blocks; made with the first
    // node, released after the last. Owned.
    struct marbor_pool* node_pool;
    // The editor's TEX_* bits, of which the layout reads those that change
    // where lines break (TEX_WORDWRAP, TEX_CLUSTERS); the editor lays the
    // text out again when one of those changes.
    DWORD extensions;
    // The line-break iterator of word wrapping (te_words.h); null until the
    // first wrapped line is broken at a word. Owned.
    struct te_words* line_breaks;
    // Cluster boundaries (TEX_CLUSTERS): made at the first question, owned.
    struct te_words* clusters;
};

struct mTextLayoutClass {
    mCommArborClass base;
    ITextLayoutVTable ITextLayout;
};

// ============================================================================
// Editor control.
// ============================================================================

// Editor flags.
#define VOR_TEF_NOCARET 0x1u
#define VOR_TEF_FOCUS 0x2u
#define VOR_TEF_CONTCHANGED 0x4u
#define VOR_TEF_CURSORPAGEMOVE 0x8u
#define VOR_TEF_OVERWRITE 0x10000u
#define VOR_TEF_PAINTED 0x20000u

enum vorTEScrollMode {
    VOR_TEF_SCROLLBAR_NEVER = 0,
    VOR_TEF_SCROLLBAR_AUTO = 1,
    VOR_TEF_SCROLLBAR_ALWAYS = 2,
};

enum mRedactorProp {
    VORP_TE_READONLY = 1,
    VORP_TE_SCROLL_MODE = 2,
    VORP_TE_SCROLL_HSTEP = 3,
    VORP_TE_SCROLL_VSTEP = 4,
    VORP_TE_TEXTLIMIT = 5,
    VORP_TE_LINECOUNT = 6,
    VORP_TE_PARAGRAPHCOUNT = 7,
    VORP_TE_MARGINRECT = 8,
    VORP_TE_MAX = 9,
};

struct mRedactor {
    mControl base;  // _class: mRedactorClass
    ITextLayoutContext ITextLayoutContext_;
    mTextBuffer* textBuffer;  // owned
    mTextLayout* textLayout;  // owned
    int visWidth;   // content-area width: client - margins, at least max_width + 1
    int visHeight;  // content-area height: client - margins, at least font_height + 1
    int offX;       // content x shown at the content area's left edge, >= 0
    int offY;       // content y shown at its top, >= 0
    int hardLimit;  // text limit in characters, title not counted; -1: none
    DWORD flags;    // VOR_TEF_*
    int caretWidth;
    int caretHeight;
    uint16_t scrollBarMode;  // vorTEScrollMode
    DWORD scrollHStep;       // 18 at construction
    DWORD scrollVStep;       // 18 at construction
    RECT margins;
    int oldOffX;  // kept for the record layout; nothing reads or writes it
    int oldOffY;
    int title_idx;       // title length in bytes, -1: no title
    int title_text_idx;  // title length in characters, -1: no title
    int title_x;         // content x where the title ends, -1: no title
    int title_y;         // content y of the line where it ends, -1: no title
    int title_last_height;
    int title_paracount;             // paragraph in which the editable text begins
    int title_last_para_text_index;  // character column there
    int title_linecount;             // visual line in which the editable text begins
    int title_last_line_text_index;  // character column there
    // Extensions (editor_undo.cpp).
    DWORD extensions;            // TEX_* bits turned on
    struct te_history* history;  // owned; null while TEX_UNDO is off
    size_t undoLimit;            // bytes of history kept
    // The last change of the text, read by TEM_GETLASTCHANGE: its serial
    // (0: none yet), its start after the title and its byte counts, and the
    // characters it took away less those it added (the rest is computed
    // when asked, from the text as the change left it).
    struct {
        unsigned serial;
        int start, removed, inserted;
        int char_delta;
    } lastChange;
    int changeDepth;      // changes of the text in progress
    BOOL changeNested;    // a change happened inside another one
    // Word boundaries (editor_words.cpp): made at the first word query,
    // owned; freed when no extension that asks for words is on.
    struct te_words* words;
    // The column that Up, Down, Page Up and Page Down keep (TEX_WORDKEYS):
    // content x, valid while the cursor, the selection's other end (bytes)
    // and the text (the last change's serial) are as the last vertical move
    // left them.
    struct {
        BOOL set;
        int x;
        int cursor, sel;
        unsigned serial;
    } column;
    // The click gesture (TEX_MOUSE, editor_mouse.cpp): the unit a drag
    // extends by (0 characters, 1 words, 2 paragraphs) and the unit first
    // selected (character indexes); after a double click, its point, where a
    // press makes it a triple click.
    struct {
        int unit;
        int anchor_begin, anchor_end;
        BOOL after_double;
        int x, y;
        // While the button is held outside the view: the scroll timer runs
        // and repeats the last move, at that client point.
        BOOL timer;
        int px, py;
    } gesture;
    // The input method's composition (editor_compose.cpp): owned, null while
    // none is shown. It is drawn at the caret and is not part of the text.
    struct te_compose* compose;
};

struct mRedactorClass {
    mControlClass base;
    ITextLayoutContextVTable ITextLayoutContext;
    int (*onChar)(mRedactor* self, int character, DWORD keyFlags);
    BOOL (*onFontChanged)(mRedactor* self);
    int (*getInvalidBkgnd)(mRedactor* self, RECT* rc);
    int (*onLButtonDBClk)(mRedactor* self, int x, int y, DWORD keyFlags);
    void (*onCSizeChanged)(mRedactor* self, int width, int height);
    void (*onSetFocus)(mRedactor* self, HWND other, LPARAM lParam);
    void (*onKillFocus)(mRedactor* self, HWND other, LPARAM lParam);
    void (*onHScroll)(mRedactor* self, int code, int position);
    void (*onVScroll)(mRedactor* self, int code, int position);
    int (*getParaText)(mRedactor* self, int index, int start, int len, char* buffer);
    int (*getLineText)(mRedactor* self, int index, int start, int len, char* buffer);
    int (*getParaLength)(mRedactor* self, int index, int* startPos);
    int (*getParaLengthInMChar)(mRedactor* self, int index, int* startPos);
    int (*getLineLength)(mRedactor* self, int line, int* startPos, BOOL bMChar);
    int (*getParaNum)(mRedactor* self);
    int (*setText)(mRedactor* self, const char* text);
    int (*insertText)(mRedactor* self, const char* text, int len);
    int (*getText)(mRedactor* self, char* buffer, int len);
    int (*getTextLen)(mRedactor* self);
    BOOL (*enableCaret)(mRedactor* self, BOOL enable);
    int (*setCaretPosByPara)(mRedactor* self, unsigned index, unsigned character, BOOL isSel);
    int (*getCaretPosByPara)(mRedactor* self, int* index, int* character, int* height, BOOL isSel);
    int (*setCaretPosByLine)(mRedactor* self, unsigned index, unsigned character, BOOL isSel);
    int (*getCaretPosByLine)(mRedactor* self, int* index, int* character, int* height, BOOL isSel);
    int (*getLineCount)(mRedactor* self);
    void (*selectAll)(mRedactor* self);
    int (*setSel)(mRedactor* self, unsigned startPara, unsigned startChar, unsigned endPara, unsigned endChar);
    int (*getSel)(mRedactor* self, char* buffer, int len);
    BOOL (*needLineDecorative)(mRedactor* self);
    void (*lineDecorative)(mRedactor* self, int x, int y, int w, int h, int lineNo, HDC hdc);
    void (*setTitle)(mRedactor* self, const char* buff, int len);
    int (*getTitle)(mRedactor* self, char* buff, int max);
};

TE_CLASS(mTextBuffer, mTextBufferClass, gmTextBufferClass)
TE_CLASS(mTextIterator, mTextIteratorClass, gmTextIteratorClass)
TE_CLASS(mTextRender, mTextRenderClass, gmTextRenderClass)
TE_CLASS(mTextLayoutNode, mTextLayoutNodeClass, gmTextLayoutNodeClass)
TE_CLASS(mTextLayoutInnerNode, mTextLayoutInnerNodeClass, gmTextLayoutInnerNodeClass)
TE_CLASS(mTextLayout, mTextLayoutClass, gmTextLayoutClass)
TE_CLASS(mRedactor, mRedactorClass, gmRedactorClass)

mObjectClass* mTextBufferClassConstructor(mObjectClass* table);
mObjectClass* mTextIteratorClassConstructor(mObjectClass* table);
mObjectClass* mTextRenderClassConstructor(mObjectClass* table);
mObjectClass* mTextLayoutNodeClassConstructor(mObjectClass* table);
mObjectClass* mTextLayoutInnerNodeClassConstructor(mObjectClass* table);
mObjectClass* mTextLayoutClassConstructor(mObjectClass* table);
mObjectClass* mRedactorClassConstructor(mObjectClass* table);

// Registration and the control procedure. TextEditRegisterClasses runs every
// class constructor of the system in dependency order (each one's super is
// filled before it runs); RegisterTextEditControl (tolvik/textedit.h) calls
// it, then registers the class names.
void TextEditRegisterClasses(void);
LRESULT mRedactCtrlProc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam);

// The ruled lines under every visual line (TES_BASELINE).
void TextEditorDrawLinesDecorative(mRedactor* self, HDC hdc, int x, int y, int w, int h);

// Interface pointers of an object, formed from its class table's offsets.
inline ITextBuffer* te_buffer_intf(mTextBuffer* b) {
    return b ? te_intf_of<ITextBuffer>(b, &klass(b)->ITextBuffer) : nullptr;
}
inline ITextLayout* te_layout_intf(mTextLayout* l) {
    return l ? te_intf_of<ITextLayout>(l, &klass(l)->ITextLayout) : nullptr;
}
inline ITextLayoutContext* te_context_intf(mRedactor* r) {
    return r ? te_intf_of<ITextLayoutContext>(r, &klass(r)->ITextLayoutContext) : nullptr;
}
inline ITextIterator* te_iterator_intf(mTextIterator* it) {
    return it ? te_intf_of<ITextIterator>(it, &klass(it)->ITextIterator) : nullptr;
}
inline ITextRender* te_render_intf(mTextRender* r) {
    return r && te_obj(r)->_class ? te_intf_of<ITextRender>(r, &klass(r)->ITextRender) : nullptr;
}

// Checks the buffer's storage rule and observer list from scratch: 0 <=
// char_len <= max_size; no storage means max_size 0; storage means max_size is
// a positive multiple of 80 with at most 239 spare bytes (unless a shrink was
// refused by the allocator); observers listed once each, no cycle. On failure
// `why` (n bytes) receives the reason.
bool textbuffer_check(const mTextBuffer* self, char* why, size_t n);
