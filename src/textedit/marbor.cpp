// The counted B-tree: node and tree classes, counts and keys, search,
// insertion and deletion. Rebalancing lives in marbor_rebalance.cpp, the leaf
// iterator in marbor_iter.cpp, the checker in marbor_validate.cpp.
#include "marbor.h"

#include <cstring>

#include "marbor_internal.h"

mCommArborNodeClass gmCommArborNodeClass = te_class_table<mCommArborNodeClass>(mCommArborNodeClassConstructor);
mCommArborClass gmCommArborClass = te_class_table<mCommArborClass>(mCommArborClassConstructor);

static_assert(std::is_standard_layout_v<mCommArborNode> && std::is_standard_layout_v<mCommArbor>);
static_assert(offsetof(mCommArborNode, parent) == sizeof(void*));
static_assert(offsetof(mCommArborNode, numChildren) == offsetof(mCommArborNode, level) + 2);
static_assert(offsetof(mCommArborNodeClass, resetKey) == sizeof(mObjectClass));
static_assert(offsetof(mCommArbor, rootNode) == sizeof(void*));
static_assert(offsetof(mCommArborClass, ref) == sizeof(mObjectClass));

// --- shared helpers ------------------------------------------------------------

void marbor_bounds(const mCommArbor* self, int* min, int* max) {
    int lo = self ? self->minChildrenNum : 0, hi = self ? self->maxChildrenNum : 0;
    if (lo < 2 || hi > 0x7FFF || hi + 1 < 2 * lo) lo = 6, hi = 12;
    *min = lo;
    *max = hi;
}

bool marbor_owns(const mCommArbor* self, const mCommArborNode* node) {
    if (!self || !node || !self->rootNode) return false;
    // Levels rise strictly towards the root, so a chain longer than 0x10000
    // links can only be a corrupt one.
    for (int steps = 0; node->parent && steps < 0x10000; ++steps) node = node->parent;
    return node == self->rootNode;
}

mCommArborNode* marbor_left_leaf(mCommArborNode* from) {
    while (from && from->level != 0) from = from->children;
    return from;
}

mCommArborNode* marbor_new_inner(mCommArbor* self) {
    mCommArborNode* node = klass(self)->newNode(self);
    if (!node) return nullptr;
    if (!node->childArray) {
        node->childArray = static_cast<mCommArborNode**>(tvkMalloc(MARBOR_ARRAY_CAPACITY * sizeof(mCommArborNode*)));
        if (!node->childArray) {
            marbor_free_node(node);
            return nullptr;
        }
    }
    return node;
}

void marbor_sync_array(mCommArborNode* node) {
    if (!node || !node->childArray) return;
    int n = 0;
    for (mCommArborNode* c = node->children; c; c = c->next) {
        if (n == MARBOR_ARRAY_CAPACITY) {
            tvkFree(node->childArray);
            node->childArray = nullptr;
            return;
        }
        node->childArray[n++] = c;
    }
}

// The list gained `child` right after `after` (null: at its end) and held
// `before` children until then: the array follows by one move (or is
// rewritten from the list when it does not hold what the count says).
static void marbor_array_insert(mCommArborNode* node, int before, mCommArborNode* after, mCommArborNode* child) {
    mCommArborNode** a = node->childArray;
    if (!a) return;
    int at = before;
    if (after) {
        at = 0;
        while (at < before && a[at] != after) ++at;
        ++at;  // before + 1 when `after` is not there
    }
    if (before >= MARBOR_ARRAY_CAPACITY || at > before) {
        marbor_sync_array(node);
        return;
    }
    memmove(a + at + 1, a + at, (size_t)(before - at) * sizeof *a);
    a[at] = child;
}

// The list lost `child` and held `before` children until then.
static void marbor_array_remove(mCommArborNode* node, int before, mCommArborNode* child) {
    mCommArborNode** a = node->childArray;
    if (!a) return;
    int at = 0;
    while (at < before && at < MARBOR_ARRAY_CAPACITY && a[at] != child) ++at;
    if (before > MARBOR_ARRAY_CAPACITY || at >= before || a[at] != child) {
        marbor_sync_array(node);
        return;
    }
    memmove(a + at, a + at + 1, (size_t)(before - at - 1) * sizeof *a);
}

