// The class and interface model shared by every unit of the control.
//
// Records and class tables keep the C layouts of the host's object runtime:
// a derived record holds its super's record as its first member, a derived
// class table holds its super's table as its first member, and interface
// tables are embedded where the class declares the interface. C++ only adds
// types and checks:
//
//  - TE_CLASS(Record, Table, global) ties a record type to its class table, so
//    that `klass(self)` answers the right table type and `te_cast<T>(p)` can
//    check (in debug builds) that `p` really is a T.
//  - A slot is typed on the class that introduces it. An override with a
//    typed `self` is stored through `te_thunk<Base, &Impl>`, which casts and
//    forwards: no function is ever called through a pointer of another type.
//  - An interface pointer is the address of the object's interface field; the
//    object is found again with the `_obj_offset` word of the table it points
//    to (`te_intf_obj`), and `TE_ICALL(intf, op, ...)` calls an operation with
//    the object as `self`.
#pragma once

#include <cassert>
#include <cstddef>
#include <type_traits>

#include "tolvik/tvkobject.h"

template <class Record>
struct te_class_of;  // specialised by TE_CLASS

#define TE_CLASS(Record, Table, Global)                                  \
    extern Table Global;                                                 \
    template <>                                                          \
    struct te_class_of<Record> {                                         \
        typedef Table table_type;                                        \
        static const mObjectClass* root() { return tvk_root_table(&Global); } \
    };

template <class T, class = void>
struct te_has_class : std::false_type {};
template <class T>
struct te_has_class<T, std::void_t<typename te_class_of<T>::table_type>> : std::true_type {};

// Any record, seen as its root record (pointer-interconvertible through the
// chain of first members).
template <class T>
inline mObject* te_obj(T* p) {
    static_assert(std::is_standard_layout_v<T>);
    return reinterpret_cast<mObject*>(p);
}
template <class T>
inline const mObject* te_obj(const T* p) {
    static_assert(std::is_standard_layout_v<T>);
    return reinterpret_cast<const mObject*>(p);
}

// Checked downcast (or upcast) between records of one chain.
template <class To, class From>
inline To* te_cast(From* p) {
    static_assert(std::is_standard_layout_v<To> && std::is_standard_layout_v<From>);
#ifndef NDEBUG
    if constexpr (te_has_class<To>::value) {
        assert(!p || _tolvik_vorInstanceOf(te_obj(p), te_class_of<To>::root()));
    }
#endif
    return reinterpret_cast<To*>(p);
}

// The class table of an object, typed as the table of its static type.
template <class T>
inline const typename te_class_of<T>::table_type* klass(const T* self) {
    return reinterpret_cast<const typename te_class_of<T>::table_type*>(te_obj(self)->_class);
}

// A class table seen as the table of one of its supers.
template <class To, class From>
inline To* te_table(From* t) {
    static_assert(std::is_standard_layout_v<To> && std::is_standard_layout_v<From>);
    return reinterpret_cast<To*>(t);
}

// Stores an override with a typed self in a slot typed on a base record.
template <class Base, auto Impl>
struct te_thunk;
template <class Base, class Self, class R, class... A, R (*Impl)(Self*, A...)>
struct te_thunk<Base, Impl> {
    static R call(Base* b, A... a) { return Impl(te_cast<Self>(b), a...); }
};
#define TE_THUNK(Base, Impl) (te_thunk<Base, &Impl>::call)

// Interface pointer -> object.
template <class I>
inline mObject* te_intf_obj(I* intf) {
    if (!intf || !intf->_vtable) return nullptr;
    uint16_t off = *reinterpret_cast<const uint16_t*>(intf->_vtable);
    return reinterpret_cast<mObject*>(reinterpret_cast<char*>(intf) - off);
}

// Object -> interface pointer, through the offset word of its class table.
template <class I, class T>
inline I* te_intf_of(T* self, const void* vtable_in_class) {
    if (!self) return nullptr;
    uint16_t off = *static_cast<const uint16_t*>(vtable_in_class);
    return reinterpret_cast<I*>(reinterpret_cast<char*>(te_obj(self)) + off);
}

#define TE_ICALL(intf, op, ...) ((intf)->_vtable->op(te_intf_obj(intf) __VA_OPT__(, ) __VA_ARGS__))

// The root class's table, used for super calls from direct descendants.
inline mObjectClass* te_root_class() { return &gmObjectClass; }

// A class table as it stands before registration: zero but for its class
// constructor. Use it to define every gm<Class>Class (constant-initialised).
template <class T>
constexpr mObjectClass& te_root_of(T& t) {
    if constexpr (std::is_same_v<T, mObjectClass>)
        return t;
    else
        return te_root_of(t.base);
}
template <class Table>
constexpr Table te_class_table(PClassConstructor ctor) {
    Table t{};
    te_root_of(t).classConstructor = ctor;
    return t;
}
