// The counted B-tree at a million leaves: building by insertion after a
// leaf, deletion, search by position and a full walk. Times are per
// operation (per leaf for building and walking).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "textedit/marbor.h"

namespace {

// A leaf counts as one position; inner nodes sum them, so a search by
// position finds the n-th leaf.
struct BNode {
    mCommArborNode base;
    uint32_t count;
};
struct BNodeClass {
    mCommArborNodeClass base;
};
struct BTree {
    mCommArbor base;
};
struct BTreeClass {
    mCommArborClass base;
};
struct BSearch {
    // The zero-based position sought, and the number of leaves already passed over; compareNode
    // updates the second, so one BSearch serves one search only.
    uint32_t index, before;
};

}  // namespace

TE_CLASS(BNode, BNodeClass, gBNodeClass)
TE_CLASS(BTree, BTreeClass, gBTreeClass)

namespace {

// Zero is the sum to which recompute and changeKey add; a leaf gets its 1 from BTree_newLeaf after
// it is made.
void BNode_resetKey(BNode* self) { self->count = 0; }
// Returns 1 when the position lies under this node, and 0 to move past it. With index 5 and
// siblings counting 3 and 4, the first gives sum 3, so before becomes 3 and the result is 0; the
// second gives 7 and returns 1.
int BNode_compareNode(BNode* self, void* info) {
    BSearch* s = static_cast<BSearch*>(info);
    uint32_t sum = s->before + self->count;
    if (sum > s->index) return 1;
    // Advanced only for a node that is passed over. Adding a matching node's count as well would
    // start the comparison of its children beyond the position.
    s->before = sum;
    return 0;
}
void BNode_recompute(BNode* self, mCommArborNode* child) {
    mCommArborNode_recompute(&self->base, child);
    // Adds one child per call, so the count must have been reset before the first child. Level 0
    // is a leaf, which has no children to sum.
    if (self->base.level) self->count += te_cast<BNode>(child)->count;
}
// Leaves count 1: a change record is +1 on insertion, -1 on removal.
void BNode_changeKey(BNode* self, void* info, int delta) {
    // Null and MARBOR_DIFF_REMOVE are markers rather than pointers to an int, so both are ruled
    // out before the dereference. A leaf's own count stays 1.
    if (info != nullptr && info != MARBOR_DIFF_REMOVE && self->base.level)
        self->count += *static_cast<int*>(info);
    // The change is handed on by address. A marker becomes +1 or -1 here, and a record that is
    // already a number goes on unchanged.
    static int plus = 1, minus = -1;
    void* up = info == nullptr ? &plus : info == MARBOR_DIFF_REMOVE ? &minus : info;
    mCommArborNode_changeKey(&self->base, up, delta);
}
mObjectClass* BNodeClassConstructor(mObjectClass* table) {
    // The base constructor runs first, so that the entries set below replace the inherited ones.
    mCommArborNodeClassConstructor(table);
    BNodeClass* t = te_table<BNodeClass>(table);
    t->base.base.super = &gmCommArborNodeClass.base;
    t->base.base.typeName = "BNode";
    t->base.base.objSize = sizeof(BNode);
    t->base.resetKey = TE_THUNK(mCommArborNode, BNode_resetKey);
    t->base.compareNode = TE_THUNK(mCommArborNode, BNode_compareNode);
    t->base.recompute = TE_THUNK(mCommArborNode, BNode_recompute);
    t->base.changeKey = TE_THUNK(mCommArborNode, BNode_changeKey);
    return table;
}
mCommArborNode* BTree_newNode(BTree*) { return te_cast<mCommArborNode>(tvkNewObject(&gBNodeClass, 0)); }
mCommArborNode* BTree_newLeaf(BTree*) {
    BNode* n = te_cast<BNode>(tvkNewObject(&gBNodeClass, 0));
    if (n) n->count = 1;
    return n ? &n->base : nullptr;
}
mObjectClass* BTreeClassConstructor(mObjectClass* table) {
    mCommArborClassConstructor(table);
    BTreeClass* t = te_table<BTreeClass>(table);
    t->base.base.super = &gmCommArborClass.base;
    t->base.base.typeName = "BTree";
    t->base.base.objSize = sizeof(BTree);
    // Both factories make BNode objects, which the cast of the child in BNode_recompute relies on.
    t->base.newNode = TE_THUNK(mCommArbor, BTree_newNode);
    t->base.newLeaf = TE_THUNK(mCommArbor, BTree_newLeaf);
    return table;
}

}  // namespace

BNodeClass gBNodeClass = te_class_table<BNodeClass>(BNodeClassConstructor);
BTreeClass gBTreeClass = te_class_table<BTreeClass>(BTreeClassConstructor);

namespace {

constexpr uint32_t kLeaves = 1000000;

// A generator with a fixed seed, so each run draws the same positions. It uses the high bits
// because the low bits of such a generator repeat after short periods; n must not be 0.
struct Lcg {
    uint64_t s = 42;
    uint32_t below(uint32_t n) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return (uint32_t)((s >> 33) % n);
    }
};

