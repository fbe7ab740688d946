// The text interfaces of the editor: the buffer and its observers, the byte
// iterator, the renderer, the layout and the layout's drawing context, with
// their enumerations and callback types.
//
// Every interface is a record with one field, `_vtable`, pointing at a table
// embedded in the implementing class's table. The table starts with two
// 16-bit words (where the object's field for this interface lies, where the
// next interface table begins) and then holds the operations, which receive
// the object (not the interface pointer) as `self`. Call them with
// TE_ICALL(intf, op, ...).
//
// Units: a byte index counts bytes of the buffer ("str" names), a character
// index counts characters as the renderer groups bytes ("text" names). A line
// return is the byte 0x0A and counts as one character.
#pragma once

#include "object.h"
#include "tolvik/tolvik.h"

struct ITextIterator;
struct ITextRender;

// --- buffer observer -------------------------------------------------------------

// onTextChanged answers FALSE when the observer cannot take the change (it
// ran out of memory): its own state is then as before the change, and the
// buffer undoes the change (see mTextBuffer_replace).
struct ITextBufferObserverVTable {
    uint16_t _ITextBufferObserver_obj_offset;
    uint16_t _ITextBufferObserver_next_offset;
    BOOL (*onTextChanged)(mObject* self, int begin, int delcount, int insertcount);
};
struct ITextBufferObserver {
    const ITextBufferObserverVTable* _vtable;
};

// --- buffer --------------------------------------------------------------------------

// Marker values for ITextBuffer::find that search for a line return.
#define TE_FIND_LINERETURN ((const char*)(uintptr_t)1)
#define TE_FIND_EOF ((const char*)(uintptr_t)2)

struct ITextBufferVTable {
    uint16_t _ITextBuffer_obj_offset;
    uint16_t _ITextBuffer_next_offset;
    int (*replace)(mObject* self, int at, int count, const char* str, int str_count);
    int (*getText)(mObject* self, int at, char* str_buffer, int str_count);
    int (*getCount)(mObject* self);
    ITextIterator* (*getAt)(mObject* self, int charIndex);
    BOOL (*addObserver)(mObject* self, ITextBufferObserver* observer);
    BOOL (*removeObserver)(mObject* self, ITextBufferObserver* observer);
    int (*find)(mObject* self, int start, const char* str, int str_count);
    int (*setCase)(mObject* self, int start, int len, BOOL bupper);
};
struct ITextBuffer {
    const ITextBufferVTable* _vtable;
};

// --- iterator ----------------------------------------------------------------------

enum {
    TI_OUTOFRANGE = -1,
    TI_VISIBILE_CHAR = 0,
    TI_LINERETURN = 1,
    TI_EOF = 2,
};

enum {
    TXTITER_RANGE_INVALID = -1,
    TXTITER_RANGE_IN = 0,
    TXTITER_RANGE_LEFTEDGE = 1,
    TXTITER_RANGE_RIGHTEDGE = 2,
    TXTITER_RANGE_LEFTOUT = 3,
    TXTITER_RANGE_RIGHTOUT = 4,
};

struct ITextIteratorVTable {
    uint16_t _ITextIterator_obj_offset;
    uint16_t _ITextIterator_next_offset;
    void (*nextChar)(mObject* self);
    void (*prevChar)(mObject* self);
    int (*index)(mObject* self);
    int (*reset)(mObject* self, int charIndex);
    BOOL (*isEnd)(mObject* self);
    BOOL (*isHead)(mObject* self);
    const char* (*getMore)(mObject* self, int* pTextLen, int* pVisibleTextLen, BOOL bAutoSkip);
    ITextIterator* (*reference)(mObject* self);
    int (*diff)(mObject* self, ITextIterator* another);
    int (*inRange)(mObject* self, ITextIterator* left, ITextIterator* right);
    void (*releaseIterator)(mObject* self);
    ITextRender* (*getTextRender)(mObject* self);
    int (*getCharType)(mObject* self, int offset);
};
struct ITextIterator {
    const ITextIteratorVTable* _vtable;
};

// --- renderer ------------------------------------------------------------------------

struct ITextRenderVTable {
    uint16_t _ITextRender_obj_offset;
    uint16_t _ITextRender_next_offset;
    int (*calc)(mObject* self, HDC hdc, ITextIterator* begin, int str_count, int* ptext_count,
                const RECT* maxBound, RECT* bound);
    int (*draw)(mObject* self, HDC hdc, int x, int y, ITextIterator* text, int str_count);
    int (*getTextByteLen)(mObject* self, HDC hdc, ITextIterator* it, int* ptext_count);
    int (*getTextCount)(mObject* self, HDC hdc, ITextIterator* it, int* pstr_len);
    int (*getCaretSize)(mObject* self, HDC hdc, ITextIterator* it, int* pwidth, int* pheight);
};
struct ITextRender {
    const ITextRenderVTable* _vtable;
};

