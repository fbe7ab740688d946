/*
 * Implements a layout context as a hand-filled class table whose operations count their calls, and
 * joins one to a text buffer and a layout. Class constructors must have run before an object is
 * made, so test_layout_context_new registers them first. LayoutPair creates context, buffer and
 * layout in that order, stops at the first failure, and adds the layout as the buffer's observer,
 * so that an edit made through replace reaches the layout by notification. The free functions turn
 * leaves, clip rectangles and cursor positions into plain values that tests can compare and print.
 */
#include "support/layout_fixture.h"

#include <cstdio>

static mObjectClass* TestLayoutContextClassConstructor(mObjectClass* table);
TestLayoutContextClass gTestLayoutContextClass =
    te_class_table<TestLayoutContextClass>(TestLayoutContextClassConstructor);

// --- the host window --------------------------------------------------------------

static const char* kWindowClass = "te-layout-fixture";

// Passes each message to the default procedure in the table's first slot; an empty slot answers 0.
static LRESULT fixture_window_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
    WNDPROC def = __tvk_def_proc[0];
    return def ? def(hwnd, message, wParam, lParam) : 0;
}

static bool ensure_window_class() {
    // Contexts made after the first find the class registered and go straight on to their window.
    if (IsControlClassRegistered(kWindowClass)) return true;
    WNDCLASS wc{};
    wc.spClassName = kWindowClass;
    wc.iBkColor = 0xFFFFFF;
    wc.WinProc = fixture_window_proc;
    return AddNewControlClass(&wc) == 0;
}

// --- the context's operations -----------------------------------------------------------

static int ctx_getMetrics(TestLayoutContext* self, int type) {
    // Counted before the switch, so a type that gets the answer 0 below is in the total as well.
    ++self->metrics_calls;
    switch (type) {
        case TEXTMETRICS_MAXWIDTH:
            return self->max_width;
        case TEXTMETRICS_MAXHEIGHT:
            return self->max_height;
        case TEXTMETRICS_LINESPACE:
            return self->line_space;
        case TEXTMETRICS_DEFLINEHEIGHT:
            return test_layout_context_def_height(self);
        default:
            return 0;
    }
}

static void ctx_setupDC(TestLayoutContext* self, HDC hdc) {
    ++self->setup_calls;
    SetDCAttr(hdc, HDCA_BKMODE, HBM_TRANSPARENT);
    SetDCAttr(hdc, HDCA_TEXTCOLOR, 0x000000);
    SetDCAttr(hdc, HDCA_BKCOLOR, 0xFFFFFF);
}

static void ctx_beginSelection(TestLayoutContext* self, HDC hdc) {
    ++self->begin_selection_calls;
    // Opaque mode makes the background colour fill the cells behind the glyphs; in transparent
    // mode the selection colour would not show.
    SetDCAttr(hdc, HDCA_BKMODE, HBM_OPAQUE);
    SetDCAttr(hdc, HDCA_TEXTCOLOR, 0xFFFFFF);
    SetDCAttr(hdc, HDCA_BKCOLOR, 0x000080);
}

static void ctx_endSelection(TestLayoutContext* self, HDC hdc) {
    ++self->end_selection_calls;
    ctx_setupDC(self, hdc);
    // ctx_setupDC has just counted itself. Taking that back keeps setup_calls to the calls that
    // came in through the interface.
    --self->setup_calls;
}

static HDC ctx_getDC(TestLayoutContext* self) {
    // Both failing paths return before dc_taken goes up, so it counts contexts that really were
    // handed out and have to come back. A test can then compare it with dc_released to find a
    // leak.
    if (self->refuse_dc) return HDC_INVALID;
    HDC hdc = GetClientDC(self->hwnd);
    if (hdc == HDC_INVALID) return hdc;
    SelectFont(hdc, self->font);
    ++self->dc_taken;
    return hdc;
}

// Leaves both coordinates as they are: content and device positions coincide here, with no scroll
// offset or margin.
static void ctx_contentPosToDCPos(TestLayoutContext* self, HDC, int*, int*) { ++self->pos_calls; }

static void ctx_releaseDC(TestLayoutContext* self, HDC hdc) {
    ++self->dc_released;
    ReleaseDC(hdc);
}

static void ctx_updateCaret(TestLayoutContext* self) { ++self->update_caret_calls; }

static void ctx_update(TestLayoutContext* self, BOOL now) {
    ++self->update_calls;
    // A subset of update_calls: three updates, one of them with `now` set, give 3 and 1.
    if (now) ++self->update_now_calls;
}

