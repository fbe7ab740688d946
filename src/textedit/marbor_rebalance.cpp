// Rebalancing of the counted B-tree: splits of overfull nodes, joins and
// redistribution of underfull ones, and collapse of a one-child root, from a
// node up to the root. Leaves are only moved between parents, never deleted.
#include "marbor_internal.h"

// --- the node reserve ------------------------------------------------------------

int marbor_splits_needed(const mCommArbor* self, const mCommArborNode* parent) {
    int min, max;
    marbor_bounds(self, &min, &max);
    int need = 0, incoming = 1;
    for (const mCommArborNode* n = parent; n; n = n->parent) {
        int count = n->numChildren + incoming, splits = 0;
        while (count > max) count -= min, ++splits;
        if (splits == 0) break;
        need += splits;
        if (!n->parent) ++need;  // a new root above the old one
        incoming = splits;
    }
    return need;
}

bool marbor_reserve_fill(mCommArbor* self, marbor_reserve* r, int count) {
    if (count > marbor_reserve::capacity) count = marbor_reserve::capacity;
    while (r->count < count) {
        mCommArborNode* node = marbor_new_inner(self);
        if (!node) {
            marbor_reserve_release(r);
            return false;
        }
        r->nodes[r->count++] = node;
    }
    return true;
}

void marbor_reserve_release(marbor_reserve* r) {
    while (r->count > 0) marbor_free_node(r->nodes[--r->count]);
}

static mCommArborNode* marbor_take_node(mCommArbor* self, marbor_reserve* r) {
    if (r && r->count > 0) return r->nodes[--r->count];
    return marbor_new_inner(self);
}

static mCommArborNode* marbor_nth_child(mCommArborNode* node, int n) {
    mCommArborNode* c = node->children;
    for (int i = 1; c && i < n; ++i) c = c->next;
    return c;
}

// --- overflow --------------------------------------------------------------------

// Moves the children after the first `min` of `node` into the fresh sibling S,
// linked right after it:
//
//     P                      P
//     |                      |
//   node: a b c d e f g ...  node: a b c d e f -> S: g ...
static void marbor_split_once(mCommArbor* self, mCommArborNode* node, mCommArborNode* s, int min) {
    s->parent = node->parent;
    s->next = node->next;
    s->level = node->level;
    s->numChildren = (uint16_t)(node->numChildren - min);
    node->next = s;
    mCommArborNode* cut = marbor_nth_child(node, min);
    s->children = cut ? cut->next : nullptr;
    if (cut) cut->next = nullptr;
    marbor_sync_array(node);
    marbor_sync_array(s);
    marbor_sync_array(node->parent);
    klass(self)->recomputeNodeInfo(self, node);
    node->parent->numChildren = (uint16_t)(node->parent->numChildren + 1);
}

// Splits an overfull node until every piece fits (13 -> 6 + 7, 20 -> 6 + 6 + 8),
// first putting a new root above it when it is the root. Returns the last
// piece, or null when a node could not be allocated: nothing has changed then
// if it was the first split, otherwise the pieces made so far are complete.
static mCommArborNode* marbor_split(mCommArbor* self, mCommArborNode* node, marbor_reserve* r, int min, int max) {
    mCommArborNode* root = nullptr;
    if (!node->parent) {
        root = marbor_take_node(self, r);
        if (!root) return nullptr;
    }
    mCommArborNode* s = marbor_take_node(self, r);
    if (!s) {
        marbor_free_node(root);
        return nullptr;
    }
    if (root) {
        root->level = (uint16_t)(node->level + 1);
        root->children = node;
        node->next = nullptr;
        marbor_sync_array(root);
        klass(self)->recomputeNodeInfo(self, root);
        self->rootNode = root;
    }
    for (;;) {
        marbor_split_once(self, node, s, min);
        if (s->numChildren <= max) break;
        node = s;
        s = marbor_take_node(self, r);
        if (!s) {
            klass(self)->recomputeNodeInfo(self, node);
            return nullptr;
        }
    }
    klass(self)->recomputeNodeInfo(self, s);
    return s;
}

