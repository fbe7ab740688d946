// The counted B-tree and its leaf iterator: construction, splits, joins,
// search, deletion, iteration and every out-of-memory path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/marbor_testtree.h"

namespace {

class Arbor : public ::testing::Test {
protected:
    void SetUp() override {
        ttree_register();
        g_tnode_live = 0;
        tree = ttree_new();
        ASSERT_NE(tree, nullptr);
    }
    void TearDown() override {
        tvkTestFailAllocation(0);
        tvkDeleteObject(tree);
        for (mCommArbor* t : extra) tvkDeleteObject(t);
        EXPECT_EQ(g_tnode_live, 0) << "tree nodes leaked";
    }
    const mCommArborClass* k() { return klass(tree); }
    mCommArborNode* leaf(int i) { return ttree_leaves(tree).at((size_t)i); }
    // Appends leaves after the last one until the tree holds n.
    void grow_to(size_t n) {
        while (ttree_leaves(tree).size() < n) {
            TNode* l = ttree_leaf(tree, 1, 1);
            ASSERT_TRUE(k()->insertLeaf(tree, nullptr, ttree_leaves(tree).back(), &l->base));
        }
    }
    // Inserts after leaf i (so under leaf i's parent).
    TNode* insert_after(int i, int count = 1, int width = 1) {
        TNode* l = ttree_leaf(tree, count, width);
        EXPECT_TRUE(k()->insertLeaf(tree, nullptr, leaf(i), &l->base));
        return l;
    }
    mCommArbor* tree = nullptr;
    std::vector<mCommArbor*> extra;
};

TEST_F(Arbor, ClassTablesAreFilledAndStable) {
    EXPECT_STREQ(gmCommArborNodeClass.base.typeName, "mCommArborNode");
    EXPECT_STREQ(gmCommArborClass.base.typeName, "mCommArbor");
    EXPECT_STREQ(gmCommArborLeafIteratorClass.base.typeName, "mCommArborLeafIterator");
    EXPECT_EQ(gmCommArborNodeClass.base.super, &gmObjectClass);
    EXPECT_EQ(gmCommArborClass.base.objSize, sizeof(mCommArbor));
    EXPECT_EQ(gmCommArborNodeClass.isNullKey, nullptr);
    EXPECT_EQ(gmCommArborLeafIteratorClass.base.destroy, gmObjectClass.destroy);
    mCommArborClass before = gmCommArborClass;
    mCommArborNodeClass nbefore = gmCommArborNodeClass;
    ttree_register();
    EXPECT_EQ(memcmp(&before, &gmCommArborClass, sizeof before), 0);
    EXPECT_EQ(memcmp(&nbefore, &gmCommArborNodeClass, sizeof nbefore), 0);
}

TEST_F(Arbor, NewTreeHasALevelOneRootOverTwoEmptyLeaves) {
    mCommArbor* base = te_cast<mCommArbor>(tvkNewObject(&gmCommArborClass, 0));
    extra.push_back(base);
    for (mCommArbor* t : {tree, base}) {
        mCommArborNode* root = klass(t)->getRoot(t);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->level, 1);
        EXPECT_EQ(root->numChildren, 2);
        EXPECT_EQ(root->numLeaves, 2u);
        EXPECT_EQ(t->refCount, 1);
        EXPECT_EQ(t->minChildrenNum, 6);
        EXPECT_EQ(t->maxChildrenNum, 12);
        EXPECT_EQ(root->children->next->next, nullptr);
        EXPECT_EQ(root->children->parent, root);
        EXPECT_TRUE(marbor_validate(t, nullptr, nullptr, nullptr, 0));
    }
    EXPECT_EQ(ttree_fault(tree), "");
    EXPECT_EQ(g_tnode_live, 3);
    // The base node answers no search.
    int info = 0;
    EXPECT_EQ(klass(base)->search(base, &info, BTSF_RETLAST_IF_OUTOFRANGE), nullptr);
}

TEST_F(Arbor, RefCountNeverGoesBelowZeroAndDestroyReleasesEverything) {
    k()->ref(tree);
    EXPECT_EQ(tree->refCount, 2);
    k()->unref(tree);
    k()->unref(tree);
    k()->unref(tree);
    EXPECT_EQ(tree->refCount, 0);
    k()->ref(tree);
    EXPECT_EQ(tree->refCount, 0);
    k()->ref(nullptr);
    k()->unref(nullptr);
    EXPECT_EQ(k()->getRoot(nullptr), nullptr);
    mCommArbor* shared = ttree_new();
    k()->ref(shared);
    tvkDeleteObject(shared);  // a count above 0 must not leak the nodes
    EXPECT_EQ(g_tnode_live, 3);
}

