// The text buffer: the whole content of one control as one contiguous block of
// bytes, changed only through replace, which then tells every observer.
//
// Storage rule: the capacity is a multiple of 80 (rounded up from what is
// needed), the first block is zero-filled, later ones are resized; after a
// replace whose storage requests succeeded at most 239 bytes are spare,
// because a replace that leaves more than 160 spare bytes shrinks the block
// to the content plus 160, rounded up.
//
// Allocation failures never lose content: a replace whose storage cannot grow
// changes nothing, tells nobody and inserts nothing; a shrink that fails keeps
// the larger block (still valid; the next replace tries again).
//
// A replace either completes or changes nothing: an observer that cannot take
// the change (it ran out of memory laying it out) answers FALSE, and the
// buffer puts the deleted bytes back (kept aside for that while the observers
// run), tells the observers that had taken the change of its undoing, and
// answers 0. The block shrinks only after the observers have answered, so
// that the undoing always has room.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <functional>

#include "../te_check.h"
#include "mredact.h"

mTextBufferClass gmTextBufferClass = te_class_table<mTextBufferClass>(mTextBufferClassConstructor);

static_assert(std::is_standard_layout_v<mTextBuffer> && std::is_standard_layout_v<mTextBufferClass>);
static_assert(offsetof(mTextBuffer, ITextBuffer_) == sizeof(void*));
static_assert(offsetof(mTextBufferClass, ITextBuffer) == sizeof(mObjectClass));

static const int TEXTBUFFER_STEP = 80;   // capacities are multiples of this
static const int TEXTBUFFER_SLACK = 160;  // more spare bytes than this: shrink
// The largest capacity that is a multiple of the step and fits an int.
static const int TEXTBUFFER_MAX_CAPACITY = INT_MAX / TEXTBUFFER_STEP * TEXTBUFFER_STEP;

// --- storage -----------------------------------------------------------------------

// Makes the capacity n rounded up to the step (n <= 0: nothing to do). The
// first block is allocated zero-filled, later ones resized; the content
// survives. On failure the old block stays as it was and the answer is false.
static bool alloc_str_buffer(mTextBuffer* self, int n) {
    if (n <= 0) return true;
    if (n > TEXTBUFFER_MAX_CAPACITY) return false;
    int capacity = (int)(((long long)n + TEXTBUFFER_STEP - 1) / TEXTBUFFER_STEP * TEXTBUFFER_STEP);
    if (self->buffer && capacity == self->max_size) return true;
    char* block = self->buffer ? static_cast<char*>(tvkRealloc(self->buffer, (size_t)capacity))
                               : static_cast<char*>(tvkCalloc(1, (size_t)capacity));
    if (!block) return false;
    self->buffer = block;
    self->max_size = capacity;
    return true;
}

static void free_str_buffer(mTextBuffer* self) {
    tvkFree(self->buffer);
    self->buffer = nullptr;
    self->max_size = 0;
    self->char_len = 0;
}

// Cuts the block down when more than the slack is spare. A failed shrink is
// remembered so that the checker knows the spare-bytes bound is not held.
static void shrink_str_buffer(mTextBuffer* self) {
    int spare = self->max_size - self->char_len;
    if (!self->buffer || spare <= TEXTBUFFER_SLACK) {
        self->shrink_deferred = FALSE;
        return;
    }
    self->shrink_deferred = alloc_str_buffer(self, self->char_len + TEXTBUFFER_SLACK) ? FALSE : TRUE;
}

// Initial text of construction: len bytes (strncpy semantics, so copying stops
// at the string's terminator) and a terminating zero that is part of the
// content.
static void set_textbuffer(mTextBuffer* self, const char* text, int len) {
    if (len <= 0 || len >= INT_MAX) return;
    if (self->max_size < len + 1 && !alloc_str_buffer(self, len + 1)) return;
    strncpy(self->buffer, text, (size_t)len);
    self->buffer[len] = '\0';
    self->char_len = len + 1;
}

