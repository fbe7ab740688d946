// Placeholder: the caret follows the cursor once this unit lands.
#include "editor_internal.h"

void mRedactor_updateCaret(mRedactor*) {}
BOOL mRedactor_enableCaret(mRedactor*, BOOL) { return FALSE; }
void _update_caret(mRedactor*, te_caret_visible_proc) {}
void _update_caret_size(mRedactor*) {}
void _change_caret_size(mRedactor*) {}
