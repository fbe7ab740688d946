// The host's object runtime: allocation and zero-filling, interface fields,
// construction arguments ("p", "i", "s"), in-place initialisation, deletion
// through the destroy chain, the instance test, the root class and the
// allocation-failure hook.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "tolvik/tvkobject.h"

namespace {

// A small class hierarchy written against the raw runtime: Thing (two
// interfaces) and Special, derived from Thing.
struct IThing;
// Both offsets lead the table. The first is where the object keeps its pointer to this table; the
// second is where the class record holds the next interface table, with 0 ending the chain.
// object_of reads the first without knowing the interface, so it must stay in front.
struct IThingVTable {
    uint16_t _IThing_obj_offset;
    uint16_t _IThing_next_offset;
    int (*value)(mObject* self);
};
struct IOtherVTable {
    uint16_t _IOther_obj_offset;
    uint16_t _IOther_next_offset;
    const char* (*name)(mObject* self);
};

// The base is first because the functions below cast between mObject and Thing. The two interface
// pointers at the end are not set by thing_construct; the runtime fills them from the offsets in
// the class table.
struct Thing {
    mObject base;
    int value;
    const char* name;
    void* ptr;
    DWORD_PTR addData;
    IThingVTable* IThing_;
    IOtherVTable* IOther_;
};
struct Special {
    Thing base;
    int more;
};

// Serves for both classes, since Special overrides entries but adds none. The interface tables lie
// inside the record, so their offsets are measured from its start.
struct ThingClass {
    mObjectClass base;
    int tag;
    IThingVTable thing;
    IOtherVTable other;
};
// offsetof and the casts between a record and its first member depend on standard layout.
static_assert(std::is_standard_layout_v<ThingClass> && std::is_standard_layout_v<Thing>);

// Records the order of constructor and destructor calls. Its address also serves as the preset of
// Thing's ptr, a value no test passes as an argument.
std::vector<std::string> g_calls;
ThingClass gThingClass, gSpecialClass;

// The root constructor runs first, then the presets, and the argument list last so that it can
// overwrite them. The format takes a string, an int and a pointer, in that order; with addData 0
// nothing is read.
void thing_construct(mObject* self, DWORD_PTR addData) {
    gmObjectClass.construct(self, 0);
    Thing* t = reinterpret_cast<Thing*>(self);
    g_calls.push_back("Thing.construct");
    t->addData = addData;
    t->value = -1;  // presets, kept when there is no argument list
    t->name = "preset";
    t->ptr = &g_calls;
    _tolvik_vorParseConstructParams(addData, "sip", &t->name, &t->value, &t->ptr);
}
// Logs before passing on to the root, so a deletion shows the derived class ahead of its base.
void thing_destroy(mObject* self) {
    g_calls.push_back("Thing.destroy");
    gmObjectClass.destroy(self);
}
int thing_value(mObject* self) { return reinterpret_cast<Thing*>(self)->value; }
const char* thing_name(mObject* self) { return reinterpret_cast<Thing*>(self)->name; }

// Hands addData on unchanged, so Thing's part parses the same list; Special itself takes no
// arguments.
void special_construct(mObject* self, DWORD_PTR addData) {
    gThingClass.base.construct(self, addData);
    g_calls.push_back("Special.construct");
    reinterpret_cast<Special*>(self)->more = 5;
}
void special_destroy(mObject* self) {
    g_calls.push_back("Special.destroy");
    gThingClass.base.destroy(self);
}
// Ten times the plain value, so a preset of -1 reads as -10 and shows which of the two functions
// an interface call reached.
int special_value(mObject* self) { return reinterpret_cast<Thing*>(self)->value * 10; }

mObjectClass* ThingClassConstructor(mObjectClass* table) {
    gmObjectClass.classConstructor(table);
    ThingClass* t = reinterpret_cast<ThingClass*>(table);
    table->super = &gmObjectClass;
    table->typeName = "Thing";
    table->objSize = sizeof(Thing);
    // Start of the interface chain: intfOffset leads to the first table, its next offset to the
    // second, and the 0 there ends the walk. A table left out of this chain would not have its
    // pointer set in new objects.
    table->intfOffset = offsetof(ThingClass, thing);
    t->thing._IThing_obj_offset = offsetof(Thing, IThing_);
    t->thing._IThing_next_offset = offsetof(ThingClass, other);
    t->other._IOther_obj_offset = offsetof(Thing, IOther_);
    t->other._IOther_next_offset = 0;
    table->construct = thing_construct;
    table->destroy = thing_destroy;
    t->thing.value = thing_value;
    t->other.name = thing_name;
    t->tag = 1;
    return table;
}

mObjectClass* SpecialClassConstructor(mObjectClass* table) {
    // Fills in everything Thing has, after which only the differences are written. The interface
    // offsets can stay as they are, because a Special begins with a whole Thing and both classes
    // use the same record type.
    ThingClassConstructor(table);
    ThingClass* t = reinterpret_cast<ThingClass*>(table);
    table->super = &gThingClass.base;
    table->typeName = "Special";
    table->objSize = sizeof(Special);
    table->construct = special_construct;
    table->destroy = special_destroy;
    t->thing.value = special_value;
    t->tag = 2;
    return table;
}

// Steps back from an interface field to its object: the field points at a table, whose first 16
// bits say how far into the object the field lies. That distance is subtracted from the field's
// own address.
template <class VT, class Field>
mObject* object_of(Field* intf) {
    const VT* vt = *reinterpret_cast<VT* const*>(intf);
    uint16_t off;
    memcpy(&off, vt, sizeof off);
    return reinterpret_cast<mObject*>(reinterpret_cast<char*>(intf) - off);
}

class ObjectRuntime : public ::testing::Test {
protected:
    void SetUp() override {
        gThingClass.base.classConstructor = ThingClassConstructor;
        gSpecialClass.base.classConstructor = SpecialClassConstructor;
        // The root goes first because ThingClassConstructor calls through its classConstructor
        // entry. Thing is filled before Special's table is used, since special_construct and
        // special_destroy call through gThingClass.
        mObjectClassConstructor(&gmObjectClass);
        ThingClassConstructor(&gThingClass.base);
        SpecialClassConstructor(&gSpecialClass.base);
        g_calls.clear();
        // A failure still armed by an earlier test would otherwise hit this one's first
        // allocation.
        tvkTestFailAllocation(0);
    }
    void TearDown() override { tvkTestFailAllocation(0); }
};

TEST_F(ObjectRuntime, NewObjectIsZeroFilledWithClassAndInterfacePointers) {
    mObject* o = tvkNewObject(&gSpecialClass, 0);
    ASSERT_NE(o, nullptr);
    Special* s = reinterpret_cast<Special*>(o);
    EXPECT_EQ(o->_class, &gSpecialClass.base);
    // The pointers lead into Special's own record, not Thing's, which is why the call through the
    // interface below finds the override.
    EXPECT_EQ(s->base.IThing_, &gSpecialClass.thing);
    EXPECT_EQ(s->base.IOther_, &gSpecialClass.other);
    EXPECT_EQ(s->more, 5);
    // Interface pointer and object convert back and forth.
    EXPECT_EQ(object_of<IThingVTable>(&s->base.IThing_), o);
    EXPECT_EQ(object_of<IOtherVTable>(&s->base.IOther_), o);
    EXPECT_EQ(s->base.IThing_->value(o), -10);  // the override, through the interface
    EXPECT_STREQ(s->base.IOther_->name(o), "preset");
    // Construction runs from base to derived, and deletion in the opposite order.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Thing.construct", "Special.construct"}));
    g_calls.clear();
    tvkDeleteObject(o);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Special.destroy", "Thing.destroy"}));
}

TEST_F(ObjectRuntime, WithoutArgumentListThePresetsStay) {
    Thing* t = reinterpret_cast<Thing*>(tvkNewObject(&gThingClass, 0));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->value, -1);
    EXPECT_STREQ(t->name, "preset");
    EXPECT_EQ(t->ptr, &g_calls);
    tvkDeleteObject(t);
}