// --- observers ---------------------------------------------------------------------

// Tells the observers of a change in list order; answers the one that refused
// it (null when every one took it).
static mTextBufferObserverNode* update_observers(mTextBuffer* self, int begin, int delcount, int insertcount,
                                                 mTextBufferObserverNode* until = nullptr) {
    for (mTextBufferObserverNode* node = self->observers; node && node != until; node = node->next) {
        ITextBufferObserver* observer = node->observer;
        if (observer && observer->_vtable && observer->_vtable->onTextChanged &&
            !TE_ICALL(observer, onTextChanged, begin, delcount, insertcount))
            return node;
    }
    return nullptr;
}

static mTextBufferObserverNode* find_observer(const mTextBuffer* self, const ITextBufferObserver* observer) {
    for (mTextBufferObserverNode* node = self->observers; node; node = node->next)
        if (node->observer == observer) return node;
    return nullptr;
}

// --- replace -----------------------------------------------------------------------

// True when str points into the buffer's own storage: the bytes must then be
// copied out before the block moves or the tail shifts over them.
static bool points_into_storage(const mTextBuffer* self, const char* str) {
    if (!self->buffer || !str) return false;
    std::less<const char*> before;
    return !before(str, self->buffer) && before(str, self->buffer + self->max_size);
}

static int insert_length(const char* str, int str_count) {
    if (!str) return 0;
    if (str_count > 0) return str_count;
    size_t n = strlen(str);
    return n > (size_t)INT_MAX ? -1 : (int)n;  // -1: too long to insert
}

// Stores the inserted bytes, a carriage return as a line return: the bytes
// between carriage returns are copied as blocks (a loaded file is copied at
// the library's speed, not a byte a step).
static void copy_insert(char* dst, const char* src, int n) {
    int i = 0;
    while (i < n) {
        const void* cr = memchr(src + i, '\r', (size_t)(n - i));
        int upto = cr ? (int)(static_cast<const char*>(cr) - src) : n;
        memmove(dst + i, src + i, (size_t)(upto - i));
        if (upto == n) break;
        dst[upto] = '\n';
        i = upto + 1;
    }
}

// The change itself, with every argument clamped and the storage already
// large enough (for the old and the new content alike).
static void apply_replace(mTextBuffer* self, int at, int count, const char* str, int insert, int newlen) {
    if (insert != count && at + count < self->char_len)
        memmove(self->buffer + at + insert, self->buffer + at + count, (size_t)(self->char_len - at - count));
    self->char_len = newlen;
    if (insert > 0) copy_insert(self->buffer + at, str, insert);
}

// The deleted bytes of a replace, kept while the observers decide, without
// allocating where it can be helped: the first k = min(count, insert) of them,
// which the inserted bytes overwrite, in place when few (a keystroke) or in a
// block of their own; when the text shrinks, the rest of them go past the new
// content: copied when few, else into the block's spare room past the old
// content when it has enough, else rotated there in place behind the tail.
struct te_kept_bytes {
    enum { kInline = 64 };
    enum Where { INLINE, SPARE, ROTATED };
    char head_small[kInline];
    char* head = head_small;
    int k = 0;
    char rest_small[kInline];
    int rest = 0;
    Where where = INLINE;
    te_kept_bytes() = default;
    te_kept_bytes(const te_kept_bytes&) = delete;
    te_kept_bytes& operator=(const te_kept_bytes&) = delete;
    ~te_kept_bytes() {
        if (head != head_small) tvkFree(head);
    }
};

