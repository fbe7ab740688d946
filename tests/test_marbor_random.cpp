// Seeded random scripts of insertions, deletions, key changes and searches,
// replayed against a plain vector of the expected leaves. The tree is checked
// from scratch after every operation; the seed is printed on failure.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/marbor_testtree.h"

namespace {

struct Rng {
    uint64_t s;
    uint64_t next() {  // splitmix64
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return n <= 0 ? 0 : (int)(next() % (uint64_t)n); }
};

struct Expected {
    mCommArborNode* node;
    int count, width;
};

struct Script {
    uint64_t seed;
    int min, max;  // branching of the tree
    size_t target;  // grow to this many leaves, then shrink back to two
    bool oom;       // fail a random allocation of some operations
    int burst = 3;  // most leaves one iterator run inserts (removes: burst + 2)
};

std::string describe(const Script& s) {
    return "seed " + std::to_string(s.seed) + " bounds " + std::to_string(s.min) + ".." + std::to_string(s.max) +
           " target " + std::to_string(s.target) + " burst " + std::to_string(s.burst) +
           (s.oom ? " with allocation failures" : "");
}

class Replay {
public:
    explicit Replay(const Script& s) : script(s), rng{s.seed} {
        tree = ttree_new();
        tree->minChildrenNum = s.min;
        tree->maxChildrenNum = s.max;
        for (mCommArborNode* n : ttree_leaves(tree)) model.push_back({n, 0, 0});
    }
    ~Replay() {
        tvkTestFailAllocation(0);
        tvkDeleteObject(tree);
    }

    // One random operation; "" when tree and model still agree.
    std::string step(bool growing) {
        int roll = rng.below(100);
        int insert_share = growing ? 65 : 20;
        arm();
        if (roll < insert_share)
            insert();
        else if (roll < 85)
            remove();
        else if (roll < 95)
            change();
        tvkTestFailAllocation(0);
        std::string fault = iterator_fault.empty() ? check() : iterator_fault;
        if (fault.empty() && roll >= 95) fault = search();
        return fault;
    }

    size_t size() const { return model.size(); }
    int height() const { return tree->rootNode->level; }
    int refused = 0;  // insertions refused for lack of memory

private:
    void arm() {
        if (script.oom && rng.below(4) == 0) tvkTestFailAllocation(1 + rng.below(4));
    }

    TNode* fresh() {
        tvkTestFailAllocation(0);  // the leaf itself always comes
        TNode* l = ttree_leaf(tree, rng.below(6), rng.below(100));
        arm();
        return l;
    }

    // Inserts 1 to 3 leaves by one of the three ways in, or now and then a
    // run of leaves in bulk (the whole tree then built again around them).
    void insert() {
        int at = rng.below((int)model.size());
        mCommArborNode* sib = model[(size_t)at].node;
        int how = rng.below(10) == 0 ? 4 : rng.below(4);
        if (how == 4) {
            std::vector<mCommArborNode*> run;
            for (int n = 1 + rng.below(8 * script.burst + 8); n > 0; --n) run.push_back(&fresh()->base);
            if (!marbor_insert_run(tree, sib, run.data(), (int)run.size())) {
                for (mCommArborNode* l : run)
                    if (l->parent) iterator_fault = "a refused run left a leaf linked";
                for (mCommArborNode* l : run) take(tnode(l), false, 0);
                return;
            }
            for (mCommArborNode* l : run) take(tnode(l), true, ++at);
            return;
        }
        if (how == 3) {
            mCommArborLeafIterator it;
            tvkInitObjectArgs(&it, &gmCommArborLeafIteratorClass, 2, tree, sib);
            for (int n = 1 + rng.below(script.burst); n > 0; --n) {
                TNode* l = fresh();
                klass(&it)->insert(&it, &l->base);
                if (!take(l, klass(&it)->getCurrent(&it) == &l->base, ++at)) return;
            }
            return;
        }
        TNode* l = fresh();
        if (how == 2) {  // parent only: appended to the parent's list
            mCommArborNode* parent = sib->parent;
            while (at + 1 < (int)model.size() && model[(size_t)at + 1].node->parent == parent) ++at;
            take(l, klass(tree)->insertLeaf(tree, parent, nullptr, &l->base), at + 1);
        } else {
            take(l, klass(tree)->insertLeaf(tree, how ? sib->parent : nullptr, sib, &l->base), at + 1);
        }
    }

    bool take(TNode* l, bool inserted, int at) {
        if (!inserted) {
            ++refused;
            tvkDeleteObject(&l->base);
            return false;
        }
        model.insert(model.begin() + at, Expected{&l->base, l->count, l->width});
        return true;
    }

    // Deletes one leaf, or a run through an iterator.
    void remove() {
        size_t at = (size_t)rng.below((int)model.size());
        if (rng.below(3) == 0) {
            mCommArborLeafIterator it;
            tvkInitObjectArgs(&it, &gmCommArborLeafIteratorClass, 2, tree, model[at].node);
            for (int n = 1 + rng.below(script.burst + 2); n > 0 && at < model.size(); --n) {
                klass(&it)->remove(&it);
                forget(at);
                mCommArborNode* follower = at < model.size() ? model[at].node : nullptr;
                if (klass(&it)->getCurrent(&it) != follower) iterator_fault = "iterator not on the follower";
            }
            return;
        }
        klass(tree)->deleteNode(tree, model[at].node);
        forget(at);
    }

