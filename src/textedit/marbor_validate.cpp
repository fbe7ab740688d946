// The tree checker: walks the whole tree and recounts everything from the
// links alone, never through the incremental paths it checks.
#include <cstdarg>
#include <cstdio>

#include "marbor_internal.h"
#include "te_check.h"

namespace {

// Passed by const reference through the whole recursion. tree and user are only handed on to
// check_node, while min and max are the child-count bounds that marbor_validate gets from
// marbor_bounds.
struct marbor_check {
    const mCommArbor* tree;
    marbor_node_check check_node;
    void* user;
    char* why;
    size_t why_size;
    int min, max;
};

}  // namespace

// Returns false every time, so a caller can store the reason and leave in a single return
// statement.
__attribute__((format(printf, 2, 3))) static bool marbor_fail(const marbor_check& c, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    te_check_failv(c.why, c.why_size, fmt, ap);
    va_end(ap);
    return false;
}

static bool marbor_check_subtree(const marbor_check& c, const mCommArborNode* node, const mCommArborNode* parent,
                                 uint64_t* leaves);

// Expects a node above level 0 whose own class and parent link marbor_check_subtree has already
// tested. *leaves is written only on success.
static bool marbor_check_children(const marbor_check& c, const mCommArborNode* node, uint64_t* leaves) {
    if (!node->children) return marbor_fail(c, "inner node %p (level %u) has no children", (const void*)node, node->level);
    long count = 0;
    uint64_t below = 0;
    for (const mCommArborNode* child = node->children; child; child = child->next) {
        // The cap turns a sibling list that loops back on itself into a failure instead of an
        // endless walk.
        if (++count > 0xFFFF) return marbor_fail(c, "children list of %p is cyclic or too long", (const void*)node);
        // Tested before descending: each step down must lower the level by exactly one, so the
        // recursion ends at level 0 even if the child links form a loop.
        if (child->level + 1 != node->level)
            return marbor_fail(c, "child %p has level %u under a node of level %u", (const void*)child, child->level,
                               node->level);
        uint64_t sub = 0;
        if (!marbor_check_subtree(c, child, node, &sub)) return false;
        below += sub;
    }
    if (count != node->numChildren)
        return marbor_fail(c, "node %p: numChildren %u, list holds %ld", (const void*)node, node->numChildren, count);
    // Leaves count themselves as 1 but store 0. A level 1 node over 7 leaves therefore sums below
    // to 7 and must hold numLeaves 7.
    if (below != node->numLeaves)
        return marbor_fail(c, "node %p: numLeaves %u, %llu leaves below", (const void*)node, node->numLeaves,
                           (unsigned long long)below);
    // The child array is optional. The count is held against its capacity first, so the loop below
    // never reads a slot past the end.
    if (node->childArray) {
        if (count > MARBOR_ARRAY_CAPACITY)
            return marbor_fail(c, "node %p has a child array but %ld children", (const void*)node, count);
        long i = 0;
        for (const mCommArborNode* child = node->children; child; child = child->next, ++i)
            if (node->childArray[i] != child)
                return marbor_fail(c, "node %p: child array slot %ld holds %p, the list %p", (const void*)node, i,
                                   (const void*)node->childArray[i], (const void*)child);
    }
    if (count > c.max) return marbor_fail(c, "node %p has %ld children (most %d)", (const void*)node, count, c.max);
    // Only the root has a null parent, which marbor_check_subtree has confirmed by now, so the
    // root alone may fall below the minimum.
    if (node->parent && count < c.min)
        return marbor_fail(c, "node %p has %ld children (fewest %d)", (const void*)node, count, c.min);
    *leaves = below;
    return true;
}

static bool marbor_check_subtree(const marbor_check& c, const mCommArborNode* node, const mCommArborNode* parent,
                                 uint64_t* leaves) {
    // The class is tested before the other fields are read, since they mean something only in a
    // tree node.
    if (!_tolvik_vorInstanceOf(te_obj(node), tvk_root_table(&gmCommArborNodeClass)))
        return marbor_fail(c, "%p is not a tree node", (const void*)node);
    if (node->parent != parent)
        return marbor_fail(c, "node %p: parent %p, found under %p", (const void*)node, (const void*)node->parent,
                           (const void*)parent);
    if (node->level == 0) {
        if (node->children || node->numChildren || node->numLeaves || node->childArray)
            return marbor_fail(c, "leaf %p has children, counts or a child array", (const void*)node);
        *leaves = 1;
    } else if (!marbor_check_children(c, node, leaves)) {
        return false;
    }
    // The callback runs after everything below the node has passed, so it can rely on the links
    // and counts there.
    if (!c.check_node) return true;
    // Emptied first so that the test after the call can tell whether the callback gave its own
    // reason; if not, a general one is stored.
    if (c.why && c.why_size) c.why[0] = '\0';
    if (c.check_node(c.tree, node, c.user, c.why, c.why_size)) return true;
    if (c.why && c.why_size && !c.why[0])
        marbor_fail(c, "key check failed at node %p (level %u)", (const void*)node, node->level);
    return false;
}

bool marbor_validate(const mCommArbor* tree, marbor_node_check check_node, void* user, char* why, size_t why_size) {
    marbor_check c{tree, check_node, user, why, why_size, 6, 12};
    if (!tree) return marbor_fail(c, "no tree");
    marbor_bounds(tree, &c.min, &c.max);
    const mCommArborNode* root = tree->rootNode;
    if (!root) return marbor_fail(c, "tree has no root");
    // The walk starts at the root and never follows its next link, so a stray sibling has to be
    // caught here.
    if (root->next) return marbor_fail(c, "root has a sibling");
    if (root->level < 1) return marbor_fail(c, "root level is 0");
    // Every level below the root holds at least min^k nodes, so a taller
    // tree is corrupt (and recursion stays shallow).
    if (root->level > 64) return marbor_fail(c, "root level %u is implausible", root->level);
    uint64_t leaves = 0;
    if (!marbor_check_subtree(c, root, nullptr, &leaves)) return false;
    if (leaves < 2) return marbor_fail(c, "tree has %llu leaves (fewest 2)", (unsigned long long)leaves);
    // A level 1 root with one leaf already failed the leaf count. A level 2 root whose only child
    // holds 7 leaves passes that count and is stopped here.
    if (root->level > 1 && root->numChildren < 2)
        return marbor_fail(c, "root above level 1 has a single child");
    // A callback that accepted its node may still have written text, so success clears it.
    if (why && why_size) why[0] = '\0';
    return true;
}