static bool marbor_is_node(const mCommArborNode* node) {
    return node && _tolvik_vorInstanceOf(te_obj(node), tvk_root_table(&gmCommArborNodeClass));
}

// --- mCommArborNode ----------------------------------------------------------------

static void mCommArborNode_construct(mCommArborNode* self, DWORD_PTR) {
    gmObjectClass.construct(te_obj(self), 0);
    self->parent = self->next = self->children = nullptr;
    self->level = self->numChildren = 0;
    self->numLeaves = 0;
    self->childArray = nullptr;
}

static void mCommArborNode_destroy(mCommArborNode* self) {
    while (mCommArborNode* child = self->children) {
        self->children = child->next;
        child->next = child->parent = nullptr;
        marbor_free_node(child);
    }
    self->numChildren = 0;
    self->numLeaves = 0;
    tvkFree(self->childArray);
    self->childArray = nullptr;
    gmObjectClass.destroy(te_obj(self));
}

static void mCommArborNode_resetKey(mCommArborNode*) {}
static int mCommArborNode_compareNode(mCommArborNode*, void*) { return -1; }

void mCommArborNode_recompute(mCommArborNode* self, mCommArborNode* child) {
    if (self && child && child->parent != self) child->parent = self;
}

// A leaf's count lives in its parent (numChildren), an inner node's in itself
// (numLeaves); either way the change then travels to the root.
void mCommArborNode_changeKey(mCommArborNode* self, void* diffInfo, int deltaChild) {
    if (!marbor_is_node(self)) return;
    mCommArborNode* parent = self->parent;
    if (deltaChild != 0) {
        if (self->level != 0)
            self->numLeaves = (uint32_t)(self->numLeaves + (uint32_t)deltaChild);
        else if (parent)
            parent->numChildren = (uint16_t)(parent->numChildren + deltaChild);
    }
    if (parent) klass(parent)->changeKey(parent, diffInfo, deltaChild);
}

mObjectClass* mCommArborNodeClassConstructor(mObjectClass* table) {
    gmObjectClass.classConstructor(table);
    mCommArborNodeClass* t = te_table<mCommArborNodeClass>(table);
    t->base.super = &gmObjectClass;
    t->base.typeName = "mCommArborNode";
    t->base.objSize = sizeof(mCommArborNode);
    t->base.construct = TE_THUNK(mObject, mCommArborNode_construct);
    t->base.destroy = TE_THUNK(mObject, mCommArborNode_destroy);
    t->resetKey = mCommArborNode_resetKey;
    t->compareNode = mCommArborNode_compareNode;
    t->recompute = mCommArborNode_recompute;
    t->changeKey = mCommArborNode_changeKey;
    t->isNullKey = nullptr;  // only derived keys know what empty means
    return table;
}

// --- mCommArbor: lifecycle -----------------------------------------------------------

static mCommArborNode* mCommArbor_newNode(mCommArbor*) {
    return te_cast<mCommArborNode>(tvkNewObject(&gmCommArborNodeClass, 0));
}
static mCommArborNode* mCommArbor_newLeaf(mCommArbor*) {
    return te_cast<mCommArborNode>(tvkNewObject(&gmCommArborNodeClass, 0));
}

// A level-1 root over two empty leaves. If any of the three nodes cannot be
// made, the tree keeps no root (and no node): every operation then does nothing.
static void mCommArbor_construct(mCommArbor* self, DWORD_PTR) {
    gmObjectClass.construct(te_obj(self), 0);
    self->minChildrenNum = 6;
    self->refCount = 1;
    self->maxChildrenNum = 12;
    self->rootNode = nullptr;
    const mCommArborClass* c = klass(self);
    mCommArborNode* root = marbor_new_inner(self);
    if (!root) return;
    mCommArborNode* first = c->newLeaf(self);
    mCommArborNode* second = first ? c->newLeaf(self) : nullptr;
    if (!second) {
        marbor_free_node(first);
        marbor_free_node(root);
        return;
    }
    first->level = second->level = 0;
    first->parent = second->parent = root;
    first->next = second;
    second->next = nullptr;
    root->level = 1;
    root->children = first;
    root->numChildren = 2;
    root->numLeaves = 2;
    marbor_sync_array(root);
    self->rootNode = root;
}

