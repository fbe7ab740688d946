// The leaf iterator: walks the leaves of a counted B-tree left to right by
// following the live parent, next and children links at each step, so it
// stays valid across insertions, deletions and rebalancing as long as its
// current leaf is in the tree.
#include "marbor_internal.h"

mCommArborLeafIteratorClass gmCommArborLeafIteratorClass =
    te_class_table<mCommArborLeafIteratorClass>(mCommArborLeafIteratorClassConstructor);

static_assert(std::is_standard_layout_v<mCommArborLeafIterator>);
static_assert(offsetof(mCommArborLeafIterator, tree) == sizeof(void*));
static_assert(offsetof(mCommArborLeafIteratorClass, getCurrent) == sizeof(mObjectClass));

// The leaf after `leaf`: its next sibling, else the leftmost leaf under the
// next sibling of its nearest ancestor that has one.
mCommArborNode* marbor_successor(mCommArborNode* leaf) {
    if (leaf->next) return leaf->next;
    mCommArborNode* up = leaf->parent;
    while (up && !up->next) up = up->parent;
    return up ? marbor_left_leaf(up->next) : nullptr;
}

static void mCommArborLeafIterator_construct(mCommArborLeafIterator* self, DWORD_PTR addData) {
    mCommArbor* tree = nullptr;
    mCommArborNode* start = nullptr;
    _tolvik_vorParseConstructParams(addData, "pp", &tree, &start);
    gmObjectClass.construct(te_obj(self), 0);
    self->tree = tree;
    self->current = nullptr;
    if (!tree) return;
    if (start)
        self->current = start;
    else if (tree->rootNode)
        self->current = marbor_left_leaf(tree->rootNode->children);
}

static mCommArborNode* mCommArborLeafIterator_getCurrent(mCommArborLeafIterator* self) {
    return self && self->tree ? self->current : nullptr;
}

static BOOL mCommArborLeafIterator_hasNext(mCommArborLeafIterator* self) {
    if (!self || !self->tree || !self->current) return FALSE;
    return marbor_successor(self->current) ? TRUE : FALSE;
}

static mCommArborNode* mCommArborLeafIterator_next(mCommArborLeafIterator* self) {
    if (!self || !self->tree || !self->current) return nullptr;
    self->current = marbor_successor(self->current);
    return self->current;
}

// Steps to the following leaf first, so the iterator never rests on the leaf
// being deleted.
static void mCommArborLeafIterator_remove(mCommArborLeafIterator* self) {
    if (!self || !self->tree) return;
    mCommArborNode* leaf = self->current;
    klass(self)->next(self);
    klass(self->tree)->deleteNode(self->tree, leaf);
}

// On refusal (for instance out of memory) the leaf stays the caller's and the
// iterator does not move.
static void mCommArborLeafIterator_insert(mCommArborLeafIterator* self, mCommArborNode* leaf) {
    if (!self || !self->tree || !self->current) return;
    if (klass(self->tree)->insertLeaf(self->tree, nullptr, self->current, leaf)) self->current = leaf;
}

mObjectClass* mCommArborLeafIteratorClassConstructor(mObjectClass* table) {
    gmObjectClass.classConstructor(table);
    mCommArborLeafIteratorClass* t = te_table<mCommArborLeafIteratorClass>(table);
    t->base.super = &gmObjectClass;
    t->base.typeName = "mCommArborLeafIterator";
    t->base.objSize = sizeof(mCommArborLeafIterator);
    t->base.construct = TE_THUNK(mObject, mCommArborLeafIterator_construct);
    t->getCurrent = mCommArborLeafIterator_getCurrent;
    t->hasNext = mCommArborLeafIterator_hasNext;
    t->next = mCommArborLeafIterator_next;
    t->remove = mCommArborLeafIterator_remove;
    t->insert = mCommArborLeafIterator_insert;
    return table;
}