// --- underflow -------------------------------------------------------------------

// A root above level 1 with a single child hands the root over to that child.
static void marbor_collapse_root(mCommArbor* self, mCommArborNode* root) {
    mCommArborNode* child = root->children;
    child->parent = nullptr;
    child->next = nullptr;
    root->children = nullptr;
    root->numChildren = 0;
    root->numLeaves = 0;
    marbor_free_node(root);
    self->rootNode = child;
}

static mCommArborNode* marbor_left_sibling(mCommArborNode* node) {
    for (mCommArborNode* c = node->parent->children; c; c = c->next)
        if (c->next == node) return c;
    return nullptr;
}

// Joins an underfull node with its right sibling (the last child with its
// left one). Too many for one node: L keeps the first half, R the rest
// (5 + 9 -> 7 + 7). Otherwise L takes them all and R is deleted (5 + 6 -> 11).
// Both keep the parent's totals, so no ancestor changes. Returns L, or null
// when the node has no sibling.
static mCommArborNode* marbor_join(mCommArbor* self, mCommArborNode* node, int max) {
    mCommArborNode *left = node, *right = node->next;
    if (!right) {
        right = node;
        left = marbor_left_sibling(node);
        if (!left) return nullptr;
    }
    mCommArborNode** tail = &left->children;
    while (*tail) tail = &(*tail)->next;
    *tail = right->children;
    int total = left->numChildren + right->numChildren;
    const mCommArborClass* c = klass(self);
    if (total > max) {
        mCommArborNode* cut = marbor_nth_child(left, total / 2);
        right->children = cut ? cut->next : nullptr;
        if (cut) cut->next = nullptr;
        marbor_sync_array(left);
        marbor_sync_array(right);
        c->recomputeNodeInfo(self, left);
        c->recomputeNodeInfo(self, right);
        return left;
    }
    marbor_sync_array(left);
    c->recomputeNodeInfo(self, left);
    left->next = right->next;
    marbor_sync_array(left->parent);
    left->parent->numChildren = (uint16_t)(left->parent->numChildren - 1);
    right->children = nullptr;
    right->next = right->parent = nullptr;
    right->numChildren = 0;
    marbor_free_node(right);
    return left;
}

// Brings an underfull node back to `min` children. Returns the node to go on
// from, or null when rebalancing ends (at the root, or when the tree's shape
// allows nothing more).
static mCommArborNode* marbor_fill(mCommArbor* self, mCommArborNode* node, marbor_reserve* r, int min, int max) {
    bool parent_done = false;
    while (node->numChildren < min) {
        mCommArborNode* parent = node->parent;
        if (!parent) {
            if (node == self->rootNode && node->numChildren == 1 && node->level > 1)
                marbor_collapse_root(self, node);
            return nullptr;
        }
        if (parent->numChildren < 2) {
            if (parent_done) return nullptr;
            parent_done = true;
            marbor_rebalance(self, parent, r);
            continue;
        }
        node = marbor_join(self, node, max);
        if (!node) return nullptr;
    }
    return node;
}

// --- the loop ----------------------------------------------------------------------

void marbor_rebalance(mCommArbor* self, mCommArborNode* node, marbor_reserve* r) {
    int min, max;
    marbor_bounds(self, &min, &max);
    while (node) {
        if (node->level > 0) {
            if (node->numChildren > max) {
                node = marbor_split(self, node, r, min, max);
                if (!node) return;  // out of memory: left overfull, consistent
            }
            node = marbor_fill(self, node, r, min, max);
            if (!node) return;
        }
        node = node->parent;
    }
}

void mCommArbor_rebalanceNode(mCommArbor* self, mCommArborNode* node) {
    if (!self || !node || !marbor_owns(self, node)) return;
    marbor_rebalance(self, node, nullptr);
}
