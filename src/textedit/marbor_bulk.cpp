// Bulk insertion: a run of leaves placed after one leaf, with every inner
// level built again bottom-up over all the leaves instead of one insertion
// (and one descent, and splits) per leaf.
//
// Each level groups the nodes of the level below in order into
// ceil(m / max) nodes of nearly equal size (they differ by at most one), so
// every non-root inner node holds min..max children: with g >= 2 groups,
// m > max * (g - 1), hence m / g >= (max + 1) / 2 >= min. The level with at
// most max nodes becomes the root's children.
#include <climits>

#include "marbor_internal.h"

namespace {

// The leaves of the tree in order with the run spliced in after `after`. The
// successor of a leaf is taken before the leaf is handed out: the caller
// relinks each leaf it receives, and the walk must not follow the new links.
struct LeafWalk {
    mCommArborNode* next_old;  // the old leaf to hand out after the current one
    mCommArborNode* after;
    mCommArborNode* const* run;
    int run_pending;  // run leaves to hand out once `after` has been
    int run_left = 0;
    int run_at = 0;

    mCommArborNode* take() {
        if (run_left > 0) {
            --run_left;
            return run[run_at++];
        }
        mCommArborNode* leaf = next_old;
        if (!leaf) return nullptr;
        next_old = marbor_successor(leaf);
        if (leaf == after) {
            run_left = run_pending;
            run_pending = 0;
        }
        return leaf;
    }
};

// Groups at one level over m nodes of the level below.
long groups_of(long m, int max) { return m <= max ? 1 : (m + max - 1) / max; }

// The inner nodes of an old tree go; its leaves (already relinked) stay.
void delete_inner(mCommArborNode* node) {
    if (node->level == 1) {
        node->children = nullptr;
        node->numChildren = 0;
    } else {
        for (mCommArborNode* c = node->children; c;) {
            mCommArborNode* next = c->next;
            c->parent = c->next = nullptr;
            delete_inner(c);
            c = next;
        }
        node->children = nullptr;
    }
    node->parent = node->next = nullptr;
    marbor_free_node(node);
}

// Makes `node` (level `level`) the parent of the `count` nodes that `take`
// hands out, in order, and sums them up.
template <class Take>
void adopt(mCommArbor* self, mCommArborNode* node, int level, long count, Take take) {
    node->level = (uint16_t)level;
    node->parent = node->next = nullptr;
    mCommArborNode** link = &node->children;
    for (long i = 0; i < count; ++i) {
        mCommArborNode* c = take();
        c->parent = node;
        *link = c;
        link = &c->next;
    }
    *link = nullptr;
    klass(self)->recomputeNodeInfo(self, node);
    marbor_sync_array(node);
}

// The run's leaves are in no tree, have no children and no sibling, and
// none is there twice (each is marked by a link to itself while looking).
bool fresh_leaves(const mCommArbor* self, const mCommArborNode* after, mCommArborNode* const* leaves, int n) {
    int seen = 0;
    for (; seen < n; ++seen) {
        mCommArborNode* l = leaves[seen];
        if (!l || l->parent || l->children || l->next || l == self->rootNode || l == after) break;
        l->next = l;
    }
    for (int i = 0; i < seen; ++i) leaves[i]->next = nullptr;
    return seen == n;
}

}  // namespace

BOOL marbor_insert_run(mCommArbor* self, mCommArborNode* after, mCommArborNode* const* leaves, int n) {
    if (!self || !self->rootNode || !after || !leaves || n <= 0) return FALSE;
    if (after->level != 0 || !after->parent || !marbor_owns(self, after->parent)) return FALSE;
    if (!fresh_leaves(self, after, leaves, n)) return FALSE;
    int min, max;
    marbor_bounds(self, &min, &max);
    const long total = (long)self->rootNode->numLeaves + n;
    if (total > INT_MAX) return FALSE;

    // Every inner node of the new tree, level by level from level 1 up to the
    // root (the last), allocated before anything changes.
    long nodes = 0;
    for (long m = total; ; m = groups_of(m, max)) {
        nodes += groups_of(m, max);
        if (m <= max) break;
    }
    if ((unsigned long)nodes > SIZE_MAX / sizeof(mCommArborNode*)) return FALSE;
    auto** made = static_cast<mCommArborNode**>(tvkMalloc((size_t)nodes * sizeof(mCommArborNode*)));
    if (!made) return FALSE;
    for (long i = 0; i < nodes; ++i) {
        made[i] = marbor_new_inner(self);
        if (!made[i]) {
            while (i-- > 0) marbor_free_node(made[i]);
            tvkFree(made);
            return FALSE;
        }
    }

    mCommArborNode* old_root = self->rootNode;
    LeafWalk walk{marbor_left_leaf(old_root), after, leaves, n};
    // Level 1 over the leaves, then each level over the one below it.
    long below = total, level_at = 0;
    int level = 1;
    for (;;) {
        const long g = groups_of(below, max);
        const long base = below / g, extra = below % g;
        long taken = 0;  // nodes of the level below handed out so far
        const long below_at = level_at - below;  // its first node in `made` (level > 1)
        for (long k = 0; k < g; ++k) {
            const long size = base + (k < extra ? 1 : 0);
            if (level == 1)
                adopt(self, made[level_at + k], 1, size, [&] { return walk.take(); });
            else
                adopt(self, made[level_at + k], level, size, [&] { return made[below_at + taken++]; });
        }
        for (long k = 0; k + 1 < g; ++k) made[level_at + k]->next = made[level_at + k + 1];
        level_at += g;
        if (below <= max) break;
        below = g;
        ++level;
    }
    mCommArborNode* root = made[nodes - 1];
    root->parent = root->next = nullptr;
    self->rootNode = root;
    tvkFree(made);
    delete_inner(old_root);
    return TRUE;
}