TEST_F(Arbor, ThirteenthLeafSplitsTheRootSixSeven) {
    grow_to(12);
    EXPECT_EQ(tree->rootNode->level, 1);
    EXPECT_EQ(tree->rootNode->numChildren, 12);
    grow_to(13);
    mCommArborNode* root = tree->rootNode;
    EXPECT_EQ(root->level, 2);
    EXPECT_EQ(root->numChildren, 2);
    EXPECT_EQ(root->numLeaves, 13u);
    EXPECT_EQ(ttree_shape(tree, 1), "6 7");
    EXPECT_EQ(tnode(root)->count, 11);  // two empty leaves and eleven of count 1
    EXPECT_EQ(ttree_fault(tree), "");
}

TEST_F(Arbor, InsertLeafPlacesAfterTheSiblingOrAtTheEnd) {
    mCommArborNode* first = leaf(0);
    TNode* a = ttree_leaf(tree, 1, 1);
    ASSERT_TRUE(k()->insertLeaf(tree, tree->rootNode, first, &a->base));
    TNode* b = ttree_leaf(tree, 2, 1);
    ASSERT_TRUE(k()->insertLeaf(tree, tree->rootNode, nullptr, &b->base));
    std::vector<mCommArborNode*> got = ttree_leaves(tree);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[1], &a->base);
    EXPECT_EQ(got[3], &b->base);
    EXPECT_EQ(tnode(tree->rootNode)->count, 3);
    EXPECT_EQ(ttree_fault(tree), "");
}

TEST_F(Arbor, InsertLeafRefusesBadArgumentsAndChangesNothing) {
    grow_to(13);
    mCommArbor* other = ttree_new();
    extra.push_back(other);
    mCommArborNode* l1 = tree->rootNode->children;  // level 1, leaves 0..5
    mCommArborNode* inTree = leaf(7);
    mCommArborNode* loose = &ttree_leaf(tree, 1, 1)->base;
    struct Case {
        const char* what;
        mCommArbor* t;
        mCommArborNode* parent;
        mCommArborNode* sib;
        mCommArborNode* leaf;
    } cases[] = {
        {"null tree", nullptr, l1, nullptr, loose},
        {"null leaf", tree, l1, nullptr, nullptr},
        {"neither parent nor sibling", tree, nullptr, nullptr, loose},
        {"parent of level 2", tree, tree->rootNode, nullptr, loose},
        {"sibling under another parent", tree, l1, inTree, loose},
        {"sibling without parent", tree, nullptr, tree->rootNode, loose},
        {"leaf already in the tree", tree, nullptr, leaf(2), inTree},
        {"inner node as leaf", tree, nullptr, leaf(2), l1},
        {"leaf after itself", tree, nullptr, loose, loose},
        {"parent of another tree", tree, other->rootNode, nullptr, loose},
    };
    std::vector<mCommArborNode*> before = ttree_leaves(tree);
    for (const Case& c : cases) {
        EXPECT_FALSE(k()->insertLeaf(c.t, c.parent, c.sib, c.leaf)) << c.what;
        EXPECT_EQ(ttree_leaves(tree), before) << c.what;
        EXPECT_EQ(ttree_fault(tree), "") << c.what;
        EXPECT_EQ(ttree_fault(other), "") << c.what;
    }
    EXPECT_EQ(loose->parent, nullptr);
    tvkDeleteObject(loose);
}

TEST_F(Arbor, DeletingFromTheSmallestTreeEmptiesTheLeafInPlace) {
    mCommArborNode* a = leaf(0);
    mCommArborNode* b = leaf(1);
    ttree_set_key(tnode(a), 3, 9);
    ttree_set_key(tnode(b), 4, 5);
    EXPECT_EQ(tnode(tree->rootNode)->width, 9);
    k()->deleteNode(tree, a);
    EXPECT_EQ(ttree_leaves(tree), (std::vector<mCommArborNode*>{a, b}));
    EXPECT_EQ(tnode(a)->count, 0);
    EXPECT_EQ(tnode(tree->rootNode)->count, 4);
    EXPECT_EQ(tnode(tree->rootNode)->width, 5);
    EXPECT_EQ(tree->rootNode->numLeaves, 2u);
    EXPECT_EQ(ttree_fault(tree), "");
    k()->deleteNode(tree, b);
    EXPECT_EQ(ttree_leaves(tree).size(), 2u);
    EXPECT_EQ(tnode(tree->rootNode)->count, 0);
    EXPECT_EQ(ttree_fault(tree), "");
}

// Shapes of the level-1 nodes before and after deleting the leaves at the
// given indexes, one after another.
struct JoinCase {
    int grow_first, grow_second;  // leaves added to the 6 + 7 halves of 13
    std::vector<int> victims;
    const char* before;
    const char* after;
    int root_level_after;
};

void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.before << " -> " << c.after; }