// --- layout --------------------------------------------------------------------------

// One line rectangle in content coordinates and its number (-1 below the text).
typedef void (*CB_LINE_PROC)(mObject* owner, int x, int y, int w, int h, int lineNo, void* user_param);
typedef BOOL (*CB_NODE_PROC)(mObject* owner, mObject* node, void* user_param);

struct ITextLayoutVTable {
    uint16_t _ITextLayout_obj_offset;
    uint16_t _ITextLayout_next_offset;
    // First slot: the same operation as ITextBufferObserver's, so the layout's
    // ITextLayout pointer serves as its buffer observer.
    BOOL (*onTextChanged)(mObject* self, int begin, int delCount, int insertCount);
    int (*getCharIndex)(mObject* self, int* px, int* py, int* plineHeight, int* pstr_index);
    int (*getCharPos)(mObject* self, int index, int* px, int* py, int* plineHeight, BOOL bAsText);
    BOOL (*getTextBoundSize)(mObject* self, int* cx, int* cy);
    BOOL (*setCursor)(mObject* self, int text_index, BOOL isSel);
    int (*setCursorPos)(mObject* self, int x, int y, BOOL isSel);
    int (*getCursor)(mObject* self, int* px, int* py, int* pcursorHeight, BOOL isSel);
    void (*draw)(mObject* self, HDC hdc, int x, int y, int width, int height);
    int (*getLineHeight)(mObject* self, int textindex);
    void (*reset)(mObject* self);
    int (*textCount2Len)(mObject* self, int text_index, int text_count, int* plen);
    int (*textLen2Count)(mObject* self, int str_index, int str_len, int* ptext_count, int* poutstr_index,
                         int* poutstr_count);
    void (*foreachLine)(mObject* self, int x, int y, int maxWidth, int maxHeight, CB_LINE_PROC proc,
                        mObject* proc_owern, void* user_param);
    void (*travelNode)(mObject* self, CB_NODE_PROC proc, mObject* proc_owern, void* user_param);
    PLOGFONT (*getReleatedFont)(mObject* self, int idx, BOOL isText);
    int (*getParaByIndex)(mObject* self, int index, int* pcol, BOOL bText);
    int (*getLineByIndex)(mObject* self, int index, int* pcol, BOOL bText);
    int (*getIndexByPara)(mObject* self, int paraNo, int col, BOOL* outOfRange, BOOL bText);
    int (*getIndexByLine)(mObject* self, int lineIdx, int col, BOOL* outOfRange, BOOL bText);
};
struct ITextLayout {
    const ITextLayoutVTable* _vtable;
};
static_assert(offsetof(ITextLayoutVTable, onTextChanged) == offsetof(ITextBufferObserverVTable, onTextChanged));

// --- layout context --------------------------------------------------------------

enum {
    TEXTMETRICS_MAXWIDTH = 0,       // width limit of a line
    TEXTMETRICS_MAXHEIGHT = 1,      // visible height
    TEXTMETRICS_LINESPACE = 2,      // pixels added to every measured line height
    TEXTMETRICS_DEFLINEHEIGHT = 3,  // height of the empty last line
    TEXTMETRICS_INKMARGIN = 4,      // how far beside changed text its repaint reaches (0: not at all)
};
// The TEXTMETRICS_MAXWIDTH of a context that does not wrap: wider than any
// line (2^30 - 1, so that it added to a coordinate stays within int).
enum { TE_NO_WRAP = 0x3FFFFFFF };

struct ITextLayoutContextVTable {
    uint16_t _ITextLayoutContext_obj_offset;
    uint16_t _ITextLayoutContext_next_offset;
    int (*getMetrics)(mObject* self, int type);
    void (*setupDC)(mObject* self, HDC hdc);
    void (*beginSelection)(mObject* self, HDC hdc);
    void (*endSelection)(mObject* self, HDC hdc);
    HDC (*getDC)(mObject* self);
    void (*contentPosToDCPos)(mObject* self, HDC hdc, int* x, int* y);
    void (*releaseDC)(mObject* self, HDC hdc);
    void (*updateCaret)(mObject* self);
    void (*update)(mObject* self, BOOL bUpdateImdiate);
};
struct ITextLayoutContext {
    const ITextLayoutContextVTable* _vtable;
};
