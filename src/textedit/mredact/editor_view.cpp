// The view: the window onto the laid-out text.
//
// The client area holds, inside the four margins, the view rectangle; the
// content point (offX, offY) is shown at its top-left corner. This unit keeps
// the view's size (visWidth, visHeight), the scroll position and the host
// scroll bars in step, scrolls when the scroll bars, the page keys or the
// cursor ask, and decides after every change which pixels are moved with
// ScrollWindow and which areas are invalidated for repainting:
//
//  - a scroll moves the view's pixels by the scroll distance (the host
//    invalidates what the move uncovers) and repaints the margin strips;
//  - a change of line heights slides the unchanged lines below the change to
//    their new place and repaints the uncovered band and the margin strips;
//  - the rectangles the layout marked as changed (its dirty area, in content
//    coordinates) are invalidated last, in client coordinates.
// When the background behind the text is not uniform (HWS_EX_TRANSPARENT, or
// a window procedure in front of the control answering TEM_MUSTUPDATEBKGND),
// nothing is moved and the moved areas are invalidated instead.
//
// Invariants: 0 <= offX, 0 <= offY; the layout's old_height is -1 whenever a
// caret update or a scroll step has finished.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "editor_internal.h"


// A scroll step as a signed amount.
static int step_of(DWORD step) { return step > (DWORD)INT_MAX ? INT_MAX : (int)step; }

static void text_extent(mRedactor* self, int* cx, int* cy) {
    *cx = *cy = 0;
    TE_LCALL(self, getTextBoundSize, cx, cy);
}

static void client_rect(mRedactor* self, RECT* rc) {
    *rc = RECT{};
    GetClientRect(hwnd_of(self), rc);
}

// --- geometry and conversions ------------------------------------------------------

void texteditor_get_view_rect(mRedactor* self, RECT* rc) {
    if (!rc) return;
    client_rect(self, rc);
    rc->left = te_sat((int64_t)rc->left + self->margins.left);
    rc->top = te_sat((int64_t)rc->top + self->margins.top);
    rc->right = te_sat((int64_t)rc->right - self->margins.right);
    rc->bottom = te_sat((int64_t)rc->bottom - self->margins.bottom);
}

void texteditor_view_to_client(mRedactor* self, int* x, int* y) {
    if (x) *x = te_sat((int64_t)*x - self->offX + self->margins.left);
    if (y) *y = te_sat((int64_t)*y - self->offY + self->margins.top);
}

void texteditor_rect_view_to_client(mRedactor* self, RECT* rc) {
    if (!rc) return;
    texteditor_view_to_client(self, &rc->left, &rc->top);
    texteditor_view_to_client(self, &rc->right, &rc->bottom);
}

void texteditor_client_to_view(mRedactor* self, int* x, int* y) {
    if (x) *x = te_sat((int64_t)*x - self->margins.left + self->offX);
    if (y) *y = te_sat((int64_t)*y - self->margins.top + self->offY);
}

BOOL texteditor_must_update_bkgnd(mRedactor* self) {
    HWND hwnd = hwnd_of(self);
    if (GetWindowExStyle(hwnd) & HWS_EX_TRANSPARENT) return TRUE;
    return SendMessage(hwnd, TEM_MUSTUPDATEBKGND, 0, 0) != 0 ? TRUE : FALSE;
}

// --- view size -----------------------------------------------------------------------

static FONTMETRICS font_metrics(mRedactor* self) {
    FONTMETRICS fm{};
    if (PLOGFONT font = GetWindowFont(hwnd_of(self))) GetFontMetrics(font, &fm);
    return fm;
}

