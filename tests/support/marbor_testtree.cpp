/*
 * Puts a count and a width on the tree library's nodes by replacing entries in its class tables. A
 * changed leaf sends a TDiff up through changeKey, while recompute builds an inner key child by
 * child; ttree_check_node compares the result of either with the children. A search hands
 * compareNode a TSearch that carries the running sum from node to node. ttree_register has to run
 * before a tree or node is made, since it fills the tables with these functions.
 */
#include "marbor_testtree.h"

#include <cstdio>

static mObjectClass* TNodeClassConstructor(mObjectClass* table);
static mObjectClass* TTreeClassConstructor(mObjectClass* table);
static mObjectClass* TLazyTreeClassConstructor(mObjectClass* table);

TNodeClass gTNodeClass = te_class_table<TNodeClass>(TNodeClassConstructor);
TTreeClass gTTreeClass = te_class_table<TTreeClass>(TTreeClassConstructor);
TLazyTreeClass gTLazyTreeClass = te_class_table<TLazyTreeClass>(TLazyTreeClassConstructor);
long g_tnode_live = 0;
int g_lazy_rebalance_calls = 0;

// --- node ------------------------------------------------------------------------

static void TNode_construct(TNode* self, DWORD_PTR add) {
    gmCommArborNodeClass.base.construct(te_obj(self), add);
    // Goes up here and down in TNode_destroy, so a test that ends with the value it began with has
    // leaked no node.
    ++g_tnode_live;
}
static void TNode_destroy(TNode* self) {
    --g_tnode_live;
    gmCommArborNodeClass.base.destroy(te_obj(self));
}
static void TNode_resetKey(TNode* self) { self->count = self->width = 0; }
// The count alone decides: a node with a width but a count of 0 still has a null key.
static BOOL TNode_isNullKey(TNode* self) { return self->count == 0; }

// Answers 0 to pass this node, 1 when the index lies inside it, 2 to abort and -1 without search
// data. For index 5 over counts 3 and 4, the first node gives sum 3 and is passed with before = 3;
// the second gives 7 and matches, leaving offset 2 within it.
static int TNode_compareNode(TNode* self, void* info) {
    TSearch* s = static_cast<TSearch*>(info);
    if (!s) return -1;
    if (s->abort_at == self) return 2;
    unsigned sum = s->before + (unsigned)self->count;
    // Strictly greater, so an index equal to the sum belongs to the next node, and a node with
    // count 0 is passed over.
    if (sum > s->index) return 1;
    s->before = sum;
    return 0;
}

// Adds one child to the key, so the node's key has to be cleared before the first child is fed in.
// Children with keys (3, 10) and (4, 8) give count 7 and width 10.
static void TNode_recompute(TNode* self, mCommArborNode* child) {
    mCommArborNode_recompute(&self->base, child);
    // A leaf's key is its own and is not derived from children.
    if (self->base.level == 0) return;
    TNode* c = tnode(child);
    self->count += c->count;
    if (c->width > self->width) self->width = c->width;
}

static int tnode_widest_child(TNode* self) {
    int w = 0;
    for (mCommArborNode* c = self->base.children; c; c = c->next)
        if (tnode(c)->width > w) w = tnode(c)->width;
    return w;
}

