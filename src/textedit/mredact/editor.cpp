// The editor object: per-window state of the control. It owns the window's
// text buffer and layout and is the layout's drawing context
// (ITextLayoutContext): metrics, device contexts, colours, coordinate
// conversion, redraws and caret updates. Here: the class table, construction
// and destruction, the creation handler, the context operations, background
// erasing, painting, and the reactions to font, size and focus changes.
#include "editor_internal.h"

// The table the editor objects point to. TextEditRegisterClasses runs its constructor to fill it,
// which has to happen before the first object is made.
mRedactorClass gmRedactorClass = te_class_table<mRedactorClass>(mRedactorClassConstructor);


// The editor's own numbers: the pixels between two lines, the scroll steps a
// new editor starts with, and the code it hands the host's dialog manager
// (whose bits are the host's).
constexpr int kLineSpace = 2;
constexpr DWORD kScrollStep = 18;
constexpr DWORD kDialogCode = 0x99;

// Reports code to the parent under the control's own id, with no extra data. A null editor is
// ignored.
void texteditor_notify(mRedactor* self, int code) {
    if (!self) return;
    HWND hwnd = hwnd_of(self);
    NotifyParentEx(hwnd, GetDlgCtrlID(hwnd), code, 0);
}

// --- lifecycle ------------------------------------------------------------------------

void mRedactor_construct(mRedactor* self, DWORD_PTR addData) {
    // The control part comes first and receives the window handle as addData; the style tests
    // further down already depend on hwnd_of(self).
    gmControlClass.base.construct(te_obj(self), addData);
    self->hardLimit = -1;
    self->textBuffer = te_cast<mTextBuffer>(tvkNewObject(&gmTextBufferClass, 0));
    self->scrollHStep = self->scrollVStep = kScrollStep;
    texteditor_extensions_init(self);
    // The layout takes the interfaces of the buffer and of this editor's drawing context, so it
    // can only be made once the buffer exists. If either object is missing the editor still lives,
    // but methods guarded by te_editor_ready return early.
    if (self->textBuffer) {
        self->textLayout = te_cast<mTextLayout>(tvkNewObjectArgs(&gmTextLayoutClass, 2, te_buffer_intf(self->textBuffer),
                                                                 te_context_intf(self)));
    }
    // A negative index means no title; mRedactor_onSetFocus counts it as a title of length 0.
    self->title_idx = -1;
    texteditor_clear_title_values(self);

    DWORD style = GetWindowStyle(hwnd_of(self));
    // TES_AUTOSCROLL takes precedence: together with HWS_VSCROLL it still gives the automatic
    // mode. With none of these styles the bars are never shown.
    if (style & TES_AUTOSCROLL)
        self->scrollBarMode = VOR_TEF_SCROLLBAR_AUTO;
    else if (style & (HWS_HSCROLL | HWS_VSCROLL))
        self->scrollBarMode = VOR_TEF_SCROLLBAR_ALWAYS;
    else
        self->scrollBarMode = VOR_TEF_SCROLLBAR_NEVER;
    self->flags &= ~VOR_TEF_CURSORPAGEMOVE;

    if (self->textLayout && !self->textLayout->base.rootNode) {
        // A layout whose tree could not be built lays out nothing: the
        // editor treats it as missing rather than editing text it cannot show.
        tvkDeleteObject(self->textLayout);
        self->textLayout = nullptr;
    }
    // The observer is added after the tree check above, so a layout deleted there has never been
    // entered in the buffer's list.
    if (te_editor_ready(self)) {
        auto observer = reinterpret_cast<ITextBufferObserver*>(te_layout_intf(self->textLayout));
        if (!TE_BCALL(self, addObserver, observer)) {
            // Without the observer the layout would never hear of a change:
            // an editor in that state behaves as one whose layout is missing.
            tvkDeleteObject(self->textLayout);
            self->textLayout = nullptr;
        }
    }
}