// The view's size for the client area less `narrower` pixels of width:
// inside the margins, at least one character wide and one line high.
static void view_size(mRedactor* self, const FONTMETRICS& fm, int narrower, int* w, int* h) {
    RECT rc;
    client_rect(self, &rc);
    *w = te_sat((int64_t)rc.right - rc.left - narrower - self->margins.left - self->margins.right);
    if (*w <= fm.max_width) *w = fm.max_width + 1;
    *h = te_sat((int64_t)rc.bottom - rc.top - self->margins.top - self->margins.bottom);
    if (*h <= fm.font_height) *h = fm.font_height + 1;
}

static bool bar_shown(HWND hwnd, int bar) {
    TVKSCROLLBARINFO info{};
    return GetScrollBarState(hwnd, bar, &info) && info.shown;
}

// The line returns among the first `len` bytes of `text`, counted up to `enough`.
static long long line_returns(const char* text, int len, long long enough) {
    long long n = 0;
    for (const char* p = text; p && n < enough && p < text + len; ++n) {
        p = static_cast<const char*>(memchr(p, '\n', (size_t)(text + len - p)));
        if (!p) break;
        ++p;
    }
    return n;
}

// The view's width once the vertical bar is in, when a layout of the whole
// text may still bring the bar in: the automatic mode, a wrapped text, no bar
// shown yet, and a view that the bar narrows. 0 otherwise.
static int width_with_bar(mRedactor* self, const FONTMETRICS& fm) {
    if (!te_editor_ready(self) || self->scrollBarMode != VOR_TEF_SCROLLBAR_AUTO) return 0;
    HWND hwnd = hwnd_of(self);
    if (!(GetWindowStyle(hwnd) & TES_AUTOWRAP) || bar_shown(hwnd, HSB_VERT) || bar_shown(hwnd, HSB_HORZ)) return 0;
    int narrow, h;
    view_size(self, fm, TVK_SCROLLBAR_SIZE, &narrow, &h);
    return narrow == self->visWidth ? 0 : narrow;
}

bool texteditor_narrow_for_bar(mRedactor* self, const char* text, int len) {
    FONTMETRICS fm = font_metrics(self);
    int narrow = width_with_bar(self, fm);
    if (narrow == 0) return false;
    // Every paragraph closed by a line return takes at least one line, and
    // every line is at least a font height plus the line space high.
    long long line = (long long)fm.font_height + mRedactor_getMetrics(self, TEXTMETRICS_LINESPACE);
    if (line <= 0) return false;
    long long enough = self->visHeight / line + 1;
    long long paras = text ? line_returns(text, len, enough)
                           : std::min<long long>(enough, textlayout_para_count(self->textLayout));
    if (paras * line <= self->visHeight) return false;
    self->visWidth = narrow;
    return true;
}

bool texteditor_watch_for_bar(mRedactor* self) {
    if (width_with_bar(self, font_metrics(self)) == 0) return false;
    self->textLayout->overflow_limit = self->visHeight;
    return true;
}

bool texteditor_stopped_for_bar(mRedactor* self) {
    mTextLayout* layout = self->textLayout;
    layout->overflow_limit = 0;
    if (!layout->overflow_stopped) return false;
    layout->overflow_stopped = FALSE;
    int narrow = width_with_bar(self, font_metrics(self));
    if (narrow == 0) return false;
    self->visWidth = narrow;
    return true;
}

void _update_content_view(mRedactor* self, BOOL bresetContent) {
    if (!te_editor_ready(self)) return;
    HWND hwnd = hwnd_of(self);
    int w, h;
    view_size(self, font_metrics(self), 0, &w, &h);

    bool relayout = true;
    if (!bresetContent) {
        if (w == self->visWidth && h == self->visHeight) return;
        // Line breaks depend on the width only when wrapping.
        relayout = (GetWindowStyle(hwnd) & TES_AUTOWRAP) != 0;
    }
    self->visWidth = w;
    self->visHeight = h;

    if (relayout && te_buffer_count(self) > 0) {
        texteditor_layout_whole(self, nullptr, 0, [self] { TE_LCALL(self, reset); });
        if ((GetWindowStyle(hwnd) & TES_TITLE) && self->title_idx > 0)
            texteditor_update_title(self);
        else
            texteditor_clear_title_values(self);
    }
    _update_scrollbar(self);
    TE_CCALL(self, updateCaret);
}

