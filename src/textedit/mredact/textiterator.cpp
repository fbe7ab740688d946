// The text iterator: a byte cursor over one text buffer. It reads the
// buffer's storage and length at each call (nothing is cached), hands out runs
// of bytes in place, and answers the kind of byte near its position.
//
// Its position is stored as given (the buffer's getAt does not clamp it), so
// every read clamps the position into 0 .. char_len first: whatever the
// stored value, no operation reads outside the content.
#include <climits>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mredact.h"

mTextIteratorClass gmTextIteratorClass = te_class_table<mTextIteratorClass>(mTextIteratorClassConstructor);

static_assert(std::is_standard_layout_v<mTextIterator> && std::is_standard_layout_v<mTextIteratorClass>);
static_assert(offsetof(mTextIterator, ITextIterator_) == sizeof(void*));
static_assert(offsetof(mTextIteratorClass, ITextIterator) == sizeof(mObjectClass));

static int clamp_int(long long v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : (int)v; }

// The iterator behind an interface pointer, or null when it is none.
static mTextIterator* iterator_of(ITextIterator* intf) {
    mObject* obj = te_intf_obj(intf);
    return obj && _tolvik_vorInstanceOf(obj, tvk_root_table(&gmTextIteratorClass)) ? te_cast<mTextIterator>(obj)
                                                                                   : nullptr;
}

// --- moving -----------------------------------------------------------------------

static void mTextIterator_nextChar(mTextIterator* self) {
    if (self->buffer && self->index < self->buffer->char_len) ++self->index;
}

static void mTextIterator_prevChar(mTextIterator* self) {
    if (self->buffer && self->index > 0) --self->index;
}

static int mTextIterator_index(mTextIterator* self) { return self->index; }

static int mTextIterator_reset(mTextIterator* self, int charIndex) {
    if (self->buffer && charIndex >= 0 && charIndex <= self->buffer->char_len) self->index = charIndex;
    return self->index;
}

static BOOL mTextIterator_isEnd(mTextIterator* self) {
    return !self->buffer || self->index >= self->buffer->char_len;
}

static BOOL mTextIterator_isHead(mTextIterator* self) { return !self->buffer || self->index <= 0; }

// --- runs ---------------------------------------------------------------------------

// Bytes from `text` that are neither a line return nor a zero byte, at most n.
// Every layout pass reads the whole text through here. Most runs are short
// (a line of a text): where the processor has 16-byte compares, the first 256
// bytes are read 16 at a time, both bytes looked for in one pass. The rest of
// a longer run goes to the library's scans (many bytes per step), over blocks
// that double in size: the run ends at whichever of the two bytes comes
// first, and the bytes looked at stay within twice the run's length (a zero
// byte right after a position must not cost a scan to the end of the
// paragraph).
static int visible_run(const char* text, int n) {
    if (n <= 0) return 0;
    int done = 0;
#if defined(__SSE2__)
    const int head = n < 256 ? n : 256;
    const __m128i lr = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
    for (; done + 16 <= head; done += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + done));
        const int hit = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lr), _mm_cmpeq_epi8(v, zero)));
        if (hit) return done + __builtin_ctz((unsigned)hit);
    }
#endif
    for (int block = 256; done < n; block = block < (1 << 24) ? block * 2 : block) {
        int len = n - done < block ? n - done : block;
        const char* p = text + done;
        const void* lr = memchr(p, '\n', (size_t)len);
        int upto = lr ? (int)(static_cast<const char*>(lr) - p) : len;
        int visible = (int)strnlen(p, (size_t)upto);
        if (visible < upto || lr) return done + visible;
        done += len;
    }
    return n;
}

// A run from the position: the plain run is every byte up to the limit (a
// negative limit: none); the visible run stops at a line return or a zero byte
// and its text length adds the line return when the limit allows.
static const char* mTextIterator_getMore(mTextIterator* self, int* pTextLen, int* pVisibleTextLen,
                                         BOOL bAutoSkip) {
    const mTextBuffer* buffer = self->buffer;
    if (!buffer || !buffer->buffer) {
        if (pTextLen) *pTextLen = 0;
        if (pVisibleTextLen) *pVisibleTextLen = 0;
        return nullptr;
    }
    int pos = clamp_int(self->index, 0, buffer->char_len);
    const char* text = buffer->buffer + pos;
    int left = buffer->char_len - pos;
    int limit = pTextLen ? *pTextLen : -1;
    bool limited = limit >= 0 && limit <= left;
    int len;
    if (!pVisibleTextLen) {
        len = limited ? limit : left;
    } else {
        int count = visible_run(text, limited ? limit : left);
        *pVisibleTextLen = count;
        len = count;
        if (count < left && text[count] == '\n' && count != limit) ++len;
    }
    if (pTextLen) *pTextLen = len;
    if (bAutoSkip) self->index = pos + len;
    return text;
}

