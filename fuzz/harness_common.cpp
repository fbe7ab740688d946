/*
 * Turns fuzz input into texts, fonts, styles and a control set-up, and builds a second layout of
 * an editor's text to hold against the one the editor kept up to date. The decoders take bytes
 * from one shared Input cursor, so the order of their reads decides how a stored input decodes.
 * For the comparison, FreshLayout makes a ShadowContext that borrows the editor's metrics and
 * device contexts, lays out the editor's own buffer through it, and compare_lines walks both
 * layouts leaf by leaf.
 */
#include "harness_common.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "textedit/mredact/layout_internal.h"
#include "tolvik/tvkbackend.h"

// --- the shadow context of a fresh layout ---------------------------------------------

namespace {

// Forwards metrics and device contexts to an editor; everything that would
// move the editor's caret, view or scroll bars does nothing.
struct ShadowContext {
    mObject base;
    ITextLayoutContext ITextLayoutContext_;
    // Borrowed, and dereferenced unchecked by the forwarding functions, so the editor must outlive
    // the shadow.
    mRedactor* editor;
};
struct ShadowContextClass {
    mObjectClass base;
    ITextLayoutContextVTable ITextLayoutContext;
};

}  // namespace

TE_CLASS(ShadowContext, ShadowContextClass, gShadowContextClass)

namespace {

// Goes through the editor's own class table; the callers then pass the editor as the object, not
// the shadow, because the methods found there work on an editor.
const ITextLayoutContextVTable& editor_ctx(ShadowContext* self) { return klass(self->editor)->ITextLayoutContext; }

int shadow_getMetrics(ShadowContext* self, int type) {
    return editor_ctx(self).getMetrics(te_obj(self->editor), type);
}
void shadow_setupDC(ShadowContext* self, HDC hdc) { editor_ctx(self).setupDC(te_obj(self->editor), hdc); }
void shadow_nothing_dc(ShadowContext*, HDC) {}
HDC shadow_getDC(ShadowContext* self) { return editor_ctx(self).getDC(te_obj(self->editor)); }
// Leaves both coordinates as they came in, so content positions serve as device positions.
void shadow_pos(ShadowContext*, HDC, int*, int*) {}
void shadow_releaseDC(ShadowContext* self, HDC hdc) { editor_ctx(self).releaseDC(te_obj(self->editor), hdc); }
void shadow_updateCaret(ShadowContext*) {}
void shadow_update(ShadowContext*, BOOL) {}

mObjectClass* ShadowContextClassConstructor(mObjectClass* table) {
    // The base constructor runs first so that the entries written below are the ones that stay in
    // the table.
    gmObjectClass.classConstructor(table);
    ShadowContextClass* t = te_table<ShadowContextClass>(table);
    t->base.super = &gmObjectClass;
    t->base.typeName = "ShadowContext";
    t->base.objSize = sizeof(ShadowContext);
    t->base.intfOffset = offsetof(ShadowContextClass, ITextLayoutContext);
    ITextLayoutContextVTable& i = t->ITextLayoutContext;
    i._ITextLayoutContext_obj_offset = offsetof(ShadowContext, ITextLayoutContext_);
    i._ITextLayoutContext_next_offset = 0;
    i.getMetrics = TE_THUNK(mObject, shadow_getMetrics);
    i.setupDC = TE_THUNK(mObject, shadow_setupDC);
    i.beginSelection = TE_THUNK(mObject, shadow_nothing_dc);
    i.endSelection = TE_THUNK(mObject, shadow_nothing_dc);
    i.getDC = TE_THUNK(mObject, shadow_getDC);
    i.contentPosToDCPos = TE_THUNK(mObject, shadow_pos);
    i.releaseDC = TE_THUNK(mObject, shadow_releaseDC);
    i.updateCaret = TE_THUNK(mObject, shadow_updateCaret);
    i.update = TE_THUNK(mObject, shadow_update);
    return table;
}

}  // namespace

ShadowContextClass gShadowContextClass = te_class_table<ShadowContextClass>(ShadowContextClassConstructor);