// --- scroll bars ---------------------------------------------------------------------

// A bar whose direction overflows: range 0 .. extent - 1, a page of the view.
static void scrollbar_show_range(HWND hwnd, int bar, DWORD style_bit, int extent, int page, int pos) {
    IncludeWindowStyle(hwnd, style_bit);
    SCROLLINFO info{};
    info.fMask = SIF_ALL;
    info.nMin = 0;
    info.nMax = extent - 1;
    info.nPage = (unsigned)page;
    info.nPos = pos;
    SetScrollInfo(hwnd, bar, &info, TRUE);
    EnableScrollBar(hwnd, bar, TRUE);
    ShowScrollBar(hwnd, bar, TRUE);
}

// A bar with nothing to scroll: hidden in the automatic mode; otherwise shown
// (enabled or not) with the range 0 .. 1 and no page.
static void scrollbar_nothing_to_scroll(mRedactor* self, int bar, BOOL enabled) {
    HWND hwnd = hwnd_of(self);
    SetScrollPos(hwnd, bar, 0);
    if (self->scrollBarMode == VOR_TEF_SCROLLBAR_AUTO) {
        ShowScrollBar(hwnd, bar, FALSE);
        return;
    }
    EnableScrollBar(hwnd, bar, enabled);
    SCROLLINFO info{};
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = 1;
    info.nPage = 0;
    SetScrollInfo(hwnd, bar, &info, TRUE);
    ShowScrollBar(hwnd, bar, TRUE);
}

void _update_scrollbar(mRedactor* self) {
    if (!te_editor_ready(self) || self->visWidth <= 0 || self->visHeight <= 0) return;
    HWND hwnd = hwnd_of(self);
    if (self->scrollBarMode == VOR_TEF_SCROLLBAR_NEVER) {
        ShowScrollBar(hwnd, HSB_VERT, FALSE);
        ShowScrollBar(hwnd, HSB_HORZ, FALSE);
        return;
    }
    int cx, cy;
    text_extent(self, &cx, &cy);

    if (self->visHeight < cy)
        scrollbar_show_range(hwnd, HSB_VERT, HWS_VSCROLL, cy, self->visHeight, self->offY);
    else
        scrollbar_nothing_to_scroll(self, HSB_VERT, TRUE);

    // Showing the vertical bar may have resized the view (and re-laid a
    // wrapped text): the horizontal bar reads the fields afresh.
    if (GetWindowStyle(hwnd) & TES_AUTOWRAP)
        scrollbar_nothing_to_scroll(self, HSB_HORZ, FALSE);
    else if (self->visWidth < cx)
        scrollbar_show_range(hwnd, HSB_HORZ, HWS_HSCROLL, cx, self->visWidth, self->offX);
    else
        scrollbar_nothing_to_scroll(self, HSB_HORZ, TRUE);
}

// --- repainting after a scroll or a height change -------------------------------------

static void invalidate(HWND hwnd, const RECT& rc) {
    if (rc.left < rc.right && rc.top < rc.bottom) InvalidateRect(hwnd, &rc, TRUE);
}

void _scroll_invalidate_window(mRedactor* self, int nx, int ny) {
    HWND hwnd = hwnd_of(self);
    RECT view;
    texteditor_get_view_rect(self, &view);
    if (texteditor_must_update_bkgnd(self)) {
        if (nx != self->offX && ny != self->offY)
            InvalidateRect(hwnd, nullptr, TRUE);
        else
            InvalidateRect(hwnd, &view, TRUE);
        return;
    }
    ScrollWindow(hwnd, self->offX - nx, self->offY - ny, &view, nullptr);
}