void mRedactor_destroy(mRedactor* self) {
    // The buffer goes first, while the layout that was added to it as an observer still exists.
    // Each pointer is cleared after its delete so that the remaining steps can't follow a stale
    // one.
    if (self->textBuffer) tvkDeleteObject(self->textBuffer);
    self->textBuffer = nullptr;
    if (self->textLayout) tvkDeleteObject(self->textLayout);
    self->textLayout = nullptr;
    texteditor_extensions_free(self);
    texteditor_compose_free(self);
    DestroyCaret(hwnd_of(self));
    // The control part is torn down last, because the steps above still need the window handle it
    // holds.
    gmControlClass.base.destroy(te_obj(self));
}

BOOL mRedactor_onCreate(mRedactor* self, LPARAM) {
    HWND hwnd = hwnd_of(self);
    PLOGFONT font = GetWindowFont(hwnd);
    // The caret starts 1 pixel wide and as high as the font, or 0 high without a font. Later
    // updates measure it from the text.
    CreateCaret(hwnd, nullptr, 1, font ? font->size : 0);
    // Loading the caption is not an edit: a control nobody has touched
    // reports no content change when it loses the focus.
    DWORD changed = self->flags & VOR_TEF_CONTCHANGED;
    klass(self)->setText(self, GetWindowCaption(hwnd));
    // Puts back only the saved bit and keeps other flags that setText changed. If the bit was
    // clear before, a bit set by setText is masked out and OR-ed with 0, so it ends clear; if it
    // was set, it stays set.
    self->flags = (self->flags & ~VOR_TEF_CONTCHANGED) | changed;
    return TRUE;
}

// --- layout context ------------------------------------------------------------------

int mRedactor_getMetrics(mRedactor* self, int type) {
    if (!self) return 0;
    switch (type) {
        case TEXTMETRICS_MAXWIDTH:
            // Only TES_AUTOWRAP ties the line width to the visible width; otherwise the layout is
            // told not to wrap.
            return (GetWindowStyle(hwnd_of(self)) & TES_AUTOWRAP) ? self->visWidth : TE_NO_WRAP;
        case TEXTMETRICS_MAXHEIGHT:
            return self->visHeight;
        case TEXTMETRICS_LINESPACE:
            return kLineSpace;
        case TEXTMETRICS_DEFLINEHEIGHT: {
            PLOGFONT font = GetWindowFont(hwnd_of(self));
            // A font of size 16 gives 16 + 2 = 18, the spacing included; without a font only the 2
            // pixels of spacing remain.
            return (font ? font->size : 0) + kLineSpace;
        }
        case TEXTMETRICS_INKMARGIN: {
            // A cluster's glyphs and their ink stay within two rows' height
            // and the widest advance of where its characters' cells begin.
            FONTMETRICS fm = {};
            PLOGFONT font = GetWindowFont(hwnd_of(self));
            // The margin is 0 unless the extension is on, and the font is tested here because
            // GetFontMetrics needs one.
            if (!(self->extensions & TEX_INKMARGIN) || !font) return 0;
            GetFontMetrics(font, &fm);
            // For a font height of 16 and a widest advance of 20 the margin is 2 * 16 + 20 = 52.
            return 2 * fm.font_height + fm.max_width;
        }
        default:
            return 0;
    }
}

static gal_pixel element(mRedactor* self, int id) { return GetWindowElementPixelEx(hwnd_of(self), HDC_NONE, id); }
static bool disabled(mRedactor* self) { return (GetWindowStyle(hwnd_of(self)) & HWS_DISABLED) != 0; }

// Sets the state for plain text: the background stays visible behind the glyphs, and the colour
// follows the disabled style.
void mRedactor_setupDC(mRedactor* self, HDC hdc) {
    SetDCAttr(hdc, HDCA_BKMODE, HBM_TRANSPARENT);
    SetDCAttr(hdc, HDCA_BKCOLOR, GetWindowBkColor(hwnd_of(self)));
    SetDCAttr(hdc, HDCA_TEXTCOLOR, element(self, disabled(self) ? HWE_TEXT_DISABLED : HWE_TEXT_NORMAL));
}

