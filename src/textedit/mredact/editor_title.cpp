// Placeholder: the title prefix lands with this unit.
#include "editor_internal.h"

void mRedactor_setTitle(mRedactor*, const char*, int) {}
int mRedactor_getTitle(mRedactor*, char* buff, int) {
    if (buff) buff[0] = 0;
    return 0;
}
void texteditor_update_title(mRedactor*) {}
void texteditor_update_title_line(mRedactor*) {}
void texteditor_add_title_content(mRedactor*, int*, int*, BOOL) {}
void texteditor_clear_title_values(mRedactor* self) {
    self->title_text_idx = self->title_x = self->title_y = self->title_last_height = -1;
    self->title_paracount = self->title_last_para_text_index = -1;
    self->title_linecount = self->title_last_line_text_index = -1;
}