static mObjectClass* TestLayoutContextClassConstructor(mObjectClass* table) {
    // Runs before the assignments below, so that this class's own name, size and operations have
    // the last word over whatever the base puts in the table.
    gmObjectClass.classConstructor(table);
    TestLayoutContextClass* t = te_table<TestLayoutContextClass>(table);
    t->base.super = &gmObjectClass;
    t->base.typeName = "TestLayoutContext";
    t->base.objSize = sizeof(TestLayoutContext);
    // Two different offsets are needed: this one finds the interface's table inside the class
    // table, while _ITextLayoutContext_obj_offset below finds the interface member inside the
    // object.
    t->base.intfOffset = offsetof(TestLayoutContextClass, ITextLayoutContext);
    ITextLayoutContextVTable& i = t->ITextLayoutContext;
    i._ITextLayoutContext_obj_offset = offsetof(TestLayoutContext, ITextLayoutContext_);
    i._ITextLayoutContext_next_offset = 0;
    i.getMetrics = TE_THUNK(mObject, ctx_getMetrics);
    i.setupDC = TE_THUNK(mObject, ctx_setupDC);
    i.beginSelection = TE_THUNK(mObject, ctx_beginSelection);
    i.endSelection = TE_THUNK(mObject, ctx_endSelection);
    i.getDC = TE_THUNK(mObject, ctx_getDC);
    i.contentPosToDCPos = TE_THUNK(mObject, ctx_contentPosToDCPos);
    i.releaseDC = TE_THUNK(mObject, ctx_releaseDC);
    i.updateCaret = TE_THUNK(mObject, ctx_updateCaret);
    i.update = TE_THUNK(mObject, ctx_update);
    return table;
}

void layout_fixture_register_classes() {
    static bool done = false;
    if (done) return;
    done = true;
    TextEditRegisterClasses();
    TestLayoutContextClassConstructor(&gTestLayoutContextClass.base);
}

TestLayoutContext* test_layout_context_new(const char* font_name, int max_width) {
    layout_fixture_register_classes();
    if (!ensure_window_class()) return nullptr;
    PLOGFONT font = CreateLogFontByName(font_name, 16);
    if (!font) return nullptr;
    HWND hwnd = CreateWindowEx(kWindowClass, "", HWS_VISIBLE, 0, 0, 0, 0, 640, 480, HWND_NULL, 0);
    // A failed window skips the object, so both failures meet in the one clean-up below, where the
    // font is known to exist and the window may not.
    mObject* o = hwnd ? tvkNewObject(&gTestLayoutContextClass, 0) : nullptr;
    if (!o) {
        if (hwnd) DestroyWindow(hwnd);
        DestroyLogFont(font);
        return nullptr;
    }
    TestLayoutContext* ctx = te_cast<TestLayoutContext>(o);
    // From here the context owns the window and the font, and test_layout_context_delete gives
    // them back.
    ctx->hwnd = hwnd;
    ctx->font = font;
    ctx->max_width = max_width;
    ctx->max_height = 480;
    ctx->line_space = 2;
    return ctx;
}

void test_layout_context_delete(TestLayoutContext* ctx) {
    if (!ctx) return;
    // The handles are read from the context, so it has to be deleted after them.
    DestroyWindow(ctx->hwnd);
    DestroyLogFont(ctx->font);
    tvkDeleteObject(ctx);
}

ITextLayoutContext* test_layout_context_intf(TestLayoutContext* ctx) {
    return ctx ? te_intf_of<ITextLayoutContext>(ctx, &klass(ctx)->ITextLayoutContext) : nullptr;
}

// Computed from the font at each call instead of being stored: a font of size 16 gives 18. Without
// a context or a font the height is 0.
int test_layout_context_def_height(TestLayoutContext* ctx) { return ctx && ctx->font ? ctx->font->size + 2 : 0; }

// --- lines and regions ----------------------------------------------------------------

std::string to_string(const LineKey& k) {
    // Room enough for the longest case: five ints of up to 11 characters, four commas, two braces
    // and the terminator make 62 bytes.
    char b[96];
    snprintf(b, sizeof b, "{%d,%d,%d,%d,%d}", k.str_count, k.text_count, k.width, k.height, k.para_count);
    return b;
}

std::string to_string(const std::vector<LineKey>& lines) {
    std::string s;
    // Joined without a separator, as the braces already mark the borders: two lines read like
    // {3,3,24,18,0}{2,2,16,18,0}.
    for (const LineKey& k : lines) s += to_string(k);
    return s;
}

std::vector<LineKey> layout_lines(mTextLayout* layout) {
    std::vector<LineKey> out;
    if (!layout) return out;
    mCommArborLeafIterator it = textlayout_leaf_iterator(layout, nullptr);
    // getCurrent gives the leaf the iterator starts on and next moves on from there; beginning
    // with next would lose the first line.
    for (mCommArborNode* n = klass(&it)->getCurrent(&it); n; n = klass(&it)->next(&it)) {
        const mTextLayoutNode* l = te_node(n);
        out.push_back({l->str_count, l->text_count, l->width, l->height, l->para_count});
    }
    return out;
}

std::vector<LineKey> layout_text_lines(mTextLayout* layout) {
    std::vector<LineKey> out;
    for (const LineKey& k : layout_lines(layout))
        if (k.str_count > 0) out.push_back(k);
    return out;
}

