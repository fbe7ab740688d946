// A counted B-tree: leaves carry the payload and sit at level 0; every inner
// node other than the root has minChildrenNum (6) to maxChildrenNum (12)
// children and keeps two counts the tree maintains (numChildren, numLeaves)
// plus a key that only derived node classes understand, through the five key
// operations (resetKey, compareNode, recompute, changeKey, isNullKey).
//
// Searching descends from the root asking compareNode: 1 "the item is in this
// subtree", 0 "it lies after it" (the node then adds its summary to the
// caller's search record), anything else aborts.
//
// Invariants after every public operation (checked by marbor_validate):
//  - leaves have level 0, an inner node's children have its level - 1;
//  - non-root inner nodes have 6..12 children, the root at most 12;
//  - numChildren, numLeaves and the derived keys agree with the children;
//  - the root has level >= 1 and the tree has at least two leaves;
//  - a child array, where there is one, lists the children as the list does.
//
// Every inner node the tree makes (newNode) gets a child array, allocated with
// it: a node is made with its array or not at all.
//
// Out of memory: a tree whose three first nodes cannot all be made keeps no
// root (rootNode null) and no node; its operations then do nothing (search
// null, insertLeaf FALSE). insertLeaf allocates the nodes its splits need
// before linking the leaf; if that fails it returns FALSE with nothing changed
// and the leaf stays the caller's to delete (so does a leaf the iterator's
// insert could not place: the iterator then does not move). Deletion and
// joins never allocate.
#pragma once

#include "object.h"

struct mCommArborNode {
    mObject base;              // _class: mCommArborNodeClass
    mCommArborNode* parent;    // null for the root and for a node in no tree
    mCommArborNode* next;      // next sibling, null for the last child
    mCommArborNode* children;  // first child, null for a leaf; owned
    uint16_t level;            // 0 for a leaf, children's level + 1 otherwise
    uint16_t numChildren;      // length of the children list
    uint32_t numLeaves;        // leaves below; 0 for a leaf
    // An inner node's children in list order (numChildren of them), kept
    // beside the list so that a descent reads one level from one or two cache
    // lines; null for a leaf and for an inner node without one (its children
    // outgrew MARBOR_ARRAY_CAPACITY, or it was made by a caller that gave it
    // none). Owned.
    mCommArborNode** childArray;
};

// Slots of a child array: one more than the default upper bound, the most an
// inner node holds between a leaf's insertion and the split that follows.
enum { MARBOR_ARRAY_CAPACITY = 13 };

struct mCommArborNodeClass {
    mObjectClass base;
    void (*resetKey)(mCommArborNode* self);
    int (*compareNode)(mCommArborNode* self, void* searchInfo);
    void (*recompute)(mCommArborNode* self, mCommArborNode* child);
    void (*changeKey)(mCommArborNode* self, void* diffInfo, int deltaChild);
    BOOL (*isNullKey)(mCommArborNode* self);  // no base implementation
};

struct mCommArbor {
    mObject base;  // _class: mCommArborClass
    mCommArborNode* rootNode;
    int minChildrenNum;  // 6
    int maxChildrenNum;  // 12
    int refCount;        // 1 after construction
};

enum { BTSF_RETLAST_IF_OUTOFRANGE = 1 };

// changeKey's diffInfo when a leaf is being removed.
#define MARBOR_DIFF_REMOVE ((void*)(intptr_t)-1)

struct mCommArborClass {
    mObjectClass base;
    void (*ref)(mCommArbor* self);
    void (*unref)(mCommArbor* self);
    mCommArborNode* (*getRoot)(mCommArbor* self);
    void (*rebalanceNode)(mCommArbor* self, mCommArborNode* node);
    void (*recomputeNodeInfo)(mCommArbor* self, mCommArborNode* node);
    void (*deleteNode)(mCommArbor* self, mCommArborNode* node);
    BOOL (*insertLeaf)(mCommArbor* self, mCommArborNode* parent, mCommArborNode* sibLeaf, mCommArborNode* leaf);
    mCommArborNode* (*search)(mCommArbor* self, void* searchInfo, int flags);
    mCommArborNode* (*newNode)(mCommArbor* self);
    mCommArborNode* (*newLeaf)(mCommArbor* self);
};