// Sets the deleted bytes aside (k = min(count, insert) of them first); false,
// with nothing changed, when their block cannot be had.
static bool keep_deleted(mTextBuffer* self, int at, int count, int insert, te_kept_bytes* kept) {
    kept->k = count < insert ? count : insert;
    kept->rest = count - kept->k;
    if (kept->k > te_kept_bytes::kInline) {
        kept->head = static_cast<char*>(tvkMalloc((size_t)kept->k));
        if (!kept->head) {
            kept->head = kept->head_small;
            return false;
        }
    }
    if (kept->k > 0) memcpy(kept->head, self->buffer + at, (size_t)kept->k);
    if (kept->rest <= 0) return true;
    char* rest = self->buffer + at + kept->k;
    if (kept->rest <= te_kept_bytes::kInline) {
        memcpy(kept->rest_small, rest, (size_t)kept->rest);
        kept->where = te_kept_bytes::INLINE;
    } else if (self->max_size - self->char_len >= kept->rest) {
        memcpy(self->buffer + self->char_len, rest, (size_t)kept->rest);
        kept->where = te_kept_bytes::SPARE;
    } else {
        // The tail moves to where the inserted bytes end, the rest behind it.
        std::rotate(rest, rest + kept->rest, self->buffer + self->char_len);
        kept->where = te_kept_bytes::ROTATED;
    }
    return true;
}

// Puts the old content back after a replace of `count` bytes at `at` by
// `insert` bytes that keep_deleted prepared and apply_replace carried out.
static void undo_replace(mTextBuffer* self, int at, int count, int insert, int oldlen, const te_kept_bytes& kept) {
    char* b = self->buffer;
    int newlen = self->char_len;
    if (kept.rest > 0 && kept.where == te_kept_bytes::ROTATED) {
        std::rotate(b + at + kept.k, b + newlen, b + oldlen);
    } else {
        if (insert != count && at + insert < newlen) memmove(b + at + count, b + at + insert, (size_t)(newlen - at - insert));
        if (kept.rest > 0)
            memcpy(b + at + kept.k, kept.where == te_kept_bytes::INLINE ? kept.rest_small : b + oldlen, (size_t)kept.rest);
    }
    if (kept.k > 0) memcpy(b + at, kept.head, (size_t)kept.k);
    self->char_len = oldlen;
}

static int mTextBuffer_replace(mTextBuffer* self, int at, int count, const char* str, int str_count) {
    if (at < 0 || at > self->char_len) at = self->char_len;
    int insert = insert_length(str, str_count);
    if (insert < 0) return 0;
    if (count < 0) count = 0;
    if (count > self->char_len - at) count = self->char_len - at;
    int kept_len = self->char_len - count;
    if (insert > INT_MAX - kept_len) return 0;  // the content would not fit an int
    int newlen = kept_len + insert;

    char* copy = nullptr;
    if (insert > 0 && points_into_storage(self, str)) {
        copy = static_cast<char*>(tvkMalloc((size_t)insert));
        if (!copy) return 0;
        memcpy(copy, str, (size_t)insert);
        str = copy;
    }
    // With observers the change may be refused: its deleted bytes go aside
    // first, then the block grows (a text that grows keeps nothing past it).
    te_kept_bytes kept;
    if ((self->observers && !keep_deleted(self, at, count, insert, &kept)) ||
        (insert > count && newlen >= self->max_size && !alloc_str_buffer(self, newlen))) {
        tvkFree(copy);
        return 0;
    }
    int oldlen = self->char_len;
    if (kept.rest > 0 && kept.where == te_kept_bytes::ROTATED) {
        copy_insert(self->buffer + at, str, insert);  // the tail already stands after it
        self->char_len = newlen;
    } else {
        apply_replace(self, at, count, str, insert, newlen);
    }
    tvkFree(copy);
    mTextBufferObserverNode* refused = update_observers(self, at, count, insert);
    if (refused) {
        undo_replace(self, at, count, insert, oldlen, kept);
        update_observers(self, at, insert, count, refused);
        insert = 0;
    }
    shrink_str_buffer(self);
    return insert;
}

// --- reading -------------------------------------------------------------------------