namespace te_fuzz {

std::string Input::bytes(size_t k) {
    // Both branches clamp to what is left: with n = 12 and i = 8, a request for 10 bytes gives 4,
    // and at the end it gives an empty string.
    size_t take = k < n - (i < n ? i : n) ? k : n - (i < n ? i : n);
    std::string s(reinterpret_cast<const char*>(p) + (i < n ? i : n), take);
    i += take;
    return s;
}

std::string utf8_cjk(uint8_t b) {
    // b = 255 gives U+72DB, so the code point stays in the three-byte range; b = 1 gives U+4E25,
    // the bytes E4 B8 A5.
    uint32_t cp = 0x4E00 + (uint32_t)b * 37;
    std::string s;
    s += (char)(0xE0 | (cp >> 12));
    s += (char)(0x80 | ((cp >> 6) & 0x3F));
    s += (char)(0x80 | (cp & 0x3F));
    return s;
}

std::string gbk_char(uint8_t b) {
    std::string s;
    s += (char)(0x81 + b % 0x7E);
    // The trail byte runs from 0x40 to 0xFE, and 0x7F, which GBK does not use there, becomes 0x80:
    // b = 9 gives 8A 80.
    uint8_t t = (uint8_t)(0x40 + (b * 7) % 0xBF);
    if (t == 0x7F) t = 0x80;
    s += (char)t;
    return s;
}

std::string text(Input& in) {
    uint8_t kind = in.byte() % 8;
    uint8_t lb = in.byte();
    // Lengths below 200 wrap to 0..63 bytes, the rest give multiples of 64 up to 3584: 130 reads 2
    // bytes, 201 reads 128. This counts input bytes; the decoded text can be longer.
    size_t len = lb < 200 ? lb % 64 : (size_t)(lb - 199) * 64;
    std::string raw = in.bytes(len);
    if (kind < 3) return raw;
    std::string s;
    for (unsigned char b : raw) {
        switch (kind) {
            case 3: s += b < 0x60 ? std::string(1, (char)(0x20 + b % 0x5F)) : utf8_cjk(b); break;
            case 4: s += b < 0x60 ? std::string(1, (char)(0x20 + b % 0x5F)) : gbk_char(b); break;
            case 5: s += b % 4 == 0 ? '\n' : b % 4 == 1 ? '\r' : (char)('a' + b % 26); break;
            case 6: s += b % 8 == 0 ? ' ' : b % 8 == 1 ? '\t' : (char)('a' + b % 26); break;
            default: {
                static const char* const odd[] = {"\xE4", "\xE4\xB8", "\xC3", "\x81", "\xFF", "\x80", "\x00", "\n"};
                if (b < 0x80)
                    s += (char)('A' + b % 26);
                else
                    s += std::string(odd[b % 8], b % 8 == 6 ? 1 : strlen(odd[b % 8]));
            }
        }
    }
    return s;
}

PLOGFONT font(uint8_t which) {
    static const char* const names[] = {"test", "test-utf8", "test-gbk", "DejaVu Sans", "WenQuanYi Micro Hei"};
    static PLOGFONT fonts[5] = {};
    unsigned k = which % 16;
    // Of 16 numbers, five each go to the first two fonts, four to the third and one to each of the
    // last two. Callers share the cached fonts and must not destroy them.
    unsigned i = k < 5 ? 0 : k < 10 ? 1 : k < 14 ? 2 : k == 14 ? 3 : 4;
    if (!fonts[i]) fonts[i] = CreateLogFontByName(names[i], 16);
    return fonts[i] ? fonts[i] : GetSystemFont();
}

DWORD style_bits(uint16_t mask) {
    // The position in this table is the mask bit, and read_setup clears bits 5 and 11 by number,
    // so entries cannot be reordered freely. Wrap, title and vertical scroll bar stand twice,
    // which makes them likelier: either bit sets them.
    static const DWORD bits[] = {TES_UPPERCASE, TES_LOWERCASE, 0x0040u,      0x0080u,     TES_NOHIDESEL,
                                 TES_READONLY,  TES_BASELINE,  TES_AUTOWRAP, TES_TITLE,   HWS_HSCROLL,
                                 HWS_VSCROLL,   HWS_DISABLED,  TES_AUTOWRAP, TES_TITLE,   HWS_VSCROLL,
                                 HWS_BORDER};
    DWORD style = 0;
    for (int i = 0; i < 16; ++i)
        if (mask & (1u << i)) style |= bits[i];
    return style;
}

ControlSetup read_setup(Input& in) {
    static const char* const classes[] = {"textedit", "mledit", "medit"};
    ControlSetup cs;
    cs.cls = classes[in.byte() % 3];
    uint16_t mask = in.u16();
    // Read-only and disabled controls take no typing: make them rarer.
    if (in.byte() % 4) mask &= (uint16_t) ~((1u << 5) | (1u << 11));
    cs.style = style_bits(mask) | HWS_CHILD | HWS_VISIBLE;
    uint8_t ex = in.byte();
    cs.exstyle = (ex & 1 ? HWS_EX_NOINPUT : 0) | (ex & 2 ? HWS_EX_TRANSPARENT : 0) | (ex & 4 ? 0x10u : 0);
    // Zero is among the possible sizes, and the products wrap: a byte of 200 gives a width of 600
    // % 330 = 270.
    cs.w = in.byte() * 3 % 330;
    cs.h = in.byte() * 2 % 250;
    uint8_t f = in.byte();
    cs.font = f < 128 ? nullptr : font(f);
    cs.caption = text(in);
    return cs;
}

void register_once() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterTextEditControl();
    ShadowContextClassConstructor(&gShadowContextClass.base);
    WNDCLASS wc{};
    wc.spClassName = "te-fuzz-top";
    wc.iBkColor = 0x808080;
    wc.WinProc = __tvk_def_proc[0];
    AddNewControlClass(&wc);
}