void mRedactor_beginSelection(mRedactor* self, HDC hdc) {
    // Opaque mode makes the background colour fill the cells behind the selected text; in
    // transparent mode the highlight would not appear. The focus flag chooses between the two
    // highlight colours.
    SetDCAttr(hdc, HDCA_BKMODE, HBM_OPAQUE);
    SetDCAttr(hdc, HDCA_TEXTCOLOR, element(self, disabled(self) ? HWE_TEXT_DISABLED : HWE_TEXT_SELECTED));
    SetDCAttr(hdc, HDCA_BKCOLOR,
              element(self, (self->flags & VOR_TEF_FOCUS) ? HWE_BACK_SELECTED : HWE_BACK_SELECTED_NOFOCUS));
}

// Nothing was saved when the selection began, so its end sets all three attributes again through
// setupDC.
void mRedactor_endSelection(mRedactor* self, HDC hdc) { TE_CCALL(self, setupDC, hdc); }

HDC mRedactor_getDC(mRedactor* self) { return self ? GetSecondaryClientDC(hwnd_of(self)) : HDC_NONE; }

// Counterpart of getDC: a secondary DC is given back together with its window, so the two calls
// have to be paired.
void mRedactor_releaseDC(mRedactor* self, HDC hdc) {
    if (self) ReleaseSecondaryDC(hwnd_of(self), hdc);
}

void mRedactor_contentPosToDCPos(mRedactor* self, HDC, int* x, int* y) {
    // Adds only the margins; the scroll position is not part of this conversion. With a left
    // margin of 4, x = 10 becomes 14. Either pointer may be null when one coordinate is enough.
    if (x) *x += self->margins.left;
    if (y) *y += self->margins.top;
}

void mRedactor_update(mRedactor* self, BOOL immediately) {
    // The scroll bars follow on each call, while the dirty content is refreshed only when the
    // caller asks for it at once.
    _update_scrollbar(self);
    if (immediately) _update_content_dirty_region(self);
}

// --- background and painting ---------------------------------------------------------

int mRedactor_getInvalidBkgnd(mRedactor* self, RECT* rc) {
    if (!rc) return 0;
    if (!te_editor_ready(self)) {
        *rc = RECT{};
        return 0;
    }
    int cx = 0, cy = 0;
    TE_LCALL(self, getTextBoundSize, &cx, &cy);
    GetClientRect(hwnd_of(self), rc);
    if (rc->right - rc->left != self->visWidth) rc->right = rc->left + self->visWidth;
    if (rc->bottom - rc->top != self->visHeight) rc->bottom = rc->top + self->visHeight;
    // d is where the text ends in the view. Text 50 high scrolled by 20 in a view of 100 gives d =
    // 30, so the rectangle starts at 30 and the answer is 1. Text 300 high, unscrolled, gives d =
    // 300: nothing is left below it, the rectangle is emptied and the answer is 0.
    int d = cy - self->offY;
    if (d < self->visHeight) {
        rc->top = d;
        return 1;
    }
    *rc = RECT{};
    return 0;
}

BOOL mRedactor_onEraseBkgnd(mRedactor* self, HDC hdc, const RECT* rc) {
    // With an extended style set nothing is filled, yet TRUE is still returned, as after a
    // completed erase.
    if (!self || GetWindowExStyle(hwnd_of(self)) != 0) return TRUE;
    RECT client;
    if (!rc) {
        GetClientRect(hwnd_of(self), &client);
        rc = &client;
    }
    // The DC belongs to the caller, so the brush colour is kept and put back after the fill.
    DWORD old = SetDCAttr(hdc, HDCA_BRUSHCOLOR, GetWindowBkColor(hwnd_of(self)));
    FillBox(hdc, rc->left, rc->top, te_extent(rc->left, rc->right), te_extent(rc->top, rc->bottom));
    SetDCAttr(hdc, HDCA_BRUSHCOLOR, old);
    return TRUE;
}

void mRedactor_onPaint(mRedactor* self, HDC hdc, const CLIPRGN*) {
    self->flags |= VOR_TEF_PAINTED;
    if (!te_editor_ready(self)) return;
    RECT view;
    texteditor_get_view_rect(self, &view);
    SetDCAttr(hdc, HDCA_BKMODE, HBM_TRANSPARENT);
    // The line decorations are drawn before the clip is narrowed, so they may reach into the
    // margins. The text and the composition come after it and stay inside the view, with the
    // composition on top.
    TextEditorDrawLinesDecorative(self, hdc, self->offX, self->offY, view.right - view.left, view.bottom - view.top);
    ClipRectIntersect(hdc, &view);
    TE_LCALL(self, draw, hdc, self->offX, self->offY, self->visWidth, self->visHeight);
    texteditor_compose_paint(self, hdc);
}

