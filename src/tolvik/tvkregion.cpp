// Clip regions: a list of non-empty rectangles with their bound. The list is
// kept as given (appended, not merged), so a caller walking head..next sees
// the rectangles in the order it added them.
#include "tvkbackend.h"
#include "tvkwindow.h"

// All zero is a valid empty region: no head, no tail and a zero bound, as tvkCheckClipRgn expects.
// Release it with DestroyClipRgn.
PCLIPRGN CreateClipRgn(void) noexcept { return static_cast<PCLIPRGN>(tvkCalloc(1, sizeof(CLIPRGN))); }

void EmptyClipRgn(PCLIPRGN rgn) noexcept {
    if (!rgn) return;
    for (CLIPRECT* r = rgn->head; r;) {
        // Read before the node is freed.
        CLIPRECT* next = r->next;
        tvkFree(r);
        r = next;
    }
    *rgn = CLIPRGN{};
}

void DestroyClipRgn(PCLIPRGN rgn) noexcept {
    EmptyClipRgn(rgn);
    tvkFree(rgn);
}

BOOL AddClipRect(PCLIPRGN rgn, const RECT* rc) noexcept {
    if (!rgn || !rc) return FALSE;
    if (tvk_rect_empty(*rc)) return TRUE;  // nothing to add
    CLIPRECT* node = static_cast<CLIPRECT*>(tvkMalloc(sizeof(CLIPRECT)));
    // Nothing has been linked yet, so a failed allocation leaves the region as it was.
    if (!node) return FALSE;
    node->rc = *rc;
    node->next = nullptr;
    if (rgn->tail)
        rgn->tail->next = node;
    else
        rgn->head = node;
    rgn->tail = node;
    // The first rectangle is the bound itself, not a union with the zero bound. Adding
    // {10,10,20,20} and then {30,5,40,15} gives {10,5,40,20}.
    rgn->rcBound = rgn->head == node ? *rc : tvk_rect_union(rgn->rcBound, *rc);
    return TRUE;
}

BOOL IsEmptyClipRgn(const CLIPRGN* rgn) noexcept { return !rgn || !rgn->head ? TRUE : FALSE; }

BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) noexcept {
    if (!a || !b) {
        if (dst) *dst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    // Computed into a local first, so dst may be the same rectangle as a or b.
    RECT r = tvk_rect_intersect(*a, *b);
    if (dst) *dst = r;
    return tvk_rect_empty(r) ? FALSE : TRUE;
}

BOOL IsRectEmpty(const RECT* rc) noexcept { return !rc || tvk_rect_empty(*rc) ? TRUE : FALSE; }

// Checks what AddClipRect keeps up: no empty rectangle, tail at the last node, and a bound equal
// to the one rebuilt from the list.
BOOL tvkCheckClipRgn(const CLIPRGN* rgn) {
    if (!rgn) return FALSE;
    RECT bound{0, 0, 0, 0};
    const CLIPRECT* last = nullptr;
    size_t n = 0;
    for (const CLIPRECT* r = rgn->head; r; r = r->next) {
        // The cap of 16777216 nodes ends the walk on a list that loops back on itself.
        if (tvk_rect_empty(r->rc) || ++n > (1u << 24)) return FALSE;
        bound = last ? tvk_rect_union(bound, r->rc) : r->rc;
        last = r;
    }
    if (last != rgn->tail) return FALSE;
    const RECT& b = rgn->rcBound;
    return b.left == bound.left && b.top == bound.top && b.right == bound.right && b.bottom == bound.bottom
               ? TRUE
               : FALSE;
}