TEST_F(ObjectRuntime, ArgumentListsAreReadInFormatOrder) {
    int x = 0;
    Thing* t = reinterpret_cast<Thing*>(tvkNewObjectArgs(&gThingClass, 3, "abc", 42, &x));
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "abc");
    EXPECT_EQ(t->value, 42);
    EXPECT_EQ(t->ptr, &x);
    EXPECT_NE(t->addData, 0u);  // the list, not the arguments
    tvkDeleteObject(t);

    // ptrPreset tells whether ptr should still hold its preset; when false, an argument must have
    // replaced it.
    struct Case {
        const char* what;
        mObject* obj;
        const char* name;
        int value;
        bool ptrPreset;
    };
    Case cases[] = {
        // fewer arguments than the format: the rest keep their presets
        {"count 1", tvkNewObjectArgs(&gThingClass, 1, "one", 7, &x), "one", -1, true},
        // a count above what is given is clamped, a negative one reads nothing
        {"count 9", tvkNewObjectArgs(&gThingClass, 9, "nine", 9), "nine", 9, true},
        {"count -1", tvkNewObjectArgs(&gThingClass, -1, "neg", 3, &x), "preset", -1, true},
        // an integer where an int is wanted, a null pointer for the string
        {"null string", tvkNewObjectArgs(&gThingClass, 3, nullptr, 0, nullptr), nullptr, 0, false},
        // a pointer where an int is wanted leaves the int alone
        {"kind mismatch", tvkNewObjectArgs(&gThingClass, 2, "k", &x), "k", -1, true},
        // integer arguments of other widths
        {"wide ints", tvkNewObjectArgs(&gThingClass, 2, "w", (long long)-5), "w", -5, true},
        {"no arguments", tvkNewObjectArgs(&gThingClass, 0), "preset", -1, true},
    };
    // All the objects were made while the table was initialised; each is checked and deleted in
    // its own turn.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.obj, nullptr);
        Thing* o = reinterpret_cast<Thing*>(c.obj);
        if (c.name)
            EXPECT_STREQ(o->name, c.name);
        else
            EXPECT_EQ(o->name, nullptr);
        EXPECT_EQ(o->value, c.value);
        EXPECT_EQ(o->ptr == &g_calls, c.ptrPreset);
        tvkDeleteObject(c.obj);
    }

    // The parser on its own: outputs of the wrong kind for a letter stay,
    // and an unknown letter reads nothing.
    tvkArg items[] = {{tvkArg::Integer, nullptr, 11}, {tvkArg::Pointer, &x, 0}, {tvkArg::Integer, nullptr, 3}};
    tvkArgList list{3, items};
    int a = 1, c = 2;
    void* b = nullptr;
    // The 11 goes to a and the address to b. The letter x is unknown, so c keeps 2 although a
    // third item with the value 3 is waiting.
    _tolvik_vorParseConstructParams(reinterpret_cast<DWORD_PTR>(&list), "ipx", &a, &b, &c);
    EXPECT_EQ(a, 11);
    EXPECT_EQ(b, &x);
    EXPECT_EQ(c, 2);
    // None of these four calls has both something to read and somewhere to put it, so a must still
    // hold the 11 from before.
    _tolvik_vorParseConstructParams(reinterpret_cast<DWORD_PTR>(&list), nullptr, &a);
    _tolvik_vorParseConstructParams(reinterpret_cast<DWORD_PTR>(&list), "", &a);
    _tolvik_vorParseConstructParams(reinterpret_cast<DWORD_PTR>(&list), "i", (int*)nullptr);
    _tolvik_vorParseConstructParams(0, "i", &a);
    EXPECT_EQ(a, 11);
}

