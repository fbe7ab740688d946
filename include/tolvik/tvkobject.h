// Tolvik object runtime: the root class, object allocation, in-place
// initialisation, deletion, construction arguments and the instance test.
//
// Every object is a plain record whose first field is a pointer to its class
// table; a derived record begins with its super's record, a derived class
// table with its super's table. Interface tables are embedded in class tables:
// `intfOffset` locates the first one and each table's `_next_offset` the next,
// and every table starts with two 16-bit words (the object's pointer field for
// the interface, the next table). The runtime fills those pointer fields when
// it creates an object.
//
// Construction arguments: `tvkNewObject` hands `addData` to `construct`
// unchanged; `tvkNewObjectArgs` hands the address of a typed argument list
// instead, which `construct` reads with `_tolvik_vorParseConstructParams`.
// `addData` 0 means "no list", and parsing then leaves the outputs untouched.
//
// All memory of the system goes through tvkMalloc/tvkCalloc/tvkRealloc, so a
// test can make the N-th allocation fail and walk every out-of-memory path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Everything declared below is exported from the shared libraries.
#pragma GCC visibility push(default)

typedef int BOOL;
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
typedef uint32_t DWORD;
typedef uintptr_t DWORD_PTR;  // any word that may carry a pointer
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

struct mObjectClass;

// Base record. Must be first in every object record.
struct mObject {
    const mObjectClass* _class;
};

typedef mObjectClass* (*PClassConstructor)(mObjectClass* table);

// Root class table. Must be first in every class table.
struct mObjectClass {
    PClassConstructor classConstructor;  // the only field set statically
    mObjectClass* super;                 // gmObjectClass for direct descendants
    const char* typeName;
    uint16_t objSize;     // bytes the runtime allocates for one object
    uint16_t intfOffset;  // first embedded interface table, 0 for none
    void (*construct)(mObject* self, DWORD_PTR addData);
    void (*destroy)(mObject* self);
    DWORD (*hash)(mObject* self);
    const char* (*toString)(mObject* self, char* buffer, int size);
};

// The two words every interface table begins with (under its own names).
struct IInterfaceVTable {
    uint16_t _obj_offset;   // offset of the object's pointer field for it
    uint16_t _next_offset;  // next interface table in the class table, 0: last
};

extern mObjectClass gmObjectClass;
mObjectClass* mObjectClassConstructor(mObjectClass* table) noexcept;

// --- construction arguments -------------------------------------------------

struct tvkArg {
    enum Kind : int { Pointer, Integer } kind;
    const void* p;
    long long i;
};

struct tvkArgList {
    int count;
    const tvkArg* items;
};

namespace tvk_detail {
inline tvkArg make_arg(std::nullptr_t) { return {tvkArg::Pointer, nullptr, 0}; }
template <class T>
tvkArg make_arg(T* p) { return {tvkArg::Pointer, (const void*)p, 0}; }
template <class T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, int> = 0>
tvkArg make_arg(T v) { return {tvkArg::Integer, nullptr, (long long)v}; }

inline bool arg_at(const tvkArgList* list, const char* fmt, int i, char want, const tvkArg** out) {
    if (!list || !fmt || i < 0 || i >= list->count || (size_t)i >= strlen(fmt)) return false;
    char f = fmt[i];
    if (want == 'p' ? (f != 'p' && f != 's') : f != want) return false;
    *out = &list->items[i];
    return true;
}
template <class T>
void parse_one(const tvkArgList* list, const char* fmt, int i, T** out) {
    const tvkArg* a;
    if (out && arg_at(list, fmt, i, 'p', &a)) *out = a->kind == tvkArg::Pointer ? (T*)a->p : (T*)nullptr;
}
inline void parse_one(const tvkArgList* list, const char* fmt, int i, int* out) {
    const tvkArg* a;
    if (out && arg_at(list, fmt, i, 'i', &a) && a->kind == tvkArg::Integer) *out = (int)a->i;
}
}  // namespace tvk_detail

// Reads the arguments in format order: "p" a pointer, "i" an int, "s" a
// string pointer, one output pointer per letter. With addData 0 (an object
// made by tvkNewObject) the outputs keep their preset values.
template <class... Out>
void _tolvik_vorParseConstructParams(DWORD_PTR args, const char* fmt, Out*... out) {
    const tvkArgList* list = reinterpret_cast<const tvkArgList*>(args);
    if (!list || !fmt) return;
    int i = 0;
    (tvk_detail::parse_one(list, fmt, i++, out), ...);
}

// --- objects -------------------------------------------------------------------

mObject* tvkNewObjectRaw(const mObjectClass* cls, DWORD_PTR addData) noexcept;
void tvkInitObjectRaw(void* storage, const mObjectClass* cls, DWORD_PTR addData) noexcept;
void tvkDeleteObject(mObject* obj) noexcept;
BOOL _tolvik_vorInstanceOf(const mObject* obj, const mObjectClass* cls) noexcept;

// Class tables of every class begin with mObjectClass, so any of them may be
// passed where the runtime wants the root layout.
template <class Table>
const mObjectClass* tvk_root_table(const Table* t) {
    static_assert(std::is_standard_layout_v<Table>);
    return reinterpret_cast<const mObjectClass*>(t);
}

template <class Table>
mObject* tvkNewObject(const Table* cls, DWORD_PTR addData) {
    return tvkNewObjectRaw(tvk_root_table(cls), addData);
}

template <class Table, class... A>
mObject* tvkNewObjectArgs(const Table* cls, int argc, A... a) {
    tvkArg items[sizeof...(A) + 1] = {tvk_detail::make_arg(a)...};
    tvkArgList list{argc < (int)sizeof...(A) ? argc : (int)sizeof...(A), items};
    return tvkNewObjectRaw(tvk_root_table(cls), reinterpret_cast<DWORD_PTR>(&list));
}

template <class Table, class... A>
void tvkInitObjectArgs(void* storage, const Table* cls, int argc, A... a) {
    tvkArg items[sizeof...(A) + 1] = {tvk_detail::make_arg(a)...};
    tvkArgList list{argc < (int)sizeof...(A) ? argc : (int)sizeof...(A), items};
    tvkInitObjectRaw(storage, tvk_root_table(cls), reinterpret_cast<DWORD_PTR>(&list));
}

template <class Table>
void tvk_initObject(void* storage, const Table* cls) {
    tvkInitObjectRaw(storage, tvk_root_table(cls), 0);
}

template <class T>
void tvkDeleteObject(T* obj) {
    static_assert(std::is_standard_layout_v<T>);
    tvkDeleteObject(reinterpret_cast<mObject*>(obj));
}

// --- memory ----------------------------------------------------------------------

void* tvkMalloc(size_t n) noexcept;
void* tvkCalloc(size_t count, size_t n) noexcept;
void* tvkRealloc(void* p, size_t n) noexcept;
void tvkFree(void* p) noexcept;

// Test hooks: make the nth allocation from now fail (1: the next one; 0 turns
// failing off), and count the allocations made since the last reset.
void tvkTestFailAllocation(long nth) noexcept;
long tvkTestAllocationCount() noexcept;
void tvkTestResetAllocationCount() noexcept;
// Holds the failure countdown and the allocation count from a pause to its
// resume (pauses nest): what a test's own checks allocate between two steps
// is neither counted nor failed.
void tvkTestPauseAllocations() noexcept;
void tvkTestResumeAllocations() noexcept;

#pragma GCC visibility pop
