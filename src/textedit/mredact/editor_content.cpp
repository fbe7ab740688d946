// Placeholder: the text operations answer their failure values until they land.
#include "editor_internal.h"

int mRedactor_setText(mRedactor*, const char*) { return -1; }
int mRedactor_insertText(mRedactor*, const char*, int) { return -1; }
int mRedactor_getText(mRedactor*, char* buffer, int len) {
    if (buffer && len > 0) buffer[0] = 0;
    return 0;
}
int mRedactor_getTextLen(mRedactor*) { return 0; }
int mRedactor_getSel(mRedactor*, char*, int) { return -1; }
void mRedactor_selectAll(mRedactor*) {}
void _te_set_cursor(mRedactor*, int, BOOL) {}
void _te_set_cursor_pos(mRedactor*, int, int, BOOL) {}
void _remove_chars(mRedactor*, BOOL) {}
void _remove_one_char(mRedactor*, int) {}
void _set_cont_changed(mRedactor* self, BOOL changed) {
    if (self && changed) self->flags |= VOR_TEF_CONTCHANGED;
}
const char* texteditor_case_copy(mRedactor*, const char* text, int) { return text; }
int texteditor_get_text_count(mRedactor*, int, BOOL, const char*, int len) { return len > 0 ? len : 0; }
int texteditor_get_validate_text_length(mRedactor*, int, BOOL, const char*, int len) { return len > 0 ? len : 0; }
int texteditor_get_text_length(mRedactor*, int, BOOL, const char*, int count, int) { return count > 0 ? count : 0; }