class ArborJoin : public Arbor, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(ArborJoin, UnderfullNodeJoinsOrRedistributes) {
    const JoinCase& c = GetParam();
    grow_to(13);
    for (int i = 0; i < c.grow_first; ++i) insert_after(0);
    for (int i = 0; i < c.grow_second; ++i) insert_after(6 + c.grow_first);
    ASSERT_EQ(ttree_shape(tree, 1), c.before);
    std::vector<mCommArborNode*> expect = ttree_leaves(tree);
    long allocations = tvkTestAllocationCount();
    for (int v : c.victims) {
        mCommArborNode* victim = expect[(size_t)v];
        expect.erase(expect.begin() + v);
        k()->deleteNode(tree, victim);
    }
    EXPECT_EQ(tvkTestAllocationCount(), allocations) << "deletion allocated";
    EXPECT_EQ(ttree_shape(tree, 1), c.after);
    EXPECT_EQ(tree->rootNode->level, c.root_level_after);
    EXPECT_EQ(ttree_leaves(tree), expect);
    EXPECT_EQ(ttree_fault(tree), "");
}

INSTANTIATE_TEST_SUITE_P(Shapes, ArborJoin,
                         ::testing::Values(JoinCase{0, 0, {0}, "6 7", "12", 1},        // 5 + 7 -> 12, root collapses
                                           JoinCase{0, 0, {12, 0}, "6 7", "11", 1},    // 5 + 6 -> 11
                                           JoinCase{0, 2, {0}, "6 9", "7 7", 2},       // 5 + 9 -> 7 + 7
                                           JoinCase{0, 1, {3}, "6 8", "6 7", 2},       // 5 + 8 -> 6 + 7
                                           JoinCase{0, 0, {12}, "6 7", "6 6", 2},      // 6 is still enough
                                           JoinCase{0, 0, {12, 11}, "6 7", "11", 1},   // the last child joins its left
                                           JoinCase{3, 0, {12, 12}, "9 7", "7 7", 2}));  // 9 + 5 -> 7 + 7

// Inserting after the first leaf again and again until the first leaf's
// whole path is full and the tree is `levels` deep above the leaves.
static void build_full_path(mCommArbor* tree, int levels) {
    for (int guard = 0; guard < 20000; ++guard) {
        bool full = tree->rootNode->level >= levels;
        for (mCommArborNode* n = ttree_leaves(tree)[0]->parent; n && full; n = n->parent)
            full = n->numChildren == tree->maxChildrenNum;
        if (full) return;
        TNode* l = ttree_leaf(tree, 1, guard % 17);
        ASSERT_TRUE(klass(tree)->insertLeaf(tree, nullptr, ttree_leaves(tree)[0], &l->base));
    }
    FAIL() << "no full path built";
}

TEST_F(Arbor, SplitsClimbToANewRoot) {
    build_full_path(tree, 3);
    ASSERT_EQ(ttree_fault(tree), "");
    size_t n = ttree_leaves(tree).size();
    long allocations = tvkTestAllocationCount();
    insert_after(0);
    // The leaf, then three splits and a root, each inner node with its child array.
    EXPECT_EQ(tvkTestAllocationCount() - allocations, 1 + 2 * 4);
    EXPECT_EQ(tree->rootNode->level, 4);
    EXPECT_EQ(ttree_shape(tree, 4), "2");
    EXPECT_EQ(ttree_leaves(tree).size(), n + 1);
    EXPECT_EQ(ttree_fault(tree), "");
}

TEST_F(Arbor, DeletingAnInnerNodeUpdatesEveryAncestor) {
    build_full_path(tree, 3);
    ttree_set_key(tnode(leaf(1)), 500, 777);  // the widest line, deep in the first subtree
    ASSERT_EQ(tnode(tree->rootNode)->width, 777);
    mCommArborNode* l1 = leaf(1)->parent;
    uint32_t lost = l1->numChildren;
    uint32_t total = tree->rootNode->numLeaves;
    k()->deleteNode(tree, l1);
    EXPECT_EQ(ttree_fault(tree), "");
    EXPECT_EQ(tree->rootNode->numLeaves, total - lost);
    EXPECT_EQ(ttree_leaves(tree).size(), total - lost);
    EXPECT_LT(tnode(tree->rootNode)->width, 777);

    mCommArborNode* l2 = tree->rootNode->children->next;  // a level-2 node with its subtree
    ASSERT_EQ(l2->level, tree->rootNode->level - 1);
    total = tree->rootNode->numLeaves;
    lost = l2->numLeaves;
    k()->deleteNode(tree, l2);
    EXPECT_EQ(ttree_fault(tree), "");
    EXPECT_EQ(tree->rootNode->numLeaves, total - lost);
}

TEST_F(Arbor, DeleteNodeIgnoresWhatIsNotInTheTree) {
    grow_to(13);
    std::vector<mCommArborNode*> before = ttree_leaves(tree);
    k()->deleteNode(nullptr, leaf(3));
    k()->deleteNode(tree, nullptr);
    k()->deleteNode(tree, tree->rootNode);  // the root is never removed
    // A node that claims a parent but is not in its list.
    TNode* stray = ttree_leaf(tree, 1, 1);
    stray->base.parent = tree->rootNode->children;
    k()->deleteNode(tree, &stray->base);
    EXPECT_EQ(g_tnode_live, (long)before.size() + 3 + 1);
    stray->base.parent = nullptr;
    // A node of another tree.
    mCommArbor* other = ttree_new();
    extra.push_back(other);
    k()->deleteNode(tree, other->rootNode->children);
    EXPECT_EQ(ttree_leaves(other).size(), 2u);
    EXPECT_EQ(ttree_leaves(tree), before);
    EXPECT_EQ(ttree_fault(tree), "");
    // A node in no tree is simply deleted.
    k()->deleteNode(tree, &stray->base);
    EXPECT_EQ(g_tnode_live, (long)before.size() + 3 + 3);
}

