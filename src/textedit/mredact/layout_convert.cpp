// Placeholder: position conversions answer their failure values until they land.
#include "layout_internal.h"

int mTextLayout_textCount2Len(mTextLayout*, int, int, int* plen) {
    if (plen) *plen = 0;
    return -1;
}
int mTextLayout_textLen2Count(mTextLayout*, int, int, int* ptext_count, int*, int* poutstr_count) {
    if (ptext_count) *ptext_count = 0;
    if (poutstr_count) *poutstr_count = 0;
    return -1;
}
int mTextLayout_getParaByIndex(mTextLayout*, int, int* pcol, BOOL) {
    if (pcol) *pcol = 0;
    return 0;
}
int mTextLayout_getLineByIndex(mTextLayout*, int, int* pcol, BOOL) {
    if (pcol) *pcol = 0;
    return 0;
}
int mTextLayout_getIndexByPara(mTextLayout*, int, int, BOOL*, BOOL) { return 0; }
int mTextLayout_getIndexByLine(mTextLayout*, int, int, BOOL*, BOOL) { return 0; }
