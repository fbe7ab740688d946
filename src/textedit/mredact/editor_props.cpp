// The editor's numbered properties (mRedactorProp): read-only state, scroll
// mode, scroll steps, text limit, margins, and the line and paragraph counts.
// Ids of 0 and below go to the widget base; ids from VORP_TE_MAX on are
// refused. Values and answers are pointer-sized, since the margin property
// carries a RECT pointer both ways; a signed answer (the limit, the counts,
// the refusal -1) is sign-extended, so that it reads back as the same int.
#include <climits>

#include "editor_internal.h"

static DWORD_PTR signed_answer(int v) { return (DWORD_PTR)(intptr_t)v; }

// --- setting -----------------------------------------------------------------------------

static BOOL set_read_only(mRedactor* self, DWORD_PTR value) {
    HWND hwnd = hwnd_of(self);
    if (!hwnd) return gmControlClass.setProperty(&self->base, VORP_TE_READONLY, value);
    if (value)
        IncludeWindowStyle(hwnd, TES_READONLY);
    else
        ExcludeWindowStyle(hwnd, TES_READONLY);
    return TRUE;
}

// The mode is mirrored in the window style, which the scroll-bar update reads.
static BOOL set_scroll_mode(mRedactor* self, DWORD_PTR value) {
    if (value == self->scrollBarMode) return FALSE;
    HWND hwnd = hwnd_of(self);
    switch (value) {
        case VOR_TEF_SCROLLBAR_NEVER:
            ExcludeWindowStyle(hwnd, TES_AUTOSCROLL);
            break;
        case VOR_TEF_SCROLLBAR_AUTO:
            IncludeWindowStyle(hwnd, TES_AUTOSCROLL | HWS_HSCROLL | HWS_VSCROLL);
            break;
        case VOR_TEF_SCROLLBAR_ALWAYS:
            IncludeWindowStyle(hwnd, HWS_HSCROLL | HWS_VSCROLL);
            ExcludeWindowStyle(hwnd, TES_AUTOSCROLL);
            break;
        default:
            return FALSE;
    }
    self->scrollBarMode = (uint16_t)value;
    _update_scrollbar(self);
    return TRUE;
}

// A limit below the characters already there is refused with the alert.
static BOOL set_text_limit(mRedactor* self, DWORD_PTR value) {
    int limit = (int)value;
    if (limit < 0) {
        self->hardLimit = -1;
        return TRUE;
    }
    if (!te_editor_ready(self)) return FALSE;
    int n = textlayout_get_text_count(self->textLayout);
    if (self->title_text_idx > 0) n -= self->title_text_idx;
    if (limit < n) {
        Ping();
        return FALSE;
    }
    self->hardLimit = limit;
    return TRUE;
}

// Each margin stays below half of the client area (5 pixels short of it) and
// is never negative.
static int limit_margin(int v, int half) {
    if (v >= half) v = half - 5;
    return v < 0 ? 0 : v;
}

static BOOL set_margins(mRedactor* self, DWORD_PTR value) {
    const RECT* rc = reinterpret_cast<const RECT*>(value);
    if (!rc) return FALSE;
    self->margins = *rc;
    RECT client{};
    GetClientRect(hwnd_of(self), &client);
    int hw = (int)(((long long)client.right - client.left) / 2);
    int hh = (int)(((long long)client.bottom - client.top) / 2);
    self->margins.left = limit_margin(self->margins.left, hw);
    self->margins.right = limit_margin(self->margins.right, hw);
    self->margins.top = limit_margin(self->margins.top, hh);
    self->margins.bottom = limit_margin(self->margins.bottom, hh);
    _update_content_view(self, FALSE);
    InvalidateRect(hwnd_of(self), nullptr, TRUE);
    return TRUE;
}

BOOL mRedactor_setProperty(mRedactor* self, int id, DWORD_PTR value) {
    if (!self || id >= VORP_TE_MAX) return FALSE;
    switch (id) {
        case VORP_TE_READONLY:
            return set_read_only(self, value);
        case VORP_TE_SCROLL_MODE:
            return set_scroll_mode(self, value);
        case VORP_TE_SCROLL_HSTEP:
            self->scrollHStep = (DWORD)value;
            return TRUE;
        case VORP_TE_SCROLL_VSTEP:
            self->scrollVStep = (DWORD)value;
            return TRUE;
        case VORP_TE_TEXTLIMIT:
            return set_text_limit(self, value);
        case VORP_TE_MARGINRECT:
            return set_margins(self, value);
        default:  // ids of 0 and below, and the read-only counts
            return gmControlClass.setProperty(&self->base, id, value);
    }
}

// --- reading -----------------------------------------------------------------------------

DWORD_PTR mRedactor_getProperty(mRedactor* self, int id) {
    if (!self || id >= VORP_TE_MAX) return signed_answer(-1);
    switch (id) {
        case VORP_TE_READONLY:
            if (!hwnd_of(self)) return gmControlClass.getProperty(&self->base, id);
            return GetWindowStyle(hwnd_of(self)) & TES_READONLY;
        case VORP_TE_SCROLL_MODE:
            return self->scrollBarMode;
        case VORP_TE_SCROLL_HSTEP:
            return self->scrollHStep;
        case VORP_TE_SCROLL_VSTEP:
            return self->scrollVStep;
        case VORP_TE_TEXTLIMIT:
            return signed_answer(self->hardLimit);
        case VORP_TE_LINECOUNT:
            return signed_answer(klass(self)->getLineCount(self));
        case VORP_TE_PARAGRAPHCOUNT:
            return signed_answer(klass(self)->getParaNum(self));
        case VORP_TE_MARGINRECT:
            // Writing through it changes the margins without the limits and
            // without the view update of setting them.
            return reinterpret_cast<DWORD_PTR>(&self->margins);
        default:  // ids of 0 and below
            return gmControlClass.getProperty(&self->base, id);
    }
}