TEST_F(Arbor, RebalanceNodeOnABalancedTreeOrALeafDoesNothing) {
    grow_to(40);
    std::string shape = ttree_shape(tree, 1);
    k()->rebalanceNode(tree, leaf(3));
    k()->rebalanceNode(tree, tree->rootNode);
    k()->rebalanceNode(tree, nullptr);
    k()->rebalanceNode(nullptr, leaf(3));
    EXPECT_EQ(ttree_shape(tree, 1), shape);
    EXPECT_EQ(ttree_fault(tree), "");
}

TEST_F(Arbor, RecomputeNodeInfoRecountsOneNode) {
    grow_to(13);
    mCommArborNode* l1 = tree->rootNode->children;
    l1->numChildren = 1;
    l1->numLeaves = 99;
    tnode(l1)->count = -5;
    k()->recomputeNodeInfo(tree, l1);
    k()->recomputeNodeInfo(tree, nullptr);
    k()->recomputeNodeInfo(nullptr, l1);
    EXPECT_EQ(ttree_fault(tree), "");
}

// --- search ------------------------------------------------------------------------

TEST_F(Arbor, SearchFindsTheLeafHoldingAPositionWithWhatPrecedesIt) {
    // Leaves of 3, 4 and 2 after the two empty ones, then 20 more of 1.
    ttree_set_key(tnode(leaf(0)), 3, 1);
    ttree_set_key(tnode(leaf(1)), 4, 1);
    insert_after(1, 2);
    for (int i = 0; i < 20; ++i) insert_after(2 + i, 1);
    ASSERT_GE(tree->rootNode->level, 2);
    unsigned total = (unsigned)tnode(tree->rootNode)->count;
    ASSERT_EQ(total, 29u);
    struct Case {
        unsigned index;
        int leaf;
        unsigned before;
    } cases[] = {{0, 0, 0}, {2, 0, 0}, {3, 1, 3}, {6, 1, 3}, {7, 2, 7}, {9, 3, 9}, {28, 22, 28}};
    for (const Case& c : cases) {
        unsigned before = 0;
        EXPECT_EQ(ttree_search(tree, c.index, 0, &before), tnode(leaf(c.leaf))) << c.index;
        EXPECT_EQ(before, c.before) << c.index;
    }
    unsigned before = 0;
    EXPECT_EQ(ttree_search(tree, total, 0, &before), nullptr);
    EXPECT_EQ(ttree_search(tree, total, BTSF_RETLAST_IF_OUTOFRANGE, &before), tnode(leaf(0)));
    EXPECT_EQ(before, total);
    EXPECT_EQ(ttree_search(tree, 1000, BTSF_RETLAST_IF_OUTOFRANGE), tnode(leaf(0)));
    EXPECT_EQ(k()->search(tree, nullptr, 0), nullptr);
    EXPECT_EQ(k()->search(nullptr, &before, 0), nullptr);
    // An abort anywhere on the path ends the search.
    TSearch s{20, 0, tnode(leaf(14)->parent)};
    EXPECT_EQ(k()->search(tree, &s, BTSF_RETLAST_IF_OUTOFRANGE), nullptr);
}

TEST_F(Arbor, ChangingTheWidestLeafMovesTheMaximum) {
    grow_to(30);
    ttree_set_key(tnode(leaf(4)), 1, 50);
    ttree_set_key(tnode(leaf(20)), 1, 40);
    EXPECT_EQ(tnode(tree->rootNode)->width, 50);
    ttree_set_key(tnode(leaf(4)), 1, 10);
    EXPECT_EQ(tnode(tree->rootNode)->width, 40);
    ttree_set_key(tnode(leaf(7)), 1, 5);
    EXPECT_EQ(tnode(tree->rootNode)->width, 40);
    k()->deleteNode(tree, leaf(20));
    EXPECT_EQ(tnode(tree->rootNode)->width, 10);
    EXPECT_EQ(ttree_fault(tree), "");
}

// --- the leaf iterator -------------------------------------------------------------

struct Iter {
    mCommArborLeafIterator it;
    Iter(mCommArbor* tree, mCommArborNode* start = nullptr) {
        tvkInitObjectArgs(&it, &gmCommArborLeafIteratorClass, 2, tree, start);
    }
    const mCommArborLeafIteratorClass* k() { return klass(&it); }
    mCommArborNode* cur() { return k()->getCurrent(&it); }
    mCommArborNode* next() { return k()->next(&it); }
    bool hasNext() { return k()->hasNext(&it); }
    void remove() { k()->remove(&it); }
    void insert(mCommArborNode* leaf) { k()->insert(&it, leaf); }
};

