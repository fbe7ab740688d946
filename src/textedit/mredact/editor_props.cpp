// Placeholder: properties answer the widget base's values until they land.
#include "editor_internal.h"

BOOL mRedactor_setProperty(mRedactor*, int, DWORD_PTR) { return FALSE; }
DWORD_PTR mRedactor_getProperty(mRedactor*, int) { return (DWORD_PTR)-1; }