TEST_F(ObjectRuntime, InPlaceInitialisationDoesNotAllocate) {
    alignas(Special) unsigned char storage[sizeof(Special)];
    // A non-zero filling, so that leftover bytes cannot pass for fields that were initialised. The
    // second round uses another pattern for the same reason.
    memset(storage, 0xAB, sizeof storage);
    // Compared as a difference, because the counter is not reset here and may already hold earlier
    // allocations.
    long before = tvkTestAllocationCount();
    tvkInitObjectArgs(storage, &gSpecialClass, 2, "local", 8);
    EXPECT_EQ(tvkTestAllocationCount(), before);
    Special* s = reinterpret_cast<Special*>(storage);
    EXPECT_EQ(s->base.base._class, &gSpecialClass.base);
    EXPECT_STREQ(s->base.name, "local");
    EXPECT_EQ(s->base.value, 8);
    EXPECT_EQ(s->base.IOther_, &gSpecialClass.other);

    memset(storage, 0xCD, sizeof storage);
    tvk_initObject(storage, &gThingClass);
    Thing* t = reinterpret_cast<Thing*>(storage);
    EXPECT_EQ(t->value, -1);
    EXPECT_EQ(t->IThing_, &gThingClass.thing);
    EXPECT_EQ(tvkTestAllocationCount(), before);
    // With no storage or no class there is nothing to set up; the calls only have to return.
    tvkInitObjectRaw(nullptr, &gThingClass.base, 0);
    tvkInitObjectRaw(storage, nullptr, 0);
}