static void mCommArbor_ref(mCommArbor* self) {
    if (self && self->refCount > 0) ++self->refCount;
}
static void mCommArbor_unref(mCommArbor* self) {
    if (self && self->refCount > 0) --self->refCount;
}

// The record is freed by the runtime right after destroy, so the nodes are
// released whatever the count says: keeping them would only leak them.
static void mCommArbor_destroy(mCommArbor* self) {
    klass(self)->unref(self);
    marbor_free_node(self->rootNode);
    self->rootNode = nullptr;
    gmObjectClass.destroy(te_obj(self));
}

static mCommArborNode* mCommArbor_getRoot(mCommArbor* self) { return self ? self->rootNode : nullptr; }

static void mCommArbor_recomputeNodeInfo(mCommArbor* self, mCommArborNode* node) {
    if (!self || !node) return;
    const mCommArborNodeClass* c = klass(node);
    node->numChildren = 0;
    node->numLeaves = 0;
    c->resetKey(node);
    for (mCommArborNode* child = node->children; child; child = child->next) {
        node->numChildren = (uint16_t)(node->numChildren + 1);
        node->numLeaves += node->level <= 1 ? 1 : child->numLeaves;
        c->recompute(node, child);
    }
}

// --- search ----------------------------------------------------------------------------

// Descends asking each node whether the item lies in it (1), after it (0:
// try the next sibling) or nowhere (abort). Past the last sibling the flag
// gives the leftmost leaf below the node examined last, which for a key
// beyond the whole tree is its first leaf.
static mCommArborNode* mCommArbor_search(mCommArbor* self, void* searchInfo, int flags) {
    if (!self || !searchInfo || !self->rootNode) return nullptr;
    mCommArborNode* current = self->rootNode;
    for (;;) {
        int r = klass(current)->compareNode(current, searchInfo);
        if (r == 1) {
            if (current->level == 0) return current;
            if (!current->children) return nullptr;
            current = current->children;
        } else if (r == 0) {
            if (current->next) {
                current = current->next;
                continue;
            }
            return (flags & BTSF_RETLAST_IF_OUTOFRANGE) ? marbor_left_leaf(current) : nullptr;
        } else {
            return nullptr;
        }
    }
}

// --- insertion -----------------------------------------------------------------------

// The level-1 parent the leaf goes under, or null when the arguments disagree.
static mCommArborNode* marbor_insert_parent(mCommArbor* self, mCommArborNode* parent, mCommArborNode* sibLeaf) {
    if (sibLeaf) {
        if (!sibLeaf->parent || (parent && sibLeaf->parent != parent)) return nullptr;
        parent = sibLeaf->parent;
    }
    if (!parent || parent->level != 1 || !marbor_owns(self, parent)) return nullptr;
    return parent;
}

static void marbor_link_leaf(mCommArborNode* parent, mCommArborNode* sibLeaf, mCommArborNode* leaf) {
    leaf->level = 0;
    leaf->parent = parent;
    if (sibLeaf) {
        leaf->next = sibLeaf->next;
        sibLeaf->next = leaf;
    } else {
        leaf->next = nullptr;
        mCommArborNode** link = &parent->children;
        while (*link) link = &(*link)->next;
        *link = leaf;
    }
    marbor_array_insert(parent, parent->numChildren, sibLeaf, leaf);
}