// Base classes come before the classes derived from them. Each benchmark calls this itself, so it
// can run alone under a filter.
void register_classes() {
    mObjectClassConstructor(&gmObjectClass);
    mCommArborNodeClassConstructor(&gmCommArborNodeClass.base);
    mCommArborClassConstructor(&gmCommArborClass.base);
    mCommArborLeafIteratorClassConstructor(&gmCommArborLeafIteratorClass.base);
    BNodeClassConstructor(&gBNodeClass.base.base);
    BTreeClassConstructor(&gBTreeClass.base.base);
}

mCommArbor* new_tree() { return te_cast<mCommArbor>(tvkNewObject(&gBTreeClass, 0)); }

// Inserts after the leaf inserted last: the way relayout adds lines.
mCommArbor* build(uint32_t leaves, std::vector<mCommArborNode*>* all = nullptr) {
    mCommArbor* tree = new_tree();
    const mCommArborClass* k = klass(tree);
    mCommArborNode* last = tree->rootNode->children->next;
    // Counting starts at 2 because the new tree's root is taken to hold two leaves already: for 5
    // leaves, i runs over 2, 3 and 4 and three are inserted.
    for (uint32_t i = 2; i < leaves; ++i) {
        mCommArborNode* leaf = k->newLeaf(tree);
        k->insertLeaf(tree, nullptr, last, leaf);
        last = leaf;
    }
    if (all) {
        mCommArborLeafIterator it;
        tvkInitObjectArgs(&it, &gmCommArborLeafIteratorClass, 2, tree, (mCommArborNode*)nullptr);
        for (mCommArborNode* n = klass(&it)->getCurrent(&it); n; n = klass(&it)->next(&it)) all->push_back(n);
    }
    return tree;
}

mCommArborNode* find(mCommArbor* tree, uint32_t index) {
    // A fresh record per search, with nothing passed yet; index must be below the number of
    // leaves.
    BSearch s{index, 0};
    return klass(tree)->search(tree, &s, 0);
}

void BM_BuildByInsertAfter(benchmark::State& state) {
    register_classes();
    for (auto _ : state) {
        mCommArbor* tree = build(kLeaves);
        benchmark::DoNotOptimize(tree->rootNode);
        state.PauseTiming();
        tvkDeleteObject(tree);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLeaves);
}
BENCHMARK(BM_BuildByInsertAfter)->Unit(benchmark::kMillisecond);

// Inserting after a random leaf of a million (found by search, not timed
// apart): the tree grows by one leaf per iteration.
void BM_InsertAfterRandomLeaf(benchmark::State& state) {
    register_classes();
    mCommArbor* tree = build(kLeaves);
    const mCommArborClass* k = klass(tree);
    Lcg rng;
    for (auto _ : state) {
        // The range stays at the initial size while the tree grows, so the position drawn exists.
        mCommArborNode* at = find(tree, rng.below(kLeaves));
        k->insertLeaf(tree, nullptr, at, k->newLeaf(tree));
    }
    tvkDeleteObject(tree);
}
BENCHMARK(BM_InsertAfterRandomLeaf);

// Deleting random leaves of a million; refilled outside the timing.
void BM_DeleteRandomLeaf(benchmark::State& state) {
    register_classes();
    std::vector<mCommArborNode*> leaves;
    mCommArbor* tree = build(kLeaves, &leaves);
    const mCommArborClass* k = klass(tree);
    Lcg rng;
    for (auto _ : state) {
        // Keeps the tree between about half a million and a million leaves, so that deletions are
        // measured at a similar size and the vector does not run empty.
        if (leaves.size() < kLeaves / 2) {
            state.PauseTiming();
            tvkDeleteObject(tree);
            // build appends to the vector, so pointers into the deleted tree must go first.
            leaves.clear();
            tree = build(kLeaves, &leaves);
            state.ResumeTiming();
        }
        size_t i = rng.below((uint32_t)leaves.size());
        k->deleteNode(tree, leaves[i]);
        // The last pointer fills the gap, which removes the deleted leaf from the vector in
        // constant time. The other pointers must stay valid across deletions.
        leaves[i] = leaves.back();
        leaves.pop_back();
    }
    tvkDeleteObject(tree);
}
BENCHMARK(BM_DeleteRandomLeaf);

void BM_SearchByPosition(benchmark::State& state) {
    register_classes();
    mCommArbor* tree = build(kLeaves);
    Lcg rng;
    // Drawing the random position is part of the timed work.
    for (auto _ : state) benchmark::DoNotOptimize(find(tree, rng.below(kLeaves)));
    tvkDeleteObject(tree);
}
BENCHMARK(BM_SearchByPosition);

void BM_IterateAllLeaves(benchmark::State& state) {
    register_classes();
    mCommArbor* tree = build(kLeaves);
    for (auto _ : state) {
        mCommArborLeafIterator it;
        tvkInitObjectArgs(&it, &gmCommArborLeafIteratorClass, 2, tree, (mCommArborNode*)nullptr);
        uint32_t n = 0;
        for (mCommArborNode* leaf = klass(&it)->getCurrent(&it); leaf; leaf = klass(&it)->next(&it)) ++n;
        // Uses the leaf count, so that the walk is not optimized away.
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * kLeaves);
    tvkDeleteObject(tree);
}
BENCHMARK(BM_IterateAllLeaves)->Unit(benchmark::kMillisecond);

}  // namespace
