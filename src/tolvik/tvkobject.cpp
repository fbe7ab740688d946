/*
 * Hands out memory through wrappers that a test can make fail at a chosen attempt, and builds
 * class-based objects on top of them. Heap storage and storage given by the caller take the same
 * path: zeroed bytes, then the class pointer, the interface table pointers and the class's
 * construct call. The countdown, the attempt counter and the pause depth are plain statics,
 * changed without a lock.
 */
#include "tolvik/tvkobject.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// --- memory with a failure countdown -------------------------------------------

static long g_fail_countdown = 0;  // 0: never fail
static long g_alloc_count = 0;
static int g_alloc_paused = 0;  // pauses not yet resumed

static bool allocation_fails() {
    // A paused attempt is neither counted nor charged to the countdown.
    if (g_alloc_paused > 0) return false;
    ++g_alloc_count;
    // With a countdown of 3, two attempts pass and the third brings it to 0 and fails; later ones
    // pass again, since 0 means off.
    if (g_fail_countdown > 0 && --g_fail_countdown == 0) return true;
    return false;
}

// Size 0 asks for one byte, so null means failure and nothing else.
void* tvkMalloc(size_t n) noexcept { return allocation_fails() ? nullptr : malloc(n ? n : 1); }

void* tvkCalloc(size_t count, size_t n) noexcept {
    if (n && count > SIZE_MAX / n) return nullptr;  // the product does not fit
    return allocation_fails() ? nullptr : calloc(count ? count : 1, n ? n : 1);
}

// On failure the old block stays valid and still belongs to the caller. Size 0 becomes 1, so
// realloc is not asked to free the block.
void* tvkRealloc(void* p, size_t n) noexcept { return allocation_fails() ? nullptr : realloc(p, n ? n : 1); }

void tvkFree(void* p) noexcept { free(p); }

void tvkTestFailAllocation(long nth) noexcept { g_fail_countdown = nth > 0 ? nth : 0; }
long tvkTestAllocationCount() noexcept { return g_alloc_count; }
void tvkTestResetAllocationCount() noexcept { g_alloc_count = 0; }
void tvkTestPauseAllocations() noexcept { ++g_alloc_paused; }
void tvkTestResumeAllocations() noexcept {
    if (g_alloc_paused > 0) --g_alloc_paused;
}

// --- the root class ----------------------------------------------------------------

static void mObject_construct(mObject*, DWORD_PTR) {}
static void mObject_destroy(mObject*) {}
static DWORD mObject_hash(mObject* self) { return (DWORD)(reinterpret_cast<uintptr_t>(self) >> 3); }
static const char* mObject_toString(mObject* self, char* buffer, int size) {
    if (!buffer || size <= 0) return "";
    const char* name = self && self->_class && self->_class->typeName ? self->_class->typeName : "mObject";
    snprintf(buffer, (size_t)size, "%s@%p", name, (void*)self);
    return buffer;
}

mObjectClass* mObjectClassConstructor(mObjectClass* table) noexcept {
    table->super = nullptr;
    table->typeName = "mObject";
    table->objSize = sizeof(mObject);
    table->intfOffset = 0;
    table->construct = mObject_construct;
    table->destroy = mObject_destroy;
    table->hash = mObject_hash;
    table->toString = mObject_toString;
    return table;
}

// objSize is 0 until the constructor has filled this table, and tvkNewObjectRaw refuses such a
// class.
mObjectClass gmObjectClass = {mObjectClassConstructor, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr};

// --- objects -----------------------------------------------------------------------

// Points every interface field of a new object at its table inside the class.
static void init_interfaces(void* obj, const mObjectClass* cls) {
    uint16_t off = cls->intfOffset;
    int guard = 0;
    // Offsets count from the start of the class table and 0 ends the chain; the guard stops a
    // chain that loops after 64 steps.
    while (off != 0 && off + sizeof(IInterfaceVTable) <= 0xFFFF && guard++ < 64) {
        const char* table = reinterpret_cast<const char*>(cls) + off;
        IInterfaceVTable header;
        memcpy(&header, table, sizeof header);
        // The field must lie inside the record and after the class pointer.
        if (header._obj_offset < sizeof(mObject) || header._obj_offset + sizeof(void*) > cls->objSize) break;
        const void* tp = table;
        memcpy(static_cast<char*>(obj) + header._obj_offset, &tp, sizeof tp);
        off = header._next_offset;
    }
}

static void init_object(void* storage, const mObjectClass* cls, DWORD_PTR addData) {
    mObject* obj = static_cast<mObject*>(storage);
    // Set before construct runs, so that construct can already reach its class through the object.
    obj->_class = cls;
    init_interfaces(storage, cls);
    if (cls->construct) cls->construct(obj, addData);
}

mObject* tvkNewObjectRaw(const mObjectClass* cls, DWORD_PTR addData) noexcept {
    if (!cls || cls->objSize < sizeof(mObject)) return nullptr;
    void* storage = tvkCalloc(1, cls->objSize);
    if (!storage) return nullptr;
    init_object(storage, cls, addData);
    return static_cast<mObject*>(storage);
}

void tvkInitObjectRaw(void* storage, const mObjectClass* cls, DWORD_PTR addData) noexcept {
    if (!storage || !cls || cls->objSize < sizeof(mObject)) return;
    memset(storage, 0, cls->objSize);
    init_object(storage, cls, addData);
}

void tvkDeleteObject(mObject* obj) noexcept {
    if (!obj) return;
    // destroy sees the object whole; its storage goes back to tvkFree afterwards, so it must have
    // come from these wrappers.
    if (obj->_class && obj->_class->destroy) obj->_class->destroy(obj);
    tvkFree(obj);
}

BOOL _tolvik_vorInstanceOf(const mObject* obj, const mObjectClass* cls) noexcept {
    if (!obj || !cls) return FALSE;
    int guard = 0;
    // Starts at the object's own class, so an exact match counts, then climbs through super.
    for (const mObjectClass* c = obj->_class; c && guard < 64; c = c->super, ++guard)
        if (c == cls) return TRUE;
    return FALSE;
}