TEST_F(Arbor, IteratorWalksTwoLeavesOfANewTree) {
    Iter it(tree);
    mCommArborNode* a = it.cur();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(it.hasNext());
    mCommArborNode* b = it.next();
    EXPECT_EQ(b, a->next);
    EXPECT_FALSE(it.hasNext());
    EXPECT_EQ(it.next(), nullptr);
    EXPECT_EQ(it.cur(), nullptr);
    EXPECT_FALSE(it.hasNext());
    EXPECT_EQ(it.next(), nullptr);
}

TEST_F(Arbor, IteratorCrossesParentBoundaries) {
    grow_to(13);
    Iter it(tree);
    std::vector<mCommArborNode*> seen;
    for (mCommArborNode* n = it.cur(); n; n = it.next()) {
        if (seen.size() == 5) {
            EXPECT_TRUE(it.hasNext()) << "sixth leaf";
        }
        if (seen.size() == 12) {
            EXPECT_FALSE(it.hasNext()) << "last leaf";
        }
        seen.push_back(n);
    }
    ASSERT_EQ(seen.size(), 13u);
    EXPECT_NE(seen[5]->parent, seen[6]->parent);
    // In a deeper tree every leaf comes once, in order.
    grow_to(500);
    seen.clear();
    Iter deep(tree);
    for (mCommArborNode* n = deep.cur(); n; n = deep.next()) seen.push_back(n);
    ASSERT_EQ(seen.size(), 500u);
    ASSERT_GE(tree->rootNode->level, 3);
    for (size_t i = 0; i + 1 < seen.size(); ++i) {
        if (seen[i]->next) { EXPECT_EQ(seen[i]->next, seen[i + 1]); }
    }
    // Starting at a given leaf.
    Iter mid(tree, seen[250]);
    EXPECT_EQ(mid.cur(), seen[250]);
    EXPECT_EQ(mid.next(), seen[251]);
}

TEST_F(Arbor, IteratorWithoutATreeDoesNothing) {
    Iter it(nullptr, leaf(0));
    EXPECT_EQ(it.cur(), nullptr);
    EXPECT_EQ(it.next(), nullptr);
    EXPECT_FALSE(it.hasNext());
    it.remove();
    TNode* l = ttree_leaf(tree, 1, 1);
    it.insert(&l->base);
    EXPECT_EQ(l->base.parent, nullptr);
    tvkDeleteObject(&l->base);
    mCommArborLeafIteratorClass const* k = &gmCommArborLeafIteratorClass;
    EXPECT_EQ(k->getCurrent(nullptr), nullptr);
    EXPECT_EQ(k->next(nullptr), nullptr);
    EXPECT_FALSE(k->hasNext(nullptr));
    k->remove(nullptr);
    k->insert(nullptr, nullptr);
    EXPECT_EQ(ttree_leaves(tree).size(), 2u);
}

TEST_F(Arbor, IteratorRemoveMovesOnBeforeDeleting) {
    // The first of two leaves: the iterator moves to the second, both stay.
    mCommArborNode* a = leaf(0);
    mCommArborNode* b = leaf(1);
    Iter small(tree);
    small.remove();
    EXPECT_EQ(small.cur(), b);
    EXPECT_EQ(ttree_leaves(tree), (std::vector<mCommArborNode*>{a, b}));
    // The last leaf of a larger tree: the iterator ends past the end.
    grow_to(40);
    std::vector<mCommArborNode*> all = ttree_leaves(tree);
    Iter last(tree, all.back());
    last.remove();
    EXPECT_EQ(last.cur(), nullptr);
    all.pop_back();
    EXPECT_EQ(ttree_leaves(tree), all);
    // A run in the middle, across joins: remove then getCurrent is the follower.
    Iter run(tree, all[3]);
    for (int i = 0; i < 25; ++i) {
        run.remove();
        EXPECT_EQ(run.cur(), all[4 + (size_t)i]);
        EXPECT_EQ(ttree_fault(tree), "") << i;
    }
    all.erase(all.begin() + 3, all.begin() + 28);
    EXPECT_EQ(ttree_leaves(tree), all);
    Iter past(tree, all.back());
    past.next();
    past.remove();  // nothing to delete
    EXPECT_EQ(ttree_leaves(tree), all);
}

TEST_F(Arbor, IteratorInsertAppendsInOrderAndSplitsFullParents) {
    grow_to(12);
    Iter it(tree, leaf(4));
    std::vector<mCommArborNode*> added;
    for (int i = 0; i < 30; ++i) {
        TNode* l = ttree_leaf(tree, 1, i);
        it.insert(&l->base);
        EXPECT_EQ(it.cur(), &l->base);
        added.push_back(&l->base);
        ASSERT_EQ(ttree_fault(tree), "") << i;
    }
    EXPECT_GE(tree->rootNode->level, 2);
    std::vector<mCommArborNode*> all = ttree_leaves(tree);
    EXPECT_EQ(std::vector<mCommArborNode*>(all.begin() + 5, all.begin() + 35), added);
    // Past the end nothing is inserted.
    it.it.current = nullptr;
    TNode* l = ttree_leaf(tree, 1, 1);
    it.insert(&l->base);
    EXPECT_EQ(it.cur(), nullptr);
    EXPECT_EQ(l->base.parent, nullptr);
    tvkDeleteObject(&l->base);
}

