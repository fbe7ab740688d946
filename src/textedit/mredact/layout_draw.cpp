// Placeholder: drawing and line enumeration draw nothing until they land.
#include "layout_internal.h"

void mTextLayout_draw(mTextLayout*, HDC, int, int, int, int) {}
BOOL mTextLayout_getTextBoundSize(mTextLayout*, int* cx, int* cy) {
    if (cx) *cx = 0;
    if (cy) *cy = 0;
    return TRUE;
}
int mTextLayout_getLineHeight(mTextLayout*, int) { return 0; }
void mTextLayout_foreachLine(mTextLayout*, int, int, int, int, CB_LINE_PROC, mObject*, void*) {}
void mTextLayout_travelNode(mTextLayout*, CB_NODE_PROC, mObject*, void*) {}
PLOGFONT mTextLayout_getReleatedFont(mTextLayout*, int, BOOL) { return nullptr; }