static int mTextBuffer_getText(mTextBuffer* self, int at, char* str_buffer, int str_count) {
    if (!str_buffer || str_count <= 0) return 0;
    str_buffer[0] = '\0';
    if (at < 0 || at >= self->char_len) return 0;
    int len = str_count < self->char_len - at ? str_count : self->char_len - at;
    strncpy(str_buffer, self->buffer + at, (size_t)len);
    str_buffer[len] = '\0';
    return len;
}

static int mTextBuffer_getCount(mTextBuffer* self) { return self->char_len; }

static ITextIterator* mTextBuffer_getAt(mTextBuffer* self, int charIndex) {
    mTextIterator* it = te_cast<mTextIterator>(tvkNewObjectArgs(&gmTextIteratorClass, 2, self, charIndex));
    return te_iterator_intf(it);
}

// --- observers -------------------------------------------------------------------------

static BOOL mTextBuffer_addObserver(mTextBuffer* self, ITextBufferObserver* observer) {
    if (!observer) return FALSE;
    if (find_observer(self, observer)) return TRUE;
    auto node = static_cast<mTextBufferObserverNode*>(tvkCalloc(1, sizeof(mTextBufferObserverNode)));
    if (!node) return FALSE;
    node->observer = observer;
    node->next = self->observers;
    self->observers = node;
    return TRUE;
}

static BOOL mTextBuffer_removeObserver(mTextBuffer* self, ITextBufferObserver* observer) {
    for (mTextBufferObserverNode** link = &self->observers; *link; link = &(*link)->next) {
        mTextBufferObserverNode* node = *link;
        if (node->observer != observer) continue;
        *link = node->next;
        tvkFree(node);
        return TRUE;
    }
    return FALSE;
}

// --- searching and case --------------------------------------------------------------

static int find_line_return(const mTextBuffer* self, int start) {
    const void* hit = memchr(self->buffer + start, '\n', (size_t)(self->char_len - start));
    return hit ? (int)(static_cast<const char*>(hit) - self->buffer) : -1;
}

// Every start position from `start` on is tried, up to a match that ends with
// the last byte of the content.
static int findnstr(const mTextBuffer* self, int start, const char* str, int str_count) {
    const char* text = self->buffer;
    for (int p = start; str_count <= self->char_len - p; ++p) {
        const void* first = memchr(text + p, (unsigned char)str[0], (size_t)(self->char_len - str_count - p + 1));
        if (!first) return -1;
        p = (int)(static_cast<const char*>(first) - text);
        if (memcmp(text + p, str, (size_t)str_count) == 0) return p;
    }
    return -1;
}

static int mTextBuffer_find(mTextBuffer* self, int start, const char* str, int str_count) {
    if (!str || str_count == 0) return -1;
    if (start < 0) start = 0;
    if (start >= self->char_len) return -1;
    if (str == TE_FIND_LINERETURN || str == TE_FIND_EOF) return find_line_return(self, start);
    if (str_count < 0) {
        size_t n = strlen(str);
        if (n > (size_t)INT_MAX) return -1;
        str_count = (int)n;
    }
    if (str_count == 0) return -1;
    return findnstr(self, start, str, str_count);
}

static int mTextBuffer_setCase(mTextBuffer* self, int start, int len, BOOL bupper) {
    if (!self->buffer) return 0;
    if (start < 0) start = 0;
    if (start >= self->char_len) return 0;
    int left = self->char_len - start;
    if (len < 0 || len > left) len = left;
    unsigned char* p = reinterpret_cast<unsigned char*>(self->buffer + start);
    for (int i = 0; i < len; ++i) p[i] = (unsigned char)(bupper ? toupper(p[i]) : tolower(p[i]));
    return len;
}

// --- lifecycle -------------------------------------------------------------------------

static void mTextBuffer_construct(mTextBuffer* self, DWORD_PTR addData) {
    gmObjectClass.construct(te_obj(self), 0);
    const char* text = nullptr;
    int len = 0;
    _tolvik_vorParseConstructParams(addData, "si", &text, &len);
    if (!text) return;
    if (len <= 0) {
        size_t n = strlen(text);
        if (n >= (size_t)INT_MAX) return;
        len = (int)n;
    }
    set_textbuffer(self, text, len);
}

