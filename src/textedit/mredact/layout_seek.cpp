// The descent by one of the tree's counts (textlayout_seek), shared by the
// layout's conversions and the editor's line and paragraph queries.
//
// Each level reads the counts of the children of one node and enters the
// first child whose running total exceeds the target. The children are taken
// from the node's child array when it has one: their records are then asked
// for all at once instead of one after the other along the list, so a level
// costs about one memory latency instead of one per child.
#include "layout_internal.h"

namespace {

template <te_dim D>
long long dim_of(const mTextLayoutNode* n) {
    if constexpr (D == TE_DIM_LINE) return textlayout_lines_of(n);
    if constexpr (D == TE_DIM_PARA) return n->para_count;
    if constexpr (D == TE_DIM_STR) return n->str_count;
    if constexpr (D == TE_DIM_TEXT) return n->text_count;
    if constexpr (D == TE_DIM_Y) return textlayout_node_height(n);
    return textlayout_zero_candidate(n);
}

long long dim_of(const te_sums& s, te_dim d) {
    switch (d) {
        case TE_DIM_LINE: return s.line;
        case TE_DIM_PARA: return s.para;
        case TE_DIM_STR: return s.str;
        case TE_DIM_TEXT: return s.text;
        case TE_DIM_Y: return s.y;
        default: return s.zero;
    }
}

void add_node(te_sums* s, const mTextLayoutNode* n, long long sign = 1) {
    s->line += sign * textlayout_lines_of(n);
    s->para += sign * n->para_count;
    s->str += sign * n->str_count;
    s->text += sign * n->text_count;
    s->y += sign * textlayout_node_height(n);
    s->zero += sign * textlayout_zero_candidate(n);
}

// The child of `node` that holds `target` (sums: before `node` on entry,
// before the child on return), or null when no child does.
template <te_dim D>
mTextLayoutNode* child_holding(mTextLayoutNode* node, long long target, te_sums* sums) {
    long long before = dim_of(*sums, D);
    if (mCommArborNode* const* kids = node->base.childArray) {
        int n = node->base.numChildren;
        for (int i = 0; i < n; ++i) __builtin_prefetch(kids[i]);
        long long total = dim_of<D>(node);
        if (target - before >= total) {
            add_node(sums, node);  // beyond every child
            return nullptr;
        }
        if (2 * (target - before) >= total) {
            // Nearer the end: from the last child back, taking the children
            // after each one from the node's own sums.
            te_sums end = *sums;
            add_node(&end, node);
            for (int i = n - 1; i >= 0; --i) {
                mTextLayoutNode* child = te_node(kids[i]);
                add_node(&end, child, -1);
                if (dim_of(end, D) <= target) {
                    *sums = end;
                    return child;
                }
            }
            return nullptr;
        }
        for (int i = 0; i < n; ++i) {
            mTextLayoutNode* child = te_node(kids[i]);
            long long v = dim_of<D>(child);
            if (before + v > target) return child;
            before += v;
            add_node(sums, child);
        }
        return nullptr;
    }
    for (mCommArborNode* c = node->base.children; c; c = c->next) {
        mTextLayoutNode* child = te_node(c);
        long long v = dim_of<D>(child);
        if (before + v > target) return child;
        before += v;
        add_node(sums, child);
    }
    return nullptr;
}

template <te_dim D>
mTextLayoutNode* seek(mTextLayout* self, te_path* path, long long target, te_sums* sums) {
    *sums = te_sums{};
    if (target < 0) {
        path->depth = 0;
        return nullptr;
    }
    // Climb to the lowest node of the earlier way that holds the target.
    while (path->depth > 0) {
        int i = path->depth - 1;
        long long lo = dim_of(path->before[i], D);
        if (lo <= target && target < lo + dim_of<D>(path->node[i])) break;
        path->depth = i;
    }
    if (path->depth == 0) {
        mTextLayoutNode* root = textlayout_root(self);
        if (!root) return nullptr;
        path->node[0] = root;
        path->before[0] = te_sums{};
        path->depth = 1;
    }
    mTextLayoutNode* node = path->node[path->depth - 1];
    *sums = path->before[path->depth - 1];
    while (node->base.level > 0) {
        mTextLayoutNode* inside = child_holding<D>(node, target, sums);
        if (!inside || path->depth >= te_path::kMax) {
            path->depth = 0;
            return nullptr;
        }
        path->node[path->depth] = inside;
        path->before[path->depth] = *sums;
        ++path->depth;
        node = inside;
    }
    return node;
}

}  // namespace

mTextLayoutNode* textlayout_seek(mTextLayout* self, te_dim dim, long long target, te_sums* sums, te_path* path,
                                 te_bias bias) {
    te_path own;
    if (!path) path = &own;
    // The counts are whole numbers: the first running total that reaches the
    // target is the first that exceeds the one before it.
    if (bias == TE_BIAS_LEFT) --target;
    switch (dim) {
        case TE_DIM_LINE: return seek<TE_DIM_LINE>(self, path, target, sums);
        case TE_DIM_PARA: return seek<TE_DIM_PARA>(self, path, target, sums);
        case TE_DIM_STR: return seek<TE_DIM_STR>(self, path, target, sums);
        case TE_DIM_TEXT: return seek<TE_DIM_TEXT>(self, path, target, sums);
        case TE_DIM_Y: return seek<TE_DIM_Y>(self, path, target, sums);
        default: return seek<TE_DIM_ZERO>(self, path, target, sums);
    }
}