// --- comparing ------------------------------------------------------------------------

static ITextIterator* mTextIterator_reference(mTextIterator* self) { return te_iterator_intf(self); }

static int mTextIterator_diff(mTextIterator* self, ITextIterator* another) {
    if (!another || !another->_vtable) return 0;
    long long other = TE_ICALL(another, index);
    return clamp_int((long long)self->index - other, INT_MIN, INT_MAX);
}

static int mTextIterator_inRange(mTextIterator* self, ITextIterator* left, ITextIterator* right) {
    mTextIterator* l = iterator_of(left);
    mTextIterator* r = iterator_of(right);
    if (!l || !r || !self->buffer || l->buffer != self->buffer || r->buffer != self->buffer)
        return TXTITER_RANGE_INVALID;
    int p = self->index;
    if (l->index > p) return TXTITER_RANGE_LEFTOUT;
    if (l->index == p) return TXTITER_RANGE_LEFTEDGE;
    if (p > r->index) return TXTITER_RANGE_RIGHTOUT;
    if (p == r->index) return TXTITER_RANGE_RIGHTEDGE;
    return TXTITER_RANGE_IN;
}

// --- the rest -----------------------------------------------------------------------------

static void mTextIterator_releaseIterator(mTextIterator* self) { tvkDeleteObject(self); }

static ITextRender* mTextIterator_getTextRender(mTextIterator*) { return te_render_intf(&g_textRender); }

// The byte at index + offset, clamped into the content.
static int mTextIterator_getCharType(mTextIterator* self, int offset) {
    const mTextBuffer* buffer = self->buffer;
    if (!buffer || !buffer->buffer || buffer->char_len <= 0) return TI_OUTOFRANGE;
    int p = clamp_int((long long)self->index + offset, 0, buffer->char_len - 1);
    char c = buffer->buffer[p];
    return c == '\n' ? TI_LINERETURN : c == '\0' ? TI_EOF : TI_VISIBILE_CHAR;
}

// --- lifecycle --------------------------------------------------------------------------------

static void mTextIterator_construct(mTextIterator* self, DWORD_PTR addData) {
    gmObjectClass.construct(te_obj(self), 0);
    mTextBuffer* buffer = nullptr;
    int index = 0;
    _tolvik_vorParseConstructParams(addData, "pi", &buffer, &index);
    self->buffer = buffer;
    self->index = index;
}

mObjectClass* mTextIteratorClassConstructor(mObjectClass* table) {
    gmObjectClass.classConstructor(table);
    mTextIteratorClass* t = te_table<mTextIteratorClass>(table);
    t->base.super = &gmObjectClass;
    t->base.typeName = "mTextIterator";
    t->base.objSize = sizeof(mTextIterator);
    t->base.intfOffset = offsetof(mTextIteratorClass, ITextIterator);
    t->base.construct = TE_THUNK(mObject, mTextIterator_construct);

    ITextIteratorVTable& v = t->ITextIterator;
    v._ITextIterator_obj_offset = offsetof(mTextIterator, ITextIterator_);
    v._ITextIterator_next_offset = 0;
    v.nextChar = TE_THUNK(mObject, mTextIterator_nextChar);
    v.prevChar = TE_THUNK(mObject, mTextIterator_prevChar);
    v.index = TE_THUNK(mObject, mTextIterator_index);
    v.reset = TE_THUNK(mObject, mTextIterator_reset);
    v.isEnd = TE_THUNK(mObject, mTextIterator_isEnd);
    v.isHead = TE_THUNK(mObject, mTextIterator_isHead);
    v.getMore = TE_THUNK(mObject, mTextIterator_getMore);
    v.reference = TE_THUNK(mObject, mTextIterator_reference);
    v.diff = TE_THUNK(mObject, mTextIterator_diff);
    v.inRange = TE_THUNK(mObject, mTextIterator_inRange);
    v.releaseIterator = TE_THUNK(mObject, mTextIterator_releaseIterator);
    v.getTextRender = TE_THUNK(mObject, mTextIterator_getTextRender);
    v.getCharType = TE_THUNK(mObject, mTextIterator_getCharType);
    return table;
}