TEST_F(ObjectRuntime, InstanceTestFollowsTheSuperChain) {
    mObject* s = tvkNewObject(&gSpecialClass, 0);
    mObject* t = tvkNewObject(&gThingClass, 0);
    EXPECT_TRUE(_tolvik_vorInstanceOf(s, &gSpecialClass.base));
    EXPECT_TRUE(_tolvik_vorInstanceOf(s, &gThingClass.base));
    EXPECT_TRUE(_tolvik_vorInstanceOf(s, &gmObjectClass));
    EXPECT_FALSE(_tolvik_vorInstanceOf(t, &gSpecialClass.base));
    EXPECT_TRUE(_tolvik_vorInstanceOf(t, &gmObjectClass));
    // A null object is an instance of nothing, not even of the root, and no object is an instance
    // of a null class.
    EXPECT_FALSE(_tolvik_vorInstanceOf(nullptr, &gmObjectClass));
    EXPECT_FALSE(_tolvik_vorInstanceOf(t, nullptr));
    tvkDeleteObject(s);
    tvkDeleteObject(t);
}

TEST_F(ObjectRuntime, RootClassAndRepeatedClassConstructors) {
    // Snapshots of the filled tables. Running the constructors again must give the same bytes, so
    // repeated registration cannot disturb objects already using a table.
    ThingClass copy = gSpecialClass;
    mObjectClass rootCopy = gmObjectClass;
    SpecialClassConstructor(&gSpecialClass.base);
    mObjectClassConstructor(&gmObjectClass);
    EXPECT_EQ(memcmp(&copy, &gSpecialClass, sizeof copy), 0);
    EXPECT_EQ(memcmp(&rootCopy, &gmObjectClass, sizeof rootCopy), 0);
    EXPECT_EQ(gmObjectClass.super, nullptr);
    EXPECT_EQ(gmObjectClass.intfOffset, 0);
    EXPECT_STREQ(gmObjectClass.typeName, "mObject");

    // A class that overrides only construct answers the rest with the root's.
    mObject* o = tvkNewObject(&gThingClass, 0);
    char buf[64];
    std::string s = o->_class->toString(o, buf, sizeof buf);
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves what
    // follows the @ open.
    EXPECT_EQ(s.rfind("Thing@", 0), 0u) << s;
    EXPECT_EQ(o->_class->hash(o), o->_class->hash(o));
    // Without a buffer, or with size 0, the answer is an empty string rather than null. The size
    // counts the terminator: with 4 bytes, three characters fit.
    EXPECT_STREQ(o->_class->toString(o, nullptr, 10), "");
    EXPECT_STREQ(o->_class->toString(o, buf, 0), "");
    EXPECT_EQ(strlen(o->_class->toString(o, buf, 4)), 3u);
    tvkDeleteObject(o);
}

