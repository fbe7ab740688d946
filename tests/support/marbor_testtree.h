// A keyed tree for the tree tests: each leaf carries a `count` (summed by
// inner nodes, searchable like a position) and a `width` (inner nodes keep
// the largest), maintained with the same change protocol as the text
// layout's lines. Plus a node counter for leak checks and a "lazy" tree whose
// rebalanceNode does nothing, to build overfull nodes on purpose.
#pragma once

#include <string>
#include <vector>

#include "textedit/marbor.h"

struct TNode {
    mCommArborNode base;
    int count;  // leaf: its own; inner: sum over the leaves below
    int width;  // leaf: its own; inner: largest below
};
struct TNodeClass {
    mCommArborNodeClass base;
};

// A change of one leaf, applied to each inner node on the way up.
struct TDiff {
    int dcount;
    int old_width;
    int new_width;
};

// Search by count position: the leaf whose range [before, before + count)
// holds `index`; `before` accumulates the counts of the leaves passed.
struct TSearch {
    unsigned index;
    unsigned before;
    const TNode* abort_at;  // compareNode answers 2 (abort) on this node
};

struct TTree {
    mCommArbor base;
};
struct TTreeClass {
    mCommArborClass base;
};

struct TLazyTree {
    TTree base;
};
struct TLazyTreeClass {
    TTreeClass base;
};

TE_CLASS(TNode, TNodeClass, gTNodeClass)
TE_CLASS(TTree, TTreeClass, gTTreeClass)
TE_CLASS(TLazyTree, TLazyTreeClass, gTLazyTreeClass)

// Runs every class constructor the tree tests need (idempotent).
void ttree_register();

extern long g_tnode_live;          // TNode objects alive
extern int g_lazy_rebalance_calls;  // calls of TLazyTree's rebalanceNode

mCommArbor* ttree_new();       // a TTree, or null when out of memory
mCommArbor* ttree_new_lazy();  // a TLazyTree
TNode* ttree_leaf(mCommArbor* tree, int count, int width);  // newLeaf with a key
inline TNode* tnode(mCommArborNode* n) { return te_cast<TNode>(n); }

// Validator callback: inner counts and widths agree with the children.
bool ttree_check_node(const mCommArbor* tree, const mCommArborNode* node, void* user, char* why, size_t n);
// marbor_validate with the key check; "" when valid, else the fault.
std::string ttree_fault(const mCommArbor* tree);

// Every leaf in order, walked with a leaf iterator.
std::vector<mCommArborNode*> ttree_leaves(mCommArbor* tree);
// Child counts of the nodes of one level, left to right ("6 7").
std::string ttree_shape(mCommArbor* tree, int level);
// Sets a leaf's key and passes the change up.
void ttree_set_key(TNode* leaf, int count, int width);
// The search by count position.
TNode* ttree_search(mCommArbor* tree, unsigned index, int flags, unsigned* before = nullptr);