// --- font, size, focus --------------------------------------------------------------------

BOOL mRedactor_onFontChanged(mRedactor* self) {
    if (!te_editor_ready(self)) return FALSE;
    HWND hwnd = hwnd_of(self);
    PLOGFONT font = GetWindowFont(hwnd);
    // The caret was created with the old font's height, so it is replaced by a new one before the
    // content view is updated.
    DestroyCaret(hwnd);
    CreateCaret(hwnd, nullptr, 1, font ? font->size : 0);
    _update_content_view(self, TRUE);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

void mRedactor_onCSizeChanged(mRedactor* self, int, int) {
    // The new size passed in is not used; _update_content_view works from the editor itself.
    if (!te_editor_ready(self)) return;
    _update_content_view(self, FALSE);
    InvalidateRect(hwnd_of(self), nullptr, TRUE);
}

void mRedactor_onSetFocus(mRedactor* self, HWND other, LPARAM) {
    HWND hwnd = hwnd_of(self);
    // Focus coming from the window itself is no change, so the parent is not notified again.
    if (other == hwnd) return;
    // Set before the caret is updated, because caret_may_show requires this flag, and before the
    // repaint, which picks the selection colour by it.
    self->flags |= VOR_TEF_FOCUS;
    texteditor_notify(self, TEN_SETFOCUS);
    InvalidateRect(hwnd, nullptr, TRUE);
    if (!te_editor_ready(self)) return;
    int count = te_buffer_count(self);
    // True when the buffer holds nothing beyond the title. With title_idx 5 and a count of 5 the
    // full updateCaret runs, refreshing the title and scrolling to the caret; with a count of 8
    // the view stays where the user left it. A title_idx of -1 is compared as 0.
    if (count == (self->title_idx > 0 ? self->title_idx : 0))
        TE_CCALL(self, updateCaret);
    else
        _update_caret(self, nullptr);  // show the caret where it is, without scrolling to it
}

void mRedactor_onKillFocus(mRedactor* self, HWND, LPARAM) {
    HWND hwnd = hwnd_of(self);
    // Cleared first: moving the cursor below makes the layout update the caret, which would show
    // it again if the flag were still set.
    self->flags &= ~VOR_TEF_FOCUS;
    if (te_editor_ready(self) && !(GetWindowStyle(hwnd) & TES_NOHIDESEL)) {
        // FALSE asks for the cursor rather than the moving end. Setting the cursor to its own
        // position without selecting drops the selection but leaves the cursor in place;
        // TES_NOHIDESEL keeps the selection.
        int text_cursor = TE_LCALL(self, getCursor, nullptr, nullptr, nullptr, FALSE);
        TE_LCALL(self, setCursor, text_cursor, FALSE);
    }
    HideCaretEx(hwnd, TRUE);
    // The parent hears of changed content before it hears of the lost focus, so it can react to
    // the new text first.
    if (self->flags & VOR_TEF_CONTCHANGED) texteditor_notify(self, TEN_CONTCHANGED);
    texteditor_notify(self, TEN_KILLFOCUS);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// --- the class table -------------------------------------------------------------------

mObjectClass* mRedactorClassConstructor(mObjectClass* table) {
    // Fills the table with the control's entries first. The assignments below then replace some of
    // them; run in the other order, the inherited entries would overwrite the editor's.
    gmControlClass.base.classConstructor(table);
    mRedactorClass* t = te_table<mRedactorClass>(table);
    mControlClass* c = &t->base;
    mObjectClass* o = &c->base;
    o->super = &gmControlClass.base;
    o->typeName = "mRedactor";
    o->objSize = sizeof(mRedactor);
    o->intfOffset = offsetof(mRedactorClass, ITextLayoutContext);
    o->construct = TE_THUNK(mObject, mRedactor_construct);
    o->destroy = TE_THUNK(mObject, mRedactor_destroy);

    c->dlgCode = kDialogCode;
    c->setProperty = TE_THUNK(mControl, mRedactor_setProperty);
    c->getProperty = TE_THUNK(mControl, mRedactor_getProperty);
    // Only this table gets the editor's procedure. gmControlClass keeps its own, which is what
    // pass_on calls.
    c->wndProc = TE_THUNK(mControl, mRedactor_wndProc);
    c->onCreate = TE_THUNK(mControl, mRedactor_onCreate);
    c->onPaint = TE_THUNK(mControl, mRedactor_onPaint);
    c->onLButtonDown = TE_THUNK(mControl, mRedactor_onLButtonDown);
    c->onLButtonUp = TE_THUNK(mControl, mRedactor_onLButtonUp);
    c->onMouseMove = TE_THUNK(mControl, mRedactor_onMouseMove);
    c->onKeyDown = TE_THUNK(mControl, mRedactor_onKeyDown);
    c->onEraseBkgnd = TE_THUNK(mControl, mRedactor_onEraseBkgnd);

    ITextLayoutContextVTable& ctx = t->ITextLayoutContext;
    // The layout holds only the interface part of the editor; this offset leads from there back to
    // the whole object.
    ctx._ITextLayoutContext_obj_offset = offsetof(mRedactor, ITextLayoutContext_);
    ctx._ITextLayoutContext_next_offset = 0;
    ctx.getMetrics = TE_THUNK(mObject, mRedactor_getMetrics);
    ctx.setupDC = TE_THUNK(mObject, mRedactor_setupDC);
    ctx.beginSelection = TE_THUNK(mObject, mRedactor_beginSelection);
    ctx.endSelection = TE_THUNK(mObject, mRedactor_endSelection);
    ctx.getDC = TE_THUNK(mObject, mRedactor_getDC);
    ctx.contentPosToDCPos = TE_THUNK(mObject, mRedactor_contentPosToDCPos);
    ctx.releaseDC = TE_THUNK(mObject, mRedactor_releaseDC);
    ctx.updateCaret = TE_THUNK(mObject, mRedactor_updateCaret);
    ctx.update = TE_THUNK(mObject, mRedactor_update);

    // These entries belong to the editor's class and take an mRedactor directly, so they need no
    // thunk, unlike those above that are declared for a base type. Both window procedures reach
    // them through the table.
    t->onChar = mRedactor_onChar;
    t->onFontChanged = mRedactor_onFontChanged;
    t->getInvalidBkgnd = mRedactor_getInvalidBkgnd;
    t->onLButtonDBClk = mRedactor_onLButtonDBClk;
    t->onCSizeChanged = mRedactor_onCSizeChanged;
    t->onSetFocus = mRedactor_onSetFocus;
    t->onKillFocus = mRedactor_onKillFocus;
    t->onHScroll = mRedactor_onHScroll;
    t->onVScroll = mRedactor_onVScroll;
    t->getParaText = mRedactor_getParaText;
    t->getLineText = mRedactor_getLineText;
    t->getParaLength = mRedactor_getParaLength;
    t->getParaLengthInMChar = mRedactor_getParaLengthInMChar;
    t->getLineLength = mRedactor_getLineLength;
    t->getParaNum = mRedactor_getParaNum;
    t->setText = mRedactor_setText;
    t->insertText = mRedactor_insertText;
    t->getText = mRedactor_getText;
    t->getTextLen = mRedactor_getTextLen;
    t->enableCaret = mRedactor_enableCaret;
    t->setCaretPosByPara = mRedactor_setCaretPosByPara;
    t->getCaretPosByPara = mRedactor_getCaretPosByPara;
    t->setCaretPosByLine = mRedactor_setCaretPosByLine;
    t->getCaretPosByLine = mRedactor_getCaretPosByLine;
    t->getLineCount = mRedactor_getLineCount;
    t->selectAll = mRedactor_selectAll;
    t->setSel = mRedactor_setSel;
    t->getSel = mRedactor_getSel;
    t->needLineDecorative = mRedactor_needLineDecorative;
    t->lineDecorative = mRedactor_lineDecorative;
    t->setTitle = mRedactor_setTitle;
    t->getTitle = mRedactor_getTitle;
    return table;
}