// --- out of memory -----------------------------------------------------------------

TEST_F(Arbor, ConstructionWithoutMemoryLeavesARootlessHarmlessTree) {
    long made = g_tnode_live;
    // The tree, the root and its child array, two leaves.
    for (long n = 1; n <= 5; ++n) {
        tvkTestFailAllocation(n);
        mCommArbor* t = ttree_new();
        tvkTestFailAllocation(0);
        if (n == 1) {
            EXPECT_EQ(t, nullptr);
            continue;
        }
        ASSERT_NE(t, nullptr) << n;
        EXPECT_EQ(t->rootNode, nullptr) << n;
        EXPECT_EQ(g_tnode_live, made) << n << ": partial nodes kept";
        char why[64];
        EXPECT_FALSE(marbor_validate(t, nullptr, nullptr, why, sizeof why));
        EXPECT_STREQ(why, "tree has no root");
        int info = 0;
        EXPECT_EQ(klass(t)->search(t, &info, BTSF_RETLAST_IF_OUTOFRANGE), nullptr);
        TNode* l = ttree_leaf(t, 1, 1);
        EXPECT_FALSE(klass(t)->insertLeaf(t, tree->rootNode, nullptr, &l->base));
        EXPECT_FALSE(klass(t)->insertLeaf(t, nullptr, leaf(0), &l->base));
        klass(t)->deleteNode(t, leaf(0));
        klass(t)->rebalanceNode(t, tree->rootNode);
        klass(t)->recomputeNodeInfo(t, nullptr);
        Iter it(t);
        EXPECT_EQ(it.cur(), nullptr);
        it.insert(&l->base);
        it.remove();
        tvkDeleteObject(&l->base);
        tvkDeleteObject(t);
        EXPECT_EQ(ttree_fault(tree), "");
    }
    tvkTestFailAllocation(6);
    mCommArbor* t = ttree_new();
    tvkTestFailAllocation(0);
    EXPECT_EQ(ttree_fault(t), "");
    tvkDeleteObject(t);
}

TEST_F(Arbor, BaseTreeConstructionFailsCleanly) {
    for (long n = 1; n <= 5; ++n) {
        tvkTestFailAllocation(n);
        mObject* t = tvkNewObject(&gmCommArborClass, 0);
        tvkTestFailAllocation(0);
        if (t) { EXPECT_EQ(te_cast<mCommArbor>(t)->rootNode, nullptr); }
        tvkDeleteObject(t);  // leaks show under the leak checker
    }
}

// Fails each allocation of one insertion that splits up to a new root: each
// refusal changes nothing and hands the leaf back; the first run with enough
// memory completes.
TEST_F(Arbor, InsertionThatCannotAllocateItsSplitsIsRefused) {
    build_full_path(tree, 3);
    std::vector<mCommArborNode*> before = ttree_leaves(tree);
    std::string shape = ttree_shape(tree, 1);
    int failures = 0;
    for (long n = 1;; ++n) {
        TNode* l = ttree_leaf(tree, 2, 3);
        ASSERT_NE(l, nullptr);
        long live = g_tnode_live;
        tvkTestFailAllocation(n);
        BOOL ok = k()->insertLeaf(tree, nullptr, before[0], &l->base);
        tvkTestFailAllocation(0);
        ASSERT_EQ(ttree_fault(tree), "") << n;
        if (ok) {
            EXPECT_EQ(g_tnode_live, live + 4);
            EXPECT_EQ(tree->rootNode->level, 4);
            break;
        }
        ++failures;
        EXPECT_EQ(g_tnode_live, live) << n << ": reserve leaked or kept";
        EXPECT_EQ(l->base.parent, nullptr);
        EXPECT_EQ(ttree_leaves(tree), before) << n;
        EXPECT_EQ(ttree_shape(tree, 1), shape) << n;
        tvkDeleteObject(&l->base);
    }
    EXPECT_EQ(failures, 8);  // three splits and a root, each node and its child array
}

