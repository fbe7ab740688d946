// Placeholder: view geometry and scrolling land with this unit.
#include "editor_internal.h"

void mRedactor_onHScroll(mRedactor*, int, int) {}
void mRedactor_onVScroll(mRedactor*, int, int) {}

void texteditor_get_view_rect(mRedactor* self, RECT* rc) {
    GetClientRect(self->base.hwnd, rc);
    rc->left += self->margins.left;
    rc->top += self->margins.top;
    rc->right -= self->margins.right;
    rc->bottom -= self->margins.bottom;
}
void texteditor_view_to_client(mRedactor*, int*, int*) {}
void texteditor_rect_view_to_client(mRedactor*, RECT*) {}
void texteditor_client_to_view(mRedactor*, int*, int*) {}
void _update_content_view(mRedactor*, BOOL) {}
void _update_scrollbar(mRedactor*) {}
void _make_caret_visible(mRedactor*, int, int, int, int) {}
void _update_scroll_region(mRedactor*, int, int, int, BOOL) {}
void _update_content_dirty_region(mRedactor*) {}
void _scroll_invalidate_window(mRedactor*, int, int) {}
void _update_height_changed(mRedactor*, int) {}
void _update_height_changed_margins(mRedactor*) {}
void _update_scrolled_margins(mRedactor*, int, int) {}
BOOL texteditor_must_update_bkgnd(mRedactor*) { return FALSE; }