// Takes three kinds of `info`: null for a node that joins, MARBOR_DIFF_REMOVE for one that leaves,
// and a TDiff from below. The first two leave this node's own key alone and turn it into a TDiff
// for the levels above.
static void TNode_changeKey(TNode* self, void* info, int delta) {
    TDiff local;
    TDiff* d = static_cast<TDiff*>(info);
    if (!info) {
        // A joining node with count 5 and width 9 becomes {5, 0, 9}; a leaving one becomes {-5, 9,
        // 0}.
        local = {self->count, 0, self->width};
        d = &local;
    } else if (info == MARBOR_DIFF_REMOVE) {
        local = {-self->count, self->width, 0};
        d = &local;
    } else if (self->base.level != 0) {
        // Inner nodes only: ttree_set_key has already stored the new key in the leaf, and adding
        // dcount there would count it twice.
        self->count += d->dcount;
        if (d->new_width > d->old_width) {
            if (d->new_width > self->width) self->width = d->new_width;
        } else if (d->new_width < d->old_width && d->old_width == self->width) {
            // A rescan is needed only if the shrunken child held the maximum, and another may
            // still hold it: widths 9 and 9 with one falling to 4 leave 9. It reads the children's
            // present widths, so the level below has to be updated first, as the climb from the
            // leaf does.
            self->width = tnode_widest_child(self);
        }
    }
    // Passes `d` and not `info`, so the levels above get numbers to apply instead of a null or the
    // removal marker. `local` may live on the stack because it is used during this call.
    mCommArborNode_changeKey(&self->base, d, delta);
}

static mObjectClass* TNodeClassConstructor(mObjectClass* table) {
    mCommArborNodeClassConstructor(table);
    TNodeClass* t = te_table<TNodeClass>(table);
    t->base.base.super = &gmCommArborNodeClass.base;
    t->base.base.typeName = "TNode";
    t->base.base.objSize = sizeof(TNode);
    t->base.base.construct = TE_THUNK(mObject, TNode_construct);
    t->base.base.destroy = TE_THUNK(mObject, TNode_destroy);
    t->base.resetKey = TE_THUNK(mCommArborNode, TNode_resetKey);
    t->base.compareNode = TE_THUNK(mCommArborNode, TNode_compareNode);
    t->base.recompute = TE_THUNK(mCommArborNode, TNode_recompute);
    t->base.changeKey = TE_THUNK(mCommArborNode, TNode_changeKey);
    t->base.isNullKey = TE_THUNK(mCommArborNode, TNode_isNullKey);
    return table;
}

// --- trees -------------------------------------------------------------------------

static mCommArborNode* TTree_newNode(TTree*) { return te_cast<mCommArborNode>(tvkNewObject(&gTNodeClass, 0)); }

static mObjectClass* TTreeClassConstructor(mObjectClass* table) {
    mCommArborClassConstructor(table);
    TTreeClass* t = te_table<TTreeClass>(table);
    t->base.base.super = &gmCommArborClass.base;
    t->base.base.typeName = "TTree";
    t->base.base.objSize = sizeof(TTree);
    t->base.newNode = TE_THUNK(mCommArbor, TTree_newNode);
    // Leaves and inner nodes share one type; the methods tell them apart by level.
    t->base.newLeaf = TE_THUNK(mCommArbor, TTree_newNode);
    return table;
}

// Leaves the node as it is and counts the request, so a test can see that rebalancing was asked
// for.
static void TLazyTree_rebalanceNode(TLazyTree*, mCommArborNode*) { ++g_lazy_rebalance_calls; }

static mObjectClass* TLazyTreeClassConstructor(mObjectClass* table) {
    // Brings in TTree's node makers. It also sets super, name and size for TTree, so those are set
    // again below.
    TTreeClassConstructor(table);
    TLazyTreeClass* t = te_table<TLazyTreeClass>(table);
    t->base.base.base.super = &gTTreeClass.base.base;
    t->base.base.base.typeName = "TLazyTree";
    t->base.base.base.objSize = sizeof(TLazyTree);
    t->base.base.rebalanceNode = TE_THUNK(mCommArbor, TLazyTree_rebalanceNode);
    return table;
}

void ttree_register() {
    // Base classes come before the classes built on them: the object, the library's node, tree and
    // iterator, then the test types, with TTree ahead of TLazyTree.
    mObjectClassConstructor(&gmObjectClass);
    mCommArborNodeClassConstructor(&gmCommArborNodeClass.base);
    mCommArborClassConstructor(&gmCommArborClass.base);
    mCommArborLeafIteratorClassConstructor(&gmCommArborLeafIteratorClass.base);
    gTNodeClass.base.base.classConstructor(&gTNodeClass.base.base);
    gTTreeClass.base.base.classConstructor(&gTTreeClass.base.base);
    gTLazyTreeClass.base.base.base.classConstructor(&gTLazyTreeClass.base.base.base);
}