// A run placed in bulk: refused with nothing changed while any of its
// allocations fails, then linked in order over evenly filled levels.
TEST_F(Arbor, RunInsertionBuildsEvenLevelsOrChangesNothing) {
    grow_to(5);
    std::vector<mCommArborNode*> before = ttree_leaves(tree), run;
    for (int i = 0; i < 97; ++i) run.push_back(&ttree_leaf(tree, 2, i % 7)->base);
    std::vector<mCommArborNode*> want = before;
    want.insert(want.begin() + 3, run.begin(), run.end());
    EXPECT_FALSE(marbor_insert_run(tree, run[0], run.data(), 97));  // a run leaf is no leaf of the tree
    EXPECT_FALSE(marbor_insert_run(tree, before[2], run.data(), 0));
    EXPECT_FALSE(marbor_insert_run(tree, tree->rootNode, run.data(), 97));
    int refused = 0;
    for (long n = 1;; ++n) {
        long live = g_tnode_live;
        tvkTestFailAllocation(n);
        BOOL ok = marbor_insert_run(tree, before[2], run.data(), 97);
        tvkTestFailAllocation(0);
        ASSERT_EQ(ttree_fault(tree), "") << n;
        if (ok) break;
        ++refused;
        EXPECT_EQ(g_tnode_live, live) << n;
        EXPECT_EQ(ttree_leaves(tree), before) << n;
        for (mCommArborNode* l : run) ASSERT_EQ(l->parent, nullptr) << n;
    }
    EXPECT_EQ(refused, 1 + 2 * 10);  // the node list, then 9 + 1 nodes with their child arrays
    EXPECT_EQ(ttree_leaves(tree), want);
    EXPECT_EQ(ttree_shape(tree, 1), "12 12 12 11 11 11 11 11 11");
    EXPECT_EQ(ttree_shape(tree, 2), "9");
    EXPECT_EQ(tnode(tree->rootNode)->count, 97 * 2 + 3);  // grow_to adds leaves of count 1 to two empty ones
    EXPECT_EQ(tnode(tree->rootNode)->width, 6);
    // A leaf already in the tree is refused.
    TNode* extra = ttree_leaf(tree, 1, 1);
    mCommArborNode* again[] = {&extra->base, run[5]};
    EXPECT_FALSE(marbor_insert_run(tree, before[0], again, 2));
    mCommArborNode* twice[] = {&extra->base, &extra->base};  // a leaf given twice
    EXPECT_FALSE(marbor_insert_run(tree, before[0], twice, 2));
    EXPECT_EQ(extra->base.next, nullptr);
    EXPECT_EQ(ttree_leaves(tree), want);
    tvkDeleteObject(&extra->base);
}

// Pooled nodes: a freed record is handed out again, records span several
// blocks, a heap node given to marbor_free_node goes back to the heap, and
// a block that cannot be had makes no node.
TEST_F(Arbor, PooledNodesAreReusedAndFreedWithTheirPool) {
    marbor_pool* pool = marbor_pool_new();
    ASSERT_NE(pool, nullptr);
    const mObjectClass* cls = tvk_root_table(&gTNodeClass);
    const long tree_nodes = g_tnode_live;
    std::vector<mCommArborNode*> made;
    for (int i = 0; i < 3000; ++i) {  // more than one block holds
        mCommArborNode* n = marbor_pool_make(pool, cls);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(te_obj(n)->_class, cls);
        EXPECT_EQ(n->parent, nullptr);
        tnode(n)->count = i;
        made.push_back(n);
    }
    EXPECT_EQ(g_tnode_live - tree_nodes, 3000);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(tnode(made[(size_t)i])->count, i);  // no two share a record
    mCommArborNode* freed = made[1234];
    marbor_free_node(freed);
    EXPECT_EQ(g_tnode_live - tree_nodes, 2999);
    mCommArborNode* again = marbor_pool_make(pool, cls);
    EXPECT_EQ(again, freed);
    EXPECT_EQ(tnode(again)->count, 0);  // constructed afresh
    made[1234] = again;
    marbor_free_node(&ttree_leaf(tree, 1, 1)->base);  // a heap node
    // Out of memory for a new block: no node; the free list still serves.
    for (;;) {  // until the newest block is full
        tvkTestFailAllocation(1);
        mCommArborNode* n = marbor_pool_make(pool, cls);
        tvkTestFailAllocation(0);
        if (!n) break;
        made.push_back(n);
    }
    marbor_free_node(made.back());
    made.pop_back();
    tvkTestFailAllocation(1);
    mCommArborNode* reused = marbor_pool_make(pool, cls);
    tvkTestFailAllocation(0);
    EXPECT_NE(reused, nullptr);
    made.push_back(reused);
    for (mCommArborNode* n : made) marbor_free_node(n);
    EXPECT_EQ(g_tnode_live, tree_nodes);
    marbor_pool_delete(pool);
}

TEST_F(Arbor, IteratorInsertWithoutMemoryStaysPut) {
    build_full_path(tree, 2);
    mCommArborNode* first = leaf(0);
    size_t n = ttree_leaves(tree).size();
    for (long fail = 1; fail <= 3; ++fail) {
        Iter it(tree, first);
        TNode* l = ttree_leaf(tree, 1, 1);
        tvkTestFailAllocation(fail);
        it.insert(&l->base);
        tvkTestFailAllocation(0);
        EXPECT_EQ(it.cur(), first) << fail;
        EXPECT_EQ(ttree_leaves(tree).size(), n) << fail;
        EXPECT_EQ(ttree_fault(tree), "") << fail;
        tvkDeleteObject(&l->base);
    }
}