void _update_height_changed(mRedactor* self, int ny) {
    mTextLayout* layout = self->textLayout;
    if (!layout || layout->old_height == -1 || layout->old_height == layout->new_height) return;
    HWND hwnd = hwnd_of(self);
    if (texteditor_must_update_bkgnd(self)) {
        RECT rc;
        client_rect(self, &rc);
        rc.top = std::max(rc.top, te_sat((int64_t)layout->new_height - ny));
        invalidate(hwnd, rc);
        layout->old_height = -1;
        return;
    }
    // The lines below the change slide by the height difference. The moved
    // area never reaches above the view: the top margin keeps its pixels.
    RECT rc;
    texteditor_get_view_rect(self, &rc);
    int64_t change = std::min(layout->old_height, layout->new_height);
    rc.top = std::max(rc.top, te_sat((int64_t)change - ny + self->margins.top));
    if (rc.top >= rc.bottom || rc.left >= rc.right) return;
    ScrollWindow(hwnd, 0, te_sat((int64_t)layout->new_height - layout->old_height), &rc, nullptr);
}

void _update_height_changed_margins(mRedactor* self) {
    mTextLayout* layout = self->textLayout;
    if (!layout || layout->old_height == -1 || layout->old_height == layout->new_height) return;
    if (texteditor_must_update_bkgnd(self)) return;
    HWND hwnd = hwnd_of(self);
    RECT view;
    texteditor_get_view_rect(self, &view);
    if (layout->old_height > layout->new_height) {
        // The band at the bottom of the view that the upward move uncovered.
        RECT band = view;
        band.top = std::max(view.top, te_sat((int64_t)view.bottom - (layout->old_height - layout->new_height) - 1));
        invalidate(hwnd, band);
    }
    // The margin strips from the change downwards: they carry the parts of
    // the decorative lines outside the view, which the move did not take.
    RECT client;
    client_rect(self, &client);
    int top = te_sat((int64_t)std::min(layout->old_height, layout->new_height) - self->offY + self->margins.top);
    top = std::max(top, client.top);
    if (self->margins.left > 0) invalidate(hwnd, RECT{client.left, top, client.left + self->margins.left, client.bottom});
    if (self->margins.right > 0)
        invalidate(hwnd, RECT{client.right - self->margins.right, top, client.right, client.bottom});
}

void _update_scrolled_margins(mRedactor* self, int nx, int ny) {
    HWND hwnd = hwnd_of(self);
    RECT client;
    client_rect(self, &client);
    const RECT& m = self->margins;
    if (self->offX != nx) {
        if (m.top > 0) invalidate(hwnd, RECT{client.left, client.top, client.right, client.top + m.top});
        if (m.bottom > 0) invalidate(hwnd, RECT{client.left, client.bottom - m.bottom, client.right, client.bottom});
    }
    if (self->offY != ny) {
        if (m.left > 0) invalidate(hwnd, RECT{client.left, client.top, client.left + m.left, client.bottom});
        if (m.right > 0) invalidate(hwnd, RECT{client.right - m.right, client.top, client.right, client.bottom});
    }
}

void _update_content_dirty_region(mRedactor* self) {
    if (!self || !self->textLayout) return;
    PCLIPRGN rgn = self->textLayout->dirty_area;
    if (!rgn || IsEmptyClipRgn(rgn)) return;
    HWND hwnd = hwnd_of(self);
    RECT view;
    texteditor_get_view_rect(self, &view);
    for (const CLIPRECT* c = rgn->head; c; c = c->next) {
        RECT rc = c->rc, visible;
        texteditor_rect_view_to_client(self, &rc);
        if (IntersectRect(&visible, &rc, &view)) InvalidateRect(hwnd, &visible, TRUE);
    }
    EmptyClipRgn(rgn);
}

// --- bringing the moving end into view -----------------------------------------------