TEST_F(ObjectRuntime, MalformedTablesAndNullsAreRefused) {
    EXPECT_EQ(tvkNewObjectRaw(nullptr, 0), nullptr);
    mObjectClass tooSmall = gmObjectClass;
    // Two bytes cannot hold even the class pointer every object starts with, so creation has to
    // fail.
    tooSmall.objSize = 2;
    EXPECT_EQ(tvkNewObjectRaw(&tooSmall, 0), nullptr);
    tvkDeleteObject((mObject*)nullptr);

    // A table whose type name was never set still prints.
    mObjectClass unnamed = gmObjectClass;
    // The printed name falls back to the root's, as the expected prefix shows.
    unnamed.typeName = nullptr;
    mObject* o = tvkNewObjectRaw(&unnamed, 0);
    ASSERT_NE(o, nullptr);
    char buf[64];
    EXPECT_EQ(std::string(unnamed.toString(o, buf, sizeof buf)).rfind("mObject@", 0), 0u);
    tvkDeleteObject(o);

    // An interface whose object field would lie on the class pointer (or
    // outside the record) is not written.
    ThingClass bad = gThingClass;
    bad.thing._IThing_obj_offset = 0;
    bad.other._IOther_obj_offset = sizeof(Thing);
    o = tvkNewObjectRaw(&bad.base, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->_class, &bad.base);
    // The object's class pointer refers to the local table, so it has to be deleted while that
    // table still exists.
    tvkDeleteObject(o);
}

TEST_F(ObjectRuntime, AllocationFailureHook) {
    tvkTestResetAllocationCount();
    EXPECT_EQ(tvkTestAllocationCount(), 0);
    // The argument counts allocations from now on: 1 fails the very next one, and the hook then
    // disarms itself.
    tvkTestFailAllocation(1);
    EXPECT_EQ(tvkNewObject(&gThingClass, 0), nullptr);
    EXPECT_TRUE(g_calls.empty());  // construct never ran
    mObject* o = tvkNewObject(&gThingClass, 0);  // only the one failed
    EXPECT_NE(o, nullptr);
    tvkDeleteObject(o);
    // The refused attempt counts too: one failed and one successful creation make 2.
    EXPECT_EQ(tvkTestAllocationCount(), 2);

    // The malloc is the first, the calloc the second and the realloc the third, so only the
    // realloc fails.
    tvkTestFailAllocation(3);
    void* a = tvkMalloc(1);
    void* b = tvkCalloc(2, 4);
    void* c = tvkRealloc(a, 16);  // the third: fails, `a` stays valid
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(c, nullptr);
    // A request for zero bytes still gives a pointer, so callers can take null to mean failure.
    void* d = tvkMalloc(0);
    EXPECT_NE(d, nullptr);
    tvkFree(a);
    tvkFree(b);
    tvkFree(d);
    tvkFree(nullptr);

    // The later call replaces the pending countdown. Five allocations follow, more than the two
    // that would have set off the first setting.
    tvkTestFailAllocation(2);
    tvkTestFailAllocation(0);  // off again
    for (int i = 0; i < 5; ++i) {
        void* p = tvkMalloc(8);
        EXPECT_NE(p, nullptr);
        tvkFree(p);
    }
    tvkTestFailAllocation(-4);  // same as off
    void* p = tvkMalloc(8);
    EXPECT_NE(p, nullptr);
    tvkFree(p);
    // The product is nearly twice what size_t can hold, so it must be caught before it is used as
    // a block size.
    EXPECT_EQ(tvkCalloc(SIZE_MAX / 2, 4), nullptr);  // overflow is a failure, not a short block
}

}  // namespace