// Walks leaves left to right across parent boundaries; always a local object
// initialised in place with tvkInitObjectArgs(&it, &gmCommArborLeafIteratorClass,
// 2, tree, startLeaf) and never deleted.
struct mCommArborLeafIterator {
    mObject base;             // _class: mCommArborLeafIteratorClass
    mCommArbor* tree;         // not owned
    mCommArborNode* current;  // null once past the last leaf
};

struct mCommArborLeafIteratorClass {
    mObjectClass base;
    mCommArborNode* (*getCurrent)(mCommArborLeafIterator* self);
    BOOL (*hasNext)(mCommArborLeafIterator* self);
    mCommArborNode* (*next)(mCommArborLeafIterator* self);
    void (*remove)(mCommArborLeafIterator* self);
    void (*insert)(mCommArborLeafIterator* self, mCommArborNode* leaf);
};

TE_CLASS(mCommArborNode, mCommArborNodeClass, gmCommArborNodeClass)
TE_CLASS(mCommArbor, mCommArborClass, gmCommArborClass)
TE_CLASS(mCommArborLeafIterator, mCommArborLeafIteratorClass, gmCommArborLeafIteratorClass)

mObjectClass* mCommArborNodeClassConstructor(mObjectClass* table);
mObjectClass* mCommArborClassConstructor(mObjectClass* table);
mObjectClass* mCommArborLeafIteratorClassConstructor(mObjectClass* table);

// Base implementations, for derived classes that call their super's.
void mCommArborNode_recompute(mCommArborNode* self, mCommArborNode* child);
void mCommArborNode_changeKey(mCommArborNode* self, void* diffInfo, int deltaChild);

// Bulk insertion: links the n fresh leaves leaves[0..n) (in no tree, without
// children or sibling, each once), in order, right after `after`, a leaf of the tree, and builds
// every inner level again bottom-up over all the leaves, the nodes of a level
// as evenly filled as the bounds allow. Costs O(leaves of the whole tree), not
// a descent and splits per leaf: the way to place a run that is a large part
// of the tree (a load, a large paste). The inner nodes are all made (newNode)
// before anything changes: when that fails, or the arguments disagree, it
// answers FALSE with nothing changed and the leaves stay the caller's. Each
// leaf's key must be set before the call; the inner nodes' counts and keys
// come from recomputeNodeInfo.
BOOL marbor_insert_run(mCommArbor* self, mCommArborNode* after, mCommArborNode* const* leaves, int n);

// Node storage in blocks, for trees that make many nodes (a layout's lines):
// newNode and newLeaf of such a tree take their records from a pool of its
// own (marbor_pool_make), and every node the tree removes is freed with
// marbor_free_node, which returns a pooled record to its pool and any other
// to the heap. A pooled node must never be given to tvkDeleteObject.
// marbor_pool_delete releases the pool's blocks once none of its nodes is
// left. Every call that allocates answers null when memory runs out.
struct marbor_pool;
marbor_pool* marbor_pool_new();
void marbor_pool_delete(marbor_pool* pool);
// A new node of class `cls` (objSize bytes), constructed without arguments.
mCommArborNode* marbor_pool_make(marbor_pool* pool, const mObjectClass* cls);
// Destroys a node (its subtree with it) and frees its record.
void marbor_free_node(mCommArborNode* node);

// Tree check: recomputes every invariant above from scratch (never through the
// incremental paths) and, for each node, calls `check_node` when given so that
// derived trees can verify their keys. Returns true when all holds; otherwise
// false with a description of the first fault in `why` (when given).
typedef bool (*marbor_node_check)(const mCommArbor* tree, const mCommArborNode* node, void* user,
                                  char* why, size_t why_size);
bool marbor_validate(const mCommArbor* tree, marbor_node_check check_node, void* user, char* why,
                     size_t why_size);