std::vector<RECT> region_rects(const CLIPRGN* rgn) {
    std::vector<RECT> out;
    // A null region gives the same empty list as a region without rectangles.
    for (const CLIPRECT* r = rgn ? rgn->head : nullptr; r; r = r->next) out.push_back(r->rc);
    return out;
}

// --- the pair ---------------------------------------------------------------------------

LayoutPair::LayoutPair(const char* font_name, int max_width) {
    ctx = test_layout_context_new(font_name, max_width);
    // The pointers not yet set stay null after an early return, and that is what ok() reports.
    if (!ctx) return;
    buffer = te_cast<mTextBuffer>(tvkNewObject(&gmTextBufferClass, 0));
    if (!buffer) return;
    layout = te_cast<mTextLayout>(
        tvkNewObjectArgs(&gmTextLayoutClass, 2, te_buffer_intf(buffer), test_layout_context_intf(ctx)));
    if (!layout) return;
    // Without this call replace would change the text and the layout would not hear of it. The
    // cast relies on the layout's interface table beginning with the observer's operations.
    TE_ICALL(buffer_intf(), addObserver, reinterpret_cast<ITextBufferObserver*>(layout_intf()));
}

LayoutPair::~LayoutPair() {
    // The editor's order: the buffer first, then the layout.
    tvkDeleteObject(buffer);
    tvkDeleteObject(layout);
    // Last, because the layout was built on this context's interface pointer.
    test_layout_context_delete(ctx);
}

int LayoutPair::replace(int at, int count, const std::string& s) {
    // The length comes from the string's size, so zero bytes inside the text do not cut it short.
    return replace(at, count, s.data(), (int)s.size());
}

int LayoutPair::replace(int at, int count, const char* s, int len) {
    // replace takes a length of 0 as "up to the terminator": an empty string
    // inserts nothing either way, so pass null for it.
    return TE_ICALL(buffer_intf(), replace, at, count, len > 0 ? s : nullptr, len);
}

int LayoutPair::count() const { return buffer ? TE_ICALL(buffer_intf(), getCount) : 0; }

std::string LayoutPair::text() const {
    if (!buffer || buffer->char_len <= 0 || !buffer->buffer) return std::string();
    // Copies by char_len and not up to a terminator, so embedded zero bytes are kept.
    return std::string(buffer->buffer, (size_t)buffer->char_len);
}

void LayoutPair::reset() { TE_ICALL(layout_intf(), reset); }

bool LayoutPair::check(std::string* why) const {
    char b[512];
    bool ok = textlayout_check(layout, b, sizeof b);
    if (why) *why = b;
    return ok;
}

std::string to_string(const CursorPos& c) {
    char b[96];
    snprintf(b, sizeof b, "{text %d, x %d, y %d, height %d}", c.text, c.x, c.y, c.height);
    return b;
}

CursorPos LayoutPair::cursor() const {
    // Copies the stored fields without asking the layout to work the position out again, so a
    // field left stale by an edit shows up in a comparison.
    return layout ? CursorPos{layout->text_cursor, layout->cursor_x, layout->cursor_y, layout->cursor_height}
                  : CursorPos{};
}

CursorPos LayoutPair::sel_begin() const {
    return layout ? CursorPos{layout->text_sel_begin, layout->sel_begin_x, layout->sel_begin_y,
                              layout->sel_begin_height}
                  : CursorPos{};
}

std::vector<LineKey> LayoutPair::fresh_lines(int byte_index, CursorPos* pos) const {
    std::vector<LineKey> out;
    // This layout is not added as an observer and lives for this call alone. It shares the pair's
    // context, so whatever it asks of the context adds to the same counters: read those before
    // calling this.
    mTextLayout* fresh = te_cast<mTextLayout>(
        tvkNewObjectArgs(&gmTextLayoutClass, 2, te_buffer_intf(buffer), test_layout_context_intf(ctx)));
    if (!fresh) return out;
    // Copied before reset, because reset does the laying out and the bits have to be in force by
    // then.
    fresh->extensions = layout->extensions;
    TE_ICALL(te_layout_intf(fresh), reset);
    // Leaves without bytes are dropped, so compare the result with text_lines() and not with
    // lines().
    out = layout_text_lines(fresh);
    if (pos) {
        // The layout's own cursor fields start at zero, as a new layout's do.
        *pos = CursorPos{0, 0, 0, 0};
        // The character index is the return value; x, line top and line height come back through
        // the pointers.
        pos->text = TE_ICALL(te_layout_intf(fresh), getCharPos, byte_index, &pos->x, &pos->y, &pos->height, FALSE);
    }
    tvkDeleteObject(fresh);
    return out;
}

void LayoutPair::clear_dirty() {
    if (layout && layout->dirty_area) EmptyClipRgn(layout->dirty_area);
}
