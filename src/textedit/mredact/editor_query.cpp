// Placeholder: paragraph and line queries answer their failure values until they land.
#include "editor_internal.h"

int mRedactor_getParaText(mRedactor*, int, int, int, char*) { return 0; }
int mRedactor_getLineText(mRedactor*, int, int, int, char*) { return 0; }
int mRedactor_getParaLength(mRedactor*, int, int*) { return -1; }
int mRedactor_getParaLengthInMChar(mRedactor*, int, int*) { return -1; }
int mRedactor_getLineLength(mRedactor*, int, int*, BOOL) { return -1; }
int mRedactor_getParaNum(mRedactor*) { return 0; }
int mRedactor_setCaretPosByPara(mRedactor*, unsigned, unsigned, BOOL) { return -1; }
int mRedactor_getCaretPosByPara(mRedactor*, int*, int*, int*, BOOL) { return -1; }
int mRedactor_setCaretPosByLine(mRedactor*, unsigned, unsigned, BOOL) { return -1; }
int mRedactor_getCaretPosByLine(mRedactor*, int*, int*, int*, BOOL) { return -1; }
int mRedactor_getLineCount(mRedactor*) { return -1; }
int mRedactor_setSel(mRedactor*, unsigned, unsigned, unsigned, unsigned) { return -1; }
