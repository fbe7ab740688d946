// Placeholder: the renderer's operations answer their failure values until
// the renderer lands.
#include "mredact.h"

mTextRenderClass gmTextRenderClass = te_class_table<mTextRenderClass>(mTextRenderClassConstructor);
mTextRender g_textRender;

static int render_calc(mObject*, HDC, ITextIterator*, int, int*, const RECT*, RECT*) { return 0; }
static int render_draw(mObject*, HDC, int, int, ITextIterator*, int) { return 0; }
static int render_bytelen(mObject*, HDC, ITextIterator*, int*) { return 0; }
static int render_count(mObject*, HDC, ITextIterator*, int*) { return 0; }
static int render_caret(mObject*, HDC, ITextIterator*, int*, int*) { return 1; }

mObjectClass* mTextRenderClassConstructor(mObjectClass* table) {
    gmObjectClass.classConstructor(table);
    mTextRenderClass* t = te_table<mTextRenderClass>(table);
    t->base.super = &gmObjectClass;
    t->base.typeName = "mTextRender";
    t->base.objSize = sizeof(mTextRender);
    t->base.intfOffset = offsetof(mTextRenderClass, ITextRender);
    t->ITextRender._ITextRender_obj_offset = offsetof(mTextRender, ITextRender_);
    t->ITextRender._ITextRender_next_offset = 0;
    t->ITextRender.calc = render_calc;
    t->ITextRender.draw = render_draw;
    t->ITextRender.getTextByteLen = render_bytelen;
    t->ITextRender.getTextCount = render_count;
    t->ITextRender.getCaretSize = render_caret;
    tvk_initObject(&g_textRender, &gmTextRenderClass);
    return table;
}