// The scroll position along one axis that shows [pos, pos + len) with the
// least movement (the leading edge wins when the span is longer than the view).
static int follow_axis(int off, int size, int pos, int len) {
    if (pos < off || len >= size) return pos;
    if ((int64_t)pos + len > (int64_t)off + size) return te_sat((int64_t)pos + len - size);
    return off;
}

void _make_caret_visible(mRedactor* self, int x, int y, int /*width*/, int height) {
    if (!te_editor_ready(self)) return;
    mTextLayout* layout = self->textLayout;
    if (!(self->flags & VOR_TEF_PAINTED)) {
        // The first paint draws everything: nothing to move or invalidate,
        // and the marked rectangles would only pile up until then.
        layout->old_height = -1;
        if (layout->dirty_area) EmptyClipRgn(layout->dirty_area);
        return;
    }
    int cx, cy;
    text_extent(self, &cx, &cy);

    int ny = self->visHeight > cy ? 0 : follow_axis(self->offY, self->visHeight, y, height);
    ny = std::max(0, std::min(ny, cy - self->visHeight));
    // Horizontally only the position's left edge is brought in: x lands in
    // the view's last column at most, so one column beyond the widest line
    // can be scrolled into view for a caret after its end.
    int nx = self->visWidth > cx ? 0 : follow_axis(self->offX, self->visWidth, x, 1);
    nx = std::max(0, te_sat(std::min<int64_t>(nx, (int64_t)cx - self->visWidth + 1)));

    if (nx != self->offX || ny != self->offY) {
        _scroll_invalidate_window(self, nx, ny);
        _update_height_changed(self, ny);
        if (!texteditor_must_update_bkgnd(self)) _update_scrolled_margins(self, nx, ny);
        self->offX = nx;
        self->offY = ny;
    } else {
        _update_height_changed(self, self->offY);
    }
    _update_scrollbar(self);
    _update_height_changed_margins(self);
    layout->old_height = -1;
    _update_content_dirty_region(self);
}

// --- scrolling by code -----------------------------------------------------------------

// Moves the cursor by d pixels down (up when negative), keeping its x, and
// collapses the selection onto it; then the view follows the cursor.
static void page_move_cursor(mRedactor* self, int d) {
    mTextLayout* l = self->textLayout;
    int x = texteditor_column_x(self, l->cursor_x), y = te_sat((int64_t)l->cursor_y + d), height = l->cursor_height, byte = l->cursor;
    int t = TE_LCALL(self, getCharIndex, &x, &y, &height, &byte);
    if (t < 0) {
        // The line there cannot be measured (out of memory): the cursor stays.
        _update_caret(self, _make_caret_visible);
        return;
    }
    // The selection that disappears must be repainted unselected.
    if (l->sel_begin != l->cursor) textlayout_updateselection(l);
    l->cursor_x = x;
    l->cursor_y = y;
    l->cursor_height = height;
    l->cursor = byte;
    l->text_cursor = t;
    // A point below the text lands at its end; take that position's true
    // pixel place (the end of the last line, or the empty last line).
    if (l->cursor >= te_buffer_count(self) && te_buffer_count(self) > 0) {
        int c = TE_LCALL(self, getCharPos, l->cursor, &l->cursor_x, &l->cursor_y, &l->cursor_height, FALSE);
        if (c >= 0) l->text_cursor = c;
    }
    if (l->cursor_y <= self->title_y) {
        l->cursor_x = self->title_x;
        l->cursor_y = self->title_y;
        // The title's end as a character boundary: past a character the
        // title shares with the text, when it was cut inside one.
        int at = TE_LCALL(self, textCount2Len, self->title_text_idx, 0, nullptr);
        l->cursor = at >= self->title_idx ? at : self->title_idx;
        l->text_cursor = self->title_text_idx;
    }
    textlayout_resetsel(l);
    _update_caret(self, _make_caret_visible);
}

