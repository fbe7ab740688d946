// Internals of the counted B-tree shared by its translation units: the
// branching bounds, ownership test, first-leaf descent and the rebalancing
// step with its node reserve.
//
// Out of memory: a split needs new nodes (one per split, one more for a new
// root). insertLeaf allocates every node the whole split chain will need
// before it links the leaf (a reserve), so an insertion either completes with
// every bound restored or is refused with nothing changed. Rebalancing called
// without a reserve allocates each split's nodes before it changes anything;
// when that fails it stops, leaving the overfull node with correct counts,
// keys and links (only its upper bound is exceeded).
#pragma once

#include "marbor.h"

// Fewest and most children of a non-root inner node: the tree's fields when
// they allow splits and joins that respect both bounds (2 <= min and
// max + 1 >= 2 * min), else the defaults 6 and 12.
void marbor_bounds(const mCommArbor* self, int* min, int* max);

// True when `node` lies in `self`'s tree (its chain of parents ends at the root).
bool marbor_owns(const mCommArbor* self, const mCommArborNode* node);

// A new inner node with its child array (newNode, then the array); null when
// either cannot be made.
mCommArborNode* marbor_new_inner(mCommArbor* self);

// Rewrites `node`'s child array from its list after the list changed; an
// array the list has outgrown is released (the node then has none).
void marbor_sync_array(mCommArborNode* node);

// Follows first children from `from` down to level 0; null when a node on the
// way has no children.
mCommArborNode* marbor_left_leaf(mCommArborNode* from);

// The leaf after `leaf` in the tree's order (null after the last): its next
// sibling, else the leftmost leaf under the next sibling of its nearest
// ancestor that has one.
mCommArborNode* marbor_successor(mCommArborNode* leaf);

// Nodes allocated ahead of a change; taken before newNode is asked.
struct marbor_reserve {
    enum { capacity = 64 };  // a split chain is at most the height + 1
    mCommArborNode* nodes[capacity];
    int count;  // nodes[0..count) are unused, owned by the reserve
};

// Nodes the splits after adding one child to `parent` will need (0: none).
int marbor_splits_needed(const mCommArbor* self, const mCommArborNode* parent);
// Allocates `count` nodes (at most capacity); false, with the reserve empty,
// when an allocation fails.
bool marbor_reserve_fill(mCommArbor* self, marbor_reserve* r, int count);
// Deletes the nodes left unused.
void marbor_reserve_release(marbor_reserve* r);

// The rebalancing loop from `node` up to the root, drawing new nodes from `r`
// (may be null) before asking newNode.
void marbor_rebalance(mCommArbor* self, mCommArborNode* node, marbor_reserve* r);

void mCommArbor_rebalanceNode(mCommArbor* self, mCommArborNode* node);
