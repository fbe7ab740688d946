// Placeholder: ruled lines are drawn once this unit lands.
#include "editor_internal.h"

BOOL mRedactor_needLineDecorative(mRedactor*) { return FALSE; }
void mRedactor_lineDecorative(mRedactor*, int, int, int, int, int, HDC) {}
void TextEditorDrawLinesDecorative(mRedactor*, HDC, int, int, int, int) {}