// Links a fresh leaf after sibLeaf (or last under parent). When the base
// rebalancing will split, the nodes it needs are allocated first; if that
// fails the insertion is refused with nothing changed and the caller keeps
// the leaf.
static BOOL mCommArbor_insertLeaf(mCommArbor* self, mCommArborNode* parent, mCommArborNode* sibLeaf,
                                  mCommArborNode* leaf) {
    if (!self || !leaf) return FALSE;
    // A node already in a tree (or with a subtree) would be linked twice.
    if (leaf->parent || leaf->children || leaf == self->rootNode || leaf == sibLeaf) return FALSE;
    parent = marbor_insert_parent(self, parent, sibLeaf);
    if (!parent) return FALSE;

    const mCommArborClass* c = klass(self);
    bool base_rebalance = c->rebalanceNode == mCommArbor_rebalanceNode;
    marbor_reserve reserve;
    reserve.count = 0;
    if (base_rebalance && !marbor_reserve_fill(self, &reserve, marbor_splits_needed(self, parent))) return FALSE;

    marbor_link_leaf(parent, sibLeaf, leaf);
    klass(leaf)->changeKey(leaf, nullptr, 1);
    int min, max;
    marbor_bounds(self, &min, &max);
    if (parent->numChildren > max) {
        if (base_rebalance)
            marbor_rebalance(self, parent, &reserve);
        else
            c->rebalanceNode(self, parent);
    }
    marbor_reserve_release(&reserve);
    return TRUE;
}

// --- deletion --------------------------------------------------------------------------

static bool marbor_unlink(mCommArborNode* parent, mCommArborNode* node) {
    for (mCommArborNode** link = &parent->children; *link; link = &(*link)->next) {
        if (*link == node) {
            *link = node->next;
            node->next = nullptr;
            marbor_array_remove(parent, parent->numChildren, node);
            return true;
        }
    }
    return false;
}

// A tree keeps at least two leaves: the one to delete stays as an empty leaf.
static void marbor_empty_leaf(mCommArbor* self, mCommArborNode* root, mCommArborNode* node) {
    klass(node)->changeKey(node, MARBOR_DIFF_REMOVE, -1);
    klass(node)->resetKey(node);
    node->children = nullptr;
    node->level = 0;
    node->numLeaves = 0;
    klass(self)->recomputeNodeInfo(self, root);
}

// Removes a node and deletes it with its subtree. A removed inner node takes
// its leaves out of every ancestor, so the counts and keys are recomputed
// from the parent up to the root.
static void mCommArbor_deleteNode(mCommArbor* self, mCommArborNode* node) {
    if (!self || !node || node == self->rootNode) return;
    mCommArborNode* parent = node->parent;
    if (!parent) {
        marbor_free_node(node);  // in no tree
        return;
    }
    if (!marbor_owns(self, parent)) return;
    const mCommArborClass* c = klass(self);
    if (!parent->parent && parent->numChildren <= 2 && parent->level == 1) {
        marbor_empty_leaf(self, parent, node);
        return;
    }
    if (!marbor_unlink(parent, node)) return;
    if (node->level == 0) {
        klass(node)->changeKey(node, MARBOR_DIFF_REMOVE, -1);
    } else {
        for (mCommArborNode* up = parent; up; up = up->parent) c->recomputeNodeInfo(self, up);
    }
    int min, max;
    marbor_bounds(self, &min, &max);
    if (parent->numChildren < min) c->rebalanceNode(self, parent);
    node->parent = nullptr;
    marbor_free_node(node);
}

mObjectClass* mCommArborClassConstructor(mObjectClass* table) {
    gmObjectClass.classConstructor(table);
    mCommArborClass* t = te_table<mCommArborClass>(table);
    t->base.super = &gmObjectClass;
    t->base.typeName = "mCommArbor";
    t->base.objSize = sizeof(mCommArbor);
    t->base.construct = TE_THUNK(mObject, mCommArbor_construct);
    t->base.destroy = TE_THUNK(mObject, mCommArbor_destroy);
    t->ref = mCommArbor_ref;
    t->unref = mCommArbor_unref;
    t->getRoot = mCommArbor_getRoot;
    t->rebalanceNode = mCommArbor_rebalanceNode;
    t->recomputeNodeInfo = mCommArbor_recomputeNodeInfo;
    t->deleteNode = mCommArbor_deleteNode;
    t->insertLeaf = mCommArbor_insertLeaf;
    t->search = mCommArbor_search;
    t->newNode = mCommArbor_newNode;
    t->newLeaf = mCommArbor_newLeaf;
    return table;
}