// Every inner node of a tree grown and shrunk by the base operations keeps a
// child array (the checker holds it to the list), so descents take the fast way.
TEST_F(Arbor, InnerNodesKeepTheirChildArrays) {
    grow_to(500);
    Iter it(tree, leaf(40));
    for (int i = 0; i < 300; ++i) it.remove();
    ASSERT_EQ(ttree_fault(tree), "");
    std::vector<mCommArborNode*> todo{tree->rootNode};
    int inner = 0;
    while (!todo.empty()) {
        mCommArborNode* n = todo.back();
        todo.pop_back();
        if (n->level == 0) continue;
        ++inner;
        EXPECT_NE(n->childArray, nullptr) << "level " << n->level;
        for (mCommArborNode* c = n->children; c; c = c->next) todo.push_back(c);
    }
    EXPECT_GT(inner, 10);
}

TEST_F(Arbor, DeletionAndJoinsNeverAllocate) {
    grow_to(300);
    long before = tvkTestAllocationCount();
    tvkTestFailAllocation(1);  // any allocation would fail and be seen
    Iter it(tree, leaf(10));
    for (int i = 0; i < 280; ++i) it.remove();
    tvkTestFailAllocation(0);
    EXPECT_EQ(tvkTestAllocationCount(), before);
    EXPECT_EQ(ttree_leaves(tree).size(), 20u);
    EXPECT_EQ(ttree_fault(tree), "");
}

// A tree whose rebalanceNode does nothing builds overfull nodes; the base
// rebalancing then splits them, and out of memory stops it consistently.
TEST_F(Arbor, OverfullNodesSplitAndStopCleanlyWithoutMemory) {
    mCommArbor* lazy = ttree_new_lazy();
    extra.push_back(lazy);
    g_lazy_rebalance_calls = 0;
    for (int i = 0; i < 18; ++i) {
        TNode* l = ttree_leaf(lazy, 1, i);
        ASSERT_TRUE(klass(lazy)->insertLeaf(lazy, lazy->rootNode, nullptr, &l->base));
    }
    EXPECT_EQ(g_lazy_rebalance_calls, 8);  // from the 13th child on, through the class table
    EXPECT_EQ(lazy->rootNode->numChildren, 20);
    EXPECT_NE(ttree_fault(lazy).find("children (most 12)"), std::string::npos);

    // The new root or the first sibling (or the child array of either) cannot
    // be made: nothing changes.
    for (long n = 1; n <= 4; ++n) {
        long live = g_tnode_live;
        tvkTestFailAllocation(n);
        gmCommArborClass.rebalanceNode(lazy, lazy->rootNode);
        tvkTestFailAllocation(0);
        EXPECT_EQ(lazy->rootNode->level, 1) << n;
        EXPECT_EQ(lazy->rootNode->numChildren, 20) << n;
        EXPECT_EQ(g_tnode_live, live) << n;
    }
    // The second sibling cannot be made: 6 + 14, consistent but for the bound.
    tvkTestFailAllocation(5);
    gmCommArborClass.rebalanceNode(lazy, lazy->rootNode);
    tvkTestFailAllocation(0);
    EXPECT_EQ(ttree_shape(lazy, 1), "6 14");
    lazy->maxChildrenNum = 0x7FFF;
    EXPECT_EQ(ttree_fault(lazy), "");
    lazy->maxChildrenNum = 12;
    gmCommArborClass.rebalanceNode(lazy, lazy->rootNode->children->next);
    EXPECT_EQ(ttree_shape(lazy, 1), "6 6 8");
    EXPECT_EQ(ttree_fault(lazy), "");
    EXPECT_EQ(ttree_leaves(lazy).size(), 20u);
}

TEST_F(Arbor, ValidatorReportsCorruption) {
    grow_to(100);
    char why[128];
    mCommArborNode* l1 = leaf(20)->parent;
    auto expect_fault = [&](const char* what, const char* needle) {
        EXPECT_FALSE(marbor_validate(tree, nullptr, nullptr, why, sizeof why)) << what;
        EXPECT_NE(std::string(why).find(needle), std::string::npos) << what << ": " << why;
    };
    l1->numChildren++;
    expect_fault("count", "numChildren");
    l1->numChildren--;
    l1->numLeaves++;
    expect_fault("leaves", "numLeaves");
    l1->numLeaves--;
    mCommArborNode* l = leaf(20);
    l->parent = tree->rootNode;
    expect_fault("parent", "parent");
    l->parent = l1;
    l->level = 1;
    expect_fault("level", "level");
    l->level = 0;
    tnode(l1)->count++;
    EXPECT_NE(ttree_fault(tree).find("children give"), std::string::npos);
    tnode(l1)->count--;
    EXPECT_FALSE(marbor_validate(nullptr, nullptr, nullptr, why, sizeof why));
    EXPECT_TRUE(marbor_validate(tree, nullptr, nullptr, why, sizeof why)) << why;
    EXPECT_TRUE(marbor_validate(tree, nullptr, nullptr, nullptr, 0));
}

}  // namespace
