// A layout context of the test suite's own, and a text buffer + layout pair
// wired as the editor wires them, for the tests of the renderer and the layout
// (and for the layout benchmark, which compiles layout_fixture.cpp itself: the
// file uses no test framework).
//
// TestLayoutContext implements ITextLayoutContext: a settable maximum line
// width (TE_NO_WRAP: no wrapping), line spacing 2, default line height = font
// size + 2, and getDC handing out a real host device context of a headless
// top-level window with the chosen test font selected. It counts the device
// contexts taken and released and the calls of every operation, and can be
// told to refuse device contexts.
//
// LayoutPair is the editor's set-up: a buffer made with
// tvkNewObject(&gmTextBufferClass, 0), a layout made with
// tvkNewObjectArgs(&gmTextLayoutClass, 2, buffer, context), the layout's
// ITextLayout pointer added as the buffer's observer.
#pragma once

#include <string>
#include <vector>

#include "textedit/mredact/layout_internal.h"

// Runs the class constructors of the tree, the buffer, the iterator, the
// renderer and the layout in start-up order (once; later calls do nothing).
void layout_fixture_register_classes();

struct TestLayoutContext {
    mObject base;
    ITextLayoutContext ITextLayoutContext_;
    HWND hwnd;        // the headless top-level window the contexts draw into
    PLOGFONT font;    // selected into every context handed out; owned
    int max_width;    // TEXTMETRICS_MAXWIDTH
    int max_height;   // TEXTMETRICS_MAXHEIGHT
    int line_space;   // TEXTMETRICS_LINESPACE
    BOOL refuse_dc;   // getDC answers HDC_INVALID while set
    int dc_taken, dc_released;
    int metrics_calls, setup_calls, begin_selection_calls, end_selection_calls, pos_calls;
    int update_calls, update_now_calls, update_caret_calls;
};
struct TestLayoutContextClass {
    mObjectClass base;
    ITextLayoutContextVTable ITextLayoutContext;
};
TE_CLASS(TestLayoutContext, TestLayoutContextClass, gTestLayoutContextClass)

// A context with the named font ("test", "test-utf8", "test-gbk", ...) at
// size 16 and the given maximum line width; null when the window or the font
// cannot be had.
TestLayoutContext* test_layout_context_new(const char* font_name, int max_width);
void test_layout_context_delete(TestLayoutContext* ctx);
ITextLayoutContext* test_layout_context_intf(TestLayoutContext* ctx);
// The default line height the context reports (font size + 2).
int test_layout_context_def_height(TestLayoutContext* ctx);

// A change of the text for tables of cases: `del` bytes at `at` become `ins`.
struct TextChange {
    const char* what;
    int at, del;
    std::string ins;
};

// One leaf of a layout, as the tests compare them.
struct LineKey {
    int str_count, text_count, width, height, para_count;
    bool operator==(const LineKey&) const = default;
};
std::string to_string(const LineKey& k);
std::string to_string(const std::vector<LineKey>& lines);

// The leaves of a layout in order (all of them, null-key ones included).
std::vector<LineKey> layout_lines(mTextLayout* layout);
// Only the leaves that hold text.
std::vector<LineKey> layout_text_lines(mTextLayout* layout);
// The rectangles of a clip region, in order.
std::vector<RECT> region_rects(const CLIPRGN* rgn);

// A text position as the layout keeps it: character index, x, line top, line height.
struct CursorPos {
    int text, x, y, height;
    bool operator==(const CursorPos&) const = default;
};
std::string to_string(const CursorPos& c);

class LayoutPair {
   public:
    explicit LayoutPair(const char* font_name = "test", int max_width = TE_NO_WRAP);
    ~LayoutPair();
    LayoutPair(const LayoutPair&) = delete;
    LayoutPair& operator=(const LayoutPair&) = delete;

    bool ok() const { return buffer && layout && ctx; }

    // The buffer's replace with an explicit length (embedded bytes allowed).
    int replace(int at, int count, const std::string& s);
    int replace(int at, int count, const char* s, int len);
    void set_text(const std::string& s) { replace(0, count(), s); }
    int count() const;
    std::string text() const;

    void reset();
    // textlayout_check; the fault in *why.
    bool check(std::string* why = nullptr) const;
    // The lines of a second layout of the same buffer, laid out from scratch by
    // reset with the same context and TEX_* bits.
    // With `pos`, also the position of byte index `byte_index` in that layout.
    std::vector<LineKey> fresh_lines(int byte_index = 0, CursorPos* pos = nullptr) const;
    // The layout's cursor and selection begin, as kept in its fields.
    CursorPos cursor() const;
    CursorPos sel_begin() const;
    std::vector<LineKey> lines() const { return layout_lines(layout); }
    std::vector<LineKey> text_lines() const { return layout_text_lines(layout); }
    // The dirty area's rectangles, and emptying it as the editor does.
    std::vector<RECT> dirty() const { return region_rects(layout ? layout->dirty_area : nullptr); }
    void clear_dirty();

    ITextBuffer* buffer_intf() const { return te_buffer_intf(buffer); }
    ITextLayout* layout_intf() const { return te_layout_intf(layout); }

    mTextBuffer* buffer = nullptr;
    mTextLayout* layout = nullptr;
    TestLayoutContext* ctx = nullptr;
};