    // The model of a deletion: the last two leaves stay, emptied.
    void forget(size_t& at) {
        if (model.size() > 2) {
            model.erase(model.begin() + (long)at);
            return;
        }
        model[at].count = model[at].width = 0;
        ++at;
    }

    void change() {
        Expected& e = model[(size_t)rng.below((int)model.size())];
        e.count = rng.below(6);
        e.width = rng.below(3) ? rng.below(100) : 0;
        ttree_set_key(tnode(e.node), e.count, e.width);
    }

    std::string check() {
        std::string fault = ttree_fault(tree);
        if (!fault.empty()) return fault;
        std::vector<mCommArborNode*> leaves = ttree_leaves(tree);
        if (leaves.size() != model.size())
            return "tree has " + std::to_string(leaves.size()) + " leaves, model " + std::to_string(model.size());
        long total = 0;
        for (size_t i = 0; i < leaves.size(); ++i) {
            const Expected& e = model[i];
            if (leaves[i] != e.node) return "leaf " + std::to_string(i) + " out of order";
            if (tnode(leaves[i])->count != e.count || tnode(leaves[i])->width != e.width)
                return "leaf " + std::to_string(i) + " has a changed key";
            total += e.count;
        }
        if (tnode(tree->rootNode)->count != total) return "root count differs from the leaves";
        return "";
    }

    // A random position, and the end: leaf and accumulator as the model says.
    std::string search() {
        long total = tnode(tree->rootNode)->count;
        unsigned index = (unsigned)rng.below((int)total + 1);
        unsigned before = 0;
        size_t want = 0;
        while (want < model.size() && before + (unsigned)model[want].count <= index) before += (unsigned)model[want++].count;
        unsigned got_before = 0;
        TNode* got = ttree_search(tree, index, 0, &got_before);
        TNode* expect = want < model.size() ? tnode(model[want].node) : nullptr;
        if (got != expect || got_before != before) return "search " + std::to_string(index) + " went wrong";
        got = ttree_search(tree, index, BTSF_RETLAST_IF_OUTOFRANGE, &got_before);
        if (!expect) expect = tnode(model[0].node);
        if (got != expect || got_before != before) return "flagged search " + std::to_string(index) + " went wrong";
        return "";
    }

    Script script;
    Rng rng;
    std::string iterator_fault;
    mCommArbor* tree = nullptr;
    std::vector<Expected> model;
};

void run(const Script& s, int min_height) {
    g_tnode_live = 0;
    {
        Replay r(s);
        int tallest = 0;
        long op = 0;
        for (bool growing : {true, false}) {
            while (growing ? r.size() < s.target : r.size() > 2) {
                std::string fault = r.step(growing);
                ASSERT_EQ(fault, "") << describe(s) << ", operation " << op;
                if (r.height() > tallest) tallest = r.height();
                ++op;
            }
        }
        for (int i = 0; i < 50; ++i) ASSERT_EQ(r.step(false), "") << describe(s) << ", at two leaves, step " << i;
        EXPECT_GE(tallest, min_height) << describe(s);
        if (s.oom) {
            EXPECT_GT(r.refused, 0) << describe(s) << ": no insertion was ever refused";
        }
    }
    EXPECT_EQ(g_tnode_live, 0) << describe(s) << ": nodes leaked";
}

class ArborRandom : public ::testing::Test {
protected:
    void SetUp() override { ttree_register(); }
};

TEST_F(ArborRandom, SmallTreesManySeeds) {
    for (uint64_t seed = 1; seed <= 12; ++seed) run({seed, 6, 12, 400, false}, 3);
}

TEST_F(ArborRandom, NarrowBranchingBuildsDeepTrees) {
    run({101, 2, 3, 2000, false}, 7);
    run({102, 3, 5, 2000, false}, 5);
    run({103, 4, 8, 2000, false}, 4);
}

// Long runs of iterator insertions and removals reach the size quickly.
TEST_F(ArborRandom, TensOfThousandsOfLeaves) { run({7, 6, 12, 20000, false, 60}, 5); }

// The same sizes in small steps: about a hundred thousand operations, run
// with the long tests (TE_LONG_TESTS=1, ctest label "long").
TEST_F(ArborRandom, LongScriptsOfSmallSteps) {
    if (!getenv("TE_LONG_TESTS")) GTEST_SKIP() << "set TE_LONG_TESTS=1 (ctest -L long)";
    for (uint64_t seed = 301; seed <= 303; ++seed) run({seed, 6, 12, 30000, false, 3}, 5);
    run({304, 6, 12, 10000, true, 3}, 4);
}

TEST_F(ArborRandom, AllocationFailuresLeaveTheTreeValid) {
    for (uint64_t seed = 201; seed <= 204; ++seed) run({seed, 6, 12, 1500, true}, 3);
    run({205, 2, 3, 800, true}, 6);
}

}  // namespace