mCommArbor* ttree_new() { return te_cast<mCommArbor>(tvkNewObject(&gTTreeClass, 0)); }
mCommArbor* ttree_new_lazy() { return te_cast<mCommArbor>(tvkNewObject(&gTLazyTreeClass, 0)); }

TNode* ttree_leaf(mCommArbor* tree, int count, int width) {
    TNode* n = tnode(klass(tree)->newLeaf(tree));
    // Written straight into the fields, without changeKey: the new leaf has no parent yet that
    // would need to know.
    if (n) n->count = count, n->width = width;
    return n;
}

// --- checks and walks --------------------------------------------------------------

bool ttree_check_node(const mCommArbor*, const mCommArborNode* node, void*, char* why, size_t n) {
    if (node->level == 0) return true;
    long sum = 0;
    int widest = 0;
    for (const mCommArborNode* c = node->children; c; c = c->next) {
        const TNode* t = reinterpret_cast<const TNode*>(c);
        sum += t->count;
        if (t->width > widest) widest = t->width;
    }
    const TNode* self = reinterpret_cast<const TNode*>(node);
    // Equality is required for the width too, so a maximum left too large after a leaf shrank is
    // reported just as one too small.
    if (sum == self->count && widest == self->width) return true;
    snprintf(why, n, "node %p (level %u): count %d width %d, children give %ld and %d", (const void*)node,
             node->level, self->count, self->width, sum, widest);
    return false;
}

std::string ttree_fault(const mCommArbor* tree) {
    char why[256] = "";
    return marbor_validate(tree, ttree_check_node, nullptr, why, sizeof why) ? std::string() : std::string(why);
}

std::vector<mCommArborNode*> ttree_leaves(mCommArbor* tree) {
    std::vector<mCommArborNode*> out;
    mCommArborLeafIterator it;
    tvkInitObjectArgs(&it, &gmCommArborLeafIteratorClass, 2, tree, (mCommArborNode*)nullptr);
    for (mCommArborNode* n = klass(&it)->getCurrent(&it); n; n = klass(&it)->next(&it)) out.push_back(n);
    return out;
}

static void ttree_shape_of(mCommArborNode* node, int level, std::string& out) {
    // Levels count up from the leaves at 0. With a root over two nodes of 6 and 7 leaves, level 1
    // gives "6 7" and level 2 gives "2".
    if (node->level == level) {
        if (!out.empty()) out += ' ';
        out += std::to_string(node->numChildren);
        return;
    }
    for (mCommArborNode* c = node->children; c; c = c->next) ttree_shape_of(c, level, out);
}

std::string ttree_shape(mCommArbor* tree, int level) {
    std::string out;
    if (tree->rootNode) ttree_shape_of(tree->rootNode, level, out);
    return out;
}

void ttree_set_key(TNode* leaf, int count, int width) {
    // Taken before the fields are overwritten, as it needs the old key: a count going from 3 to 5
    // gives dcount 2. The new key must then be in place before changeKey, because a parent may
    // rescan its children's widths.
    TDiff d{count - leaf->count, leaf->width, width};
    leaf->count = count;
    leaf->width = width;
    klass(&leaf->base)->changeKey(&leaf->base, &d, 0);
}

TNode* ttree_search(mCommArbor* tree, unsigned index, int flags, unsigned* before) {
    TSearch s{index, 0, nullptr};
    mCommArborNode* n = klass(tree)->search(tree, &s, flags);
    // Filled in even when no leaf is found. For a hit it is the sum of the counts in front of the
    // leaf, so index - before is the offset inside it.
    if (before) *before = s.before;
    return n ? tnode(n) : nullptr;
}