static void mTextBuffer_destroy(mTextBuffer* self) {
    if (self->buffer) free_str_buffer(self);
    while (mTextBufferObserverNode* node = self->observers) {
        self->observers = node->next;
        tvkFree(node);
    }
    gmObjectClass.destroy(te_obj(self));
}

// --- checker -----------------------------------------------------------------------------

static bool check_fail(char* why, size_t n, const char* what) { return te_check_fail(why, n, "%s", what); }

// Counts the observer list with a bounded walk (a cycle never ends) and looks
// for a node that appears twice or holds no observer.
static bool check_observers(const mTextBuffer* self, char* why, size_t n) {
    const mTextBufferObserverNode* slow = self->observers;
    const mTextBufferObserverNode* fast = self->observers;
    while (fast && fast->next) {
        slow = slow->next;
        fast = fast->next->next;
        if (slow == fast) return check_fail(why, n, "observer list has a cycle");
    }
    for (const mTextBufferObserverNode* a = self->observers; a; a = a->next) {
        if (!a->observer) return check_fail(why, n, "observer node without observer");
        for (const mTextBufferObserverNode* b = a->next; b; b = b->next)
            if (b->observer == a->observer) return check_fail(why, n, "observer listed twice");
    }
    return true;
}

bool textbuffer_check(const mTextBuffer* self, char* why, size_t n) {
    if (why && n) why[0] = '\0';
    if (!self) return check_fail(why, n, "no buffer");
    if (self->char_len < 0) return check_fail(why, n, "char_len < 0");
    if (self->char_len > self->max_size) return check_fail(why, n, "char_len > max_size");
    if (!self->buffer) {
        if (self->max_size != 0) return check_fail(why, n, "max_size != 0 without storage");
    } else {
        if (self->max_size <= 0 || self->max_size % TEXTBUFFER_STEP != 0)
            return check_fail(why, n, "max_size not a positive multiple of 80");
        if (!self->shrink_deferred && self->max_size - self->char_len > TEXTBUFFER_SLACK + TEXTBUFFER_STEP - 1)
            return check_fail(why, n, "more than 239 spare bytes");
    }
    return check_observers(self, why, n);
}

// --- the class table ---------------------------------------------------------------------

mObjectClass* mTextBufferClassConstructor(mObjectClass* table) {
    gmObjectClass.classConstructor(table);
    mTextBufferClass* t = te_table<mTextBufferClass>(table);
    t->base.super = &gmObjectClass;
    t->base.typeName = "mTextBuffer";
    t->base.objSize = sizeof(mTextBuffer);
    t->base.intfOffset = offsetof(mTextBufferClass, ITextBuffer);
    t->base.construct = TE_THUNK(mObject, mTextBuffer_construct);
    t->base.destroy = TE_THUNK(mObject, mTextBuffer_destroy);

    ITextBufferVTable& v = t->ITextBuffer;
    v._ITextBuffer_obj_offset = offsetof(mTextBuffer, ITextBuffer_);
    v._ITextBuffer_next_offset = 0;
    v.replace = TE_THUNK(mObject, mTextBuffer_replace);
    v.getText = TE_THUNK(mObject, mTextBuffer_getText);
    v.getCount = TE_THUNK(mObject, mTextBuffer_getCount);
    v.getAt = TE_THUNK(mObject, mTextBuffer_getAt);
    v.addObserver = TE_THUNK(mObject, mTextBuffer_addObserver);
    v.removeObserver = TE_THUNK(mObject, mTextBuffer_removeObserver);
    v.find = TE_THUNK(mObject, mTextBuffer_find);
    v.setCase = TE_THUNK(mObject, mTextBuffer_setCase);
    return table;
}