HWND make_top() { return CreateWindowEx("te-fuzz-top", "", HWS_VISIBLE, 0, 0, 0, 0, 72, 56, 0, 0); }

FreshLayout::FreshLayout(mRedactor* editor) {
    mObject* ctx = tvkNewObject(&gShadowContextClass, 0);
    if (!ctx) return;
    // Stored before the layout is attempted, so the destructor frees the context even when making
    // the layout fails; callers must test layout for null.
    context = ctx;
    // Has to be set before the layout exists, since a metrics request through the shadow reads it.
    te_cast<ShadowContext>(ctx)->editor = editor;
    ITextLayoutContext* ci = te_intf_of<ITextLayoutContext>(te_cast<ShadowContext>(ctx),
                                                            &klass(te_cast<ShadowContext>(ctx))->ITextLayoutContext);
    // The layout reads the editor's buffer itself, not a copy, so the text must stay unchanged
    // while this object is in use.
    mObject* l = tvkNewObjectArgs(&gmTextLayoutClass, 2, te_buffer_intf(editor->textBuffer), ci);
    if (!l) return;
    layout = te_cast<mTextLayout>(l);
    TE_ICALL(te_layout_intf(layout), reset);
}

FreshLayout::~FreshLayout() {
    // The layout goes first because it was built on the context's interface.
    if (layout) tvkDeleteObject(layout);
    if (context) tvkDeleteObject(context);
}

std::string compare_lines(mTextLayout* a, mTextLayout* b) {
    mCommArborLeafIterator ia = textlayout_leaf_iterator(a, nullptr), ib = textlayout_leaf_iterator(b, nullptr);
    mCommArborNode* na = klass(&ia)->getCurrent(&ia);
    mCommArborNode* nb = klass(&ib)->getCurrent(&ib);
    for (int i = 0;; ++i) {
        // Null-key leaves after the text carry nothing; compare only lines with bytes
        // or height.
        if (!na && !nb) return "";
        // One chain ending early is itself a difference, and the test also keeps the reads below
        // off a null node.
        if (!na || !nb) return "line " + std::to_string(i) + " exists in one layout only";
        const mTextLayoutNode* x = te_node(na);
        const mTextLayoutNode* y = te_node(nb);
        if (x->str_count != y->str_count || x->text_count != y->text_count || x->width != y->width ||
            x->height != y->height || x->para_count != y->para_count) {
            char buf[200];
            snprintf(buf, sizeof buf, "line %d: incremental {%d bytes, %d chars, %d x %d, para %d}, fresh {%d, %d, %d x %d, %d}",
                     i, x->str_count, x->text_count, x->width, x->height, x->para_count, y->str_count,
                     y->text_count, y->width, y->height, y->para_count);
            return buf;
        }
        na = klass(&ia)->next(&ia);
        nb = klass(&ib)->next(&ib);
    }
}

}  // namespace te_fuzz

void te_fuzz_init() {
    te_fuzz::register_once();
    // One number from each range in font(), so all five cache slots are tried.
    for (uint8_t which : {0, 5, 10, 14, 15}) te_fuzz::font(which);
}
