// Placeholder: mouse input lands with this unit.
#include "editor_internal.h"

int mRedactor_onLButtonDown(mRedactor*, int, int, DWORD) { return 0; }
int mRedactor_onLButtonUp(mRedactor*, int, int, DWORD) { return 0; }
int mRedactor_onMouseMove(mRedactor*, int, int, DWORD) { return 0; }
int mRedactor_onLButtonDBClk(mRedactor*, int, int, DWORD) { return 0; }
