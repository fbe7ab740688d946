// Placeholder: keyboard input lands with this unit.
#include "editor_internal.h"

int mRedactor_onKeyDown(mRedactor*, int, DWORD) { return 1; }
int mRedactor_onChar(mRedactor*, int, DWORD) { return 0; }
int texteditor_get_text_char_size(mRedactor*, int) { return 0; }