// After a scroll step that moved the view: the caret follows (the view is not
// moved back to it), then the margins, the height report and the dirty area.
static void finish_scroll(mRedactor* self) {
    _update_caret(self, nullptr);
    _update_height_changed_margins(self);
    self->textLayout->old_height = -1;
    _update_content_dirty_region(self);
}

static bool is_page_code(int code) { return code == SB_PAGEUP || code == SB_PAGEDOWN; }

void _update_scroll_region(mRedactor* self, int d, int p, int code, BOOL bHScroll) {
    if (!te_editor_ready(self)) return;
    int cx, cy;
    text_extent(self, &cx, &cy);
    int off = bHScroll ? self->offX : self->offY;
    int extent = bHScroll ? cx : cy;
    int size = bHScroll ? self->visWidth : self->visHeight;
    if (p >= 0) d = p - off;
    int64_t max = (int64_t)extent - size;

    int64_t target;
    if (d > 0 && off < max) {
        target = std::min<int64_t>((int64_t)off + d, max);
    } else if (d < 0 && off > 0) {
        target = std::max<int64_t>((int64_t)off + d, 0);
    } else {
        // The view cannot move; a page code still moves the cursor.
        if (!bHScroll && is_page_code(code)) page_move_cursor(self, d);
        self->flags &= ~VOR_TEF_CURSORPAGEMOVE;
        return;
    }

    HWND hwnd = hwnd_of(self);
    target = std::min(target, max);
    if (target < 0 || target == off) {
        self->flags &= ~VOR_TEF_CURSORPAGEMOVE;
        return;
    }
    int t = (int)target;  // within 0 .. extent - size
    if (bHScroll) {
        SetScrollPos(hwnd, HSB_HORZ, t);
        _scroll_invalidate_window(self, t, self->offY);
        _update_height_changed(self, self->offY);
        if (!texteditor_must_update_bkgnd(self)) _update_scrolled_margins(self, t, self->offY);
        self->offX = t;
        finish_scroll(self);
    } else {
        SetScrollPos(hwnd, HSB_VERT, t);
        _scroll_invalidate_window(self, self->offX, t);
        _update_height_changed(self, t);
        if (!texteditor_must_update_bkgnd(self)) _update_scrolled_margins(self, self->offX, t);
        self->offY = t;
        if ((self->flags & VOR_TEF_CURSORPAGEMOVE) && is_page_code(code)) {
            // A height change slid above is finished here, so that the caret
            // update of the page move does not slide it a second time.
            _update_height_changed_margins(self);
            self->textLayout->old_height = -1;
            page_move_cursor(self, d);
        } else {
            finish_scroll(self);
        }
    }
    self->flags &= ~VOR_TEF_CURSORPAGEMOVE;
}

void mRedactor_onHScroll(mRedactor* self, int code, int position) {
    if (!te_editor_ready(self)) return;
    int step = step_of(self->scrollHStep), d = 0, p = -1;
    switch (code) {
        case SB_LINELEFT: d = -step; break;
        case SB_LINERIGHT: d = step; break;
        case SB_PAGELEFT: d = step - self->visWidth; break;
        case SB_PAGERIGHT: d = self->visWidth - step; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: p = position; break;  // a negative one is no position: nothing moves
        default: break;
    }
    _update_scroll_region(self, d, p, code, TRUE);
}

void mRedactor_onVScroll(mRedactor* self, int code, int position) {
    if (!te_editor_ready(self)) return;
    int step = step_of(self->scrollVStep), d = 0, p = -1;
    switch (code) {
        case SB_LINEDOWN: d = step; break;
        case SB_LINEUP: d = -step; break;
        case SB_PAGEUP: d = step - self->visHeight; break;
        case SB_PAGEDOWN: d = self->visHeight - step; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: p = position; break;  // a negative one is no position: nothing moves
        default: break;
    }
    _update_scroll_region(self, d, p, code, FALSE);
}
