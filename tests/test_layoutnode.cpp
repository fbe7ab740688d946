// The layout node's key operations and the layout's searches, on layouts
// built line by line without a buffer: sums and the widest width in inner
// nodes, paragraph counts, the search tie-breaks, the out-of-range rule, and
// changes carried up deep trees.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/layout_fixture.h"

namespace {

// With a null from, the iterator starts at the layout's first leaf, which nth_leaf relies on.
mCommArborLeafIterator leaves_of(mTextLayout* l, mTextLayoutNode* from = nullptr) {
    return textlayout_leaf_iterator(l, from);
}

// Counts leaves from zero by walking the chain, so each call costs i steps. An i past the last
// leaf gives null.
mTextLayoutNode* nth_leaf(mTextLayout* l, int i) {
    mCommArborLeafIterator it = leaves_of(l);
    mCommArborNode* n = klass(&it)->getCurrent(&it);
    while (n && i-- > 0) n = klass(&it)->next(&it);
    return n ? te_node(n) : nullptr;
}

// Gives a leaf already in the tree a new key and carries the change up to its ancestors. The diff
// must be taken before the fields are overwritten. Counts and height travel as differences (3
// bytes to 5 is +2), but width travels as old and new value, because a maximum cannot be corrected
// by a difference. changeKey does not write the leaf's own key, so the fields are set here.
void set_key(mTextLayoutNode* n, const LineKey& k) {
    mTextLayoutNodeDiff d = {k.str_count - n->str_count, k.text_count - n->text_count, k.height - n->height,
                             n->width,                   k.width,                      k.para_count - n->para_count};
    n->str_count = k.str_count;
    n->text_count = k.text_count;
    n->width = k.width;
    n->height = k.height;
    n->para_count = k.para_count;
    klass(&n->base)->changeKey(&n->base, &d, 0);
}

// A layout without buffer or context whose leaves carry the given keys.
class NodeLayout {
   public:
    explicit NodeLayout(const std::vector<LineKey>& lines) {
        layout_fixture_register_classes();
        layout = te_cast<mTextLayout>(tvkNewObject(&gmTextLayoutClass, 0));
        for (size_t i = 0; i < lines.size(); ++i) append(lines[i], i < 2);
    }
    ~NodeLayout() { tvkDeleteObject(layout); }

    // The first two lines reuse the tree's two leaves.
    void append(const LineKey& k, bool reuse) {
        // These leaves are already linked, so their ancestors have to learn of the new key through
        // set_key.
        if (reuse) {
            set_key(nth_leaf(layout, used_++), k);
            return;
        }
        // Starting from the last leaf keeps the lines in the order given. The key is filled in
        // before insert, since no changeKey follows to report it to the inner nodes.
        mCommArborLeafIterator it = leaves_of(layout, textlayout_get_last_node(layout));
        mTextLayoutNode* leaf = te_node(klass(&layout->base)->newLeaf(&layout->base));
        leaf->str_count = k.str_count;
        leaf->text_count = k.text_count;
        leaf->width = k.width;
        leaf->height = k.height;
        leaf->para_count = k.para_count;
        klass(&it)->insert(&it, &leaf->base);
        // insert has to leave the iterator on the new leaf. A failed ASSERT returns from append
        // only, so the constructor would carry on with the next line.
        ASSERT_EQ(klass(&it)->getCurrent(&it), &leaf->base);
        ++used_;
    }
    bool valid(std::string* why) const {
        char b[512];
        bool ok = textlayout_check_keys(layout, b, sizeof b);
        *why = b;
        return ok;
    }
    mTextLayoutNode* root() const { return textlayout_root(layout); }

    mTextLayout* layout = nullptr;

   private:
    // Lines placed so far; for the first two it is also the index of the leaf to fill.
    int used_ = 0;
};

// A macro, so that a failure is reported at the line of the test using it. The do/while makes it a
// single statement and gives why_ its own scope, so one test can use it repeatedly.
#define EXPECT_KEYS_VALID(nl)                 \
    do {                                      \
        std::string why_;                     \
        EXPECT_TRUE((nl).valid(&why_)) << why_; \
    } while (0)

LineKey key(int s, int t, int w, int h, int p = 0) { return {s, t, w, h, p}; }

TEST(LayoutNode, ClassTable) {
    layout_fixture_register_classes();
    EXPECT_STREQ(gmTextLayoutNodeClass.base.base.typeName, "mTextLayoutNode");
    EXPECT_EQ(gmTextLayoutNodeClass.base.base.super, tvk_root_table(&gmCommArborNodeClass));
    EXPECT_EQ(gmTextLayoutNodeClass.base.base.objSize, sizeof(mTextLayoutNode));
    EXPECT_EQ(gmTextLayoutNodeClass.base.base.intfOffset, 0);
    EXPECT_STREQ(gmTextLayoutClass.base.base.typeName, "mTextLayout");
    EXPECT_EQ(gmTextLayoutClass.base.base.super, tvk_root_table(&gmCommArborClass));
    // The stored offset must match the real place of the embedded interface, as it leads from an
    // interface pointer back to its object; the te_intf_obj check below makes that round trip.
    EXPECT_EQ(gmTextLayoutClass.ITextLayout._ITextLayout_obj_offset, offsetof(mTextLayout, ITextLayout_));
    EXPECT_EQ(gmTextLayoutClass.ITextLayout._ITextLayout_next_offset, 0);
    // Every slot of the embedded interface is filled.
    const ITextLayoutVTable& v = gmTextLayoutClass.ITextLayout;
    const void* slots[] = {(void*)v.onTextChanged,  (void*)v.getCharIndex,   (void*)v.getCharPos,
                           (void*)v.getTextBoundSize, (void*)v.setCursor,    (void*)v.setCursorPos,
                           (void*)v.getCursor,      (void*)v.draw,           (void*)v.getLineHeight,
                           (void*)v.reset,          (void*)v.textCount2Len,  (void*)v.textLen2Count,
                           (void*)v.foreachLine,    (void*)v.travelNode,     (void*)v.getReleatedFont,
                           (void*)v.getParaByIndex, (void*)v.getLineByIndex, (void*)v.getIndexByPara,
                           (void*)v.getIndexByLine};
    for (const void* s : slots) EXPECT_NE(s, nullptr);

    NodeLayout nl({});
    ASSERT_NE(nl.layout, nullptr);
    EXPECT_EQ(nl.layout->old_height, -1);
    EXPECT_EQ(te_intf_obj(te_layout_intf(nl.layout)), te_obj(nl.layout));
    // Inner nodes and leaves share one class, so both the root and the first leaf must be
    // instances of it.
    EXPECT_TRUE(_tolvik_vorInstanceOf(te_obj(nl.root()), tvk_root_table(&gmTextLayoutNodeClass)));
    EXPECT_TRUE(_tolvik_vorInstanceOf(te_obj(textlayout_get_first_node(nl.layout)),
                                      tvk_root_table(&gmTextLayoutNodeClass)));
}

TEST(LayoutNode, SearchByByteIndexTieBreaks) {
    NodeLayout nl({key(3, 3, 24, 18), key(4, 4, 32, 18), key(2, 2, 16, 18)});
    mTextLayoutNodeSearchInfo info;
    struct {
        int index;
        int want_line;
        unsigned want_before;
    } cases[] = {{0, 0, 0}, {2, 0, 0}, {3, 1, 3}, {6, 1, 3}, {7, 2, 7}, {8, 2, 7}};
    for (auto& c : cases) {
        mTextLayoutNode* n = search_textlayout_node_by_strindex(nl.layout, &info, c.index, 0);
        EXPECT_EQ(n, nth_leaf(nl.layout, c.want_line)) << c.index;
        EXPECT_EQ(info.str_count, c.want_before) << c.index;
        EXPECT_EQ(info.text_count, c.want_before) << c.index;
        EXPECT_EQ(info.y_count, 18 * c.want_line) << c.index;
        EXPECT_EQ(info.x_count, 0);
    }
    // The total (and beyond, and negative) lies past every line.
    for (int index : {9, 10, -1}) {
        EXPECT_EQ(search_textlayout_node_by_strindex(nl.layout, &info, index, 0), nullptr) << index;
        // With the flag the search answers the first leaf, yet info holds the sums of all lines: 3
        // + 4 + 2 = 9 bytes and 3 * 18 = 54 high. Here info does not describe the position of the
        // returned node.
        EXPECT_EQ(search_textlayout_node_by_strindex(nl.layout, &info, index, BTSF_RETLAST_IF_OUTOFRANGE),
                  textlayout_get_first_node(nl.layout));
        EXPECT_EQ(info.str_count, 9u);
        EXPECT_EQ(info.y_count, 54);
    }
}

TEST(LayoutNode, SearchByCharacterIndex) {
    NodeLayout nl({key(5, 3, 40, 18), key(4, 4, 32, 18, 1), key(0, 0, 0, 18)});
    mTextLayoutNodeSearchInfo info;
    EXPECT_EQ(search_textlayout_node_by_textindex(nl.layout, &info, 2, 0), nth_leaf(nl.layout, 0));
    EXPECT_EQ(search_textlayout_node_by_textindex(nl.layout, &info, 3, 0), nth_leaf(nl.layout, 1));
    EXPECT_EQ(info.text_count, 3u);
    EXPECT_EQ(info.str_count, 5u);
    EXPECT_EQ(search_textlayout_node_by_textindex(nl.layout, &info, 7, BTSF_RETLAST_IF_OUTOFRANGE),
              textlayout_get_first_node(nl.layout));
    EXPECT_EQ(info.text_count, 7u);
    EXPECT_EQ(search_textlayout_node_by_textindex(nl.layout, &info, -4, 0), nullptr);
}

TEST(LayoutNode, SearchByPosition) {
    NodeLayout nl({key(3, 3, 24, 16), key(4, 4, 32, 18)});
    mTextLayoutNodeSearchInfo info;
    struct {
        int y;
        int want_line;  // -1: none
    } cases[] = {{16, 0}, {17, 1}, {0, 0}, {-20, 0}, {34, 1}, {35, -1}};
    for (auto& c : cases) {
        mTextLayoutNode* n = search_textlayout_node_by_pos(nl.layout, &info, 99, c.y, 0);
        EXPECT_EQ(n, c.want_line < 0 ? nullptr : nth_leaf(nl.layout, c.want_line)) << c.y;
        EXPECT_EQ(info.key.pos.x_find, 99);
        if (c.want_line == 1) {
            EXPECT_EQ(info.y_count, 16);
        }
    }
}

// Without any bytes or height, every search here gives the first leaf with zero sums, even out of
// range and without the flag, where a filled layout would answer null.
TEST(LayoutNode, EmptyLayoutAnswersTheFirstLeaf) {
    NodeLayout nl({});
    mTextLayoutNodeSearchInfo info;
    mTextLayoutNode* first = textlayout_get_first_node(nl.layout);
    EXPECT_EQ(search_textlayout_node_by_strindex(nl.layout, &info, 5, 0), first);
    EXPECT_EQ(info.str_count, 0u);
    EXPECT_EQ(search_textlayout_node_by_textindex(nl.layout, &info, -1, 0), first);
    EXPECT_EQ(search_textlayout_node_by_pos(nl.layout, &info, 0, 100, 0), first);
    EXPECT_EQ(info.y_count, 0);
    EXPECT_EQ(textlayout_get_last_node(nl.layout), nth_leaf(nl.layout, 1));
}

TEST(LayoutNode, NullKeyIsNoBytes) {
    // The first line is 18 high and still counts as null, so height plays no part.
    NodeLayout nl({key(0, 0, 0, 18), key(1, 1, 8, 18)});
    auto isNull = klass(&nl.root()->base)->isNullKey;
    EXPECT_TRUE(isNull(&nth_leaf(nl.layout, 0)->base));
    EXPECT_FALSE(isNull(&nth_leaf(nl.layout, 1)->base));
}

// A tree three levels deep (200 lines) so that a change travels through
// inner nodes at every level.
std::vector<LineKey> many_lines(int n) {
    std::vector<LineKey> v;
    for (int i = 0; i < n; ++i) v.push_back(key(1 + i % 7, 1 + i % 5, 10 + i % 13, 16 + i % 3, i % 2));
    return v;
}

TEST(LayoutNode, WidestLineShrinksAndIsRemoved) {
    std::vector<LineKey> lines = many_lines(200);
    lines[120].width = 500;
    lines[30].width = 400;
    NodeLayout nl(lines);
    // Guards the premise of the test: in a shallower tree the widths would not pass through
    // several inner levels.
    ASSERT_GE(nl.root()->base.level, 3);
    EXPECT_EQ(nl.root()->width, 500);
    EXPECT_KEYS_VALID(nl);

    mTextLayoutNode* widest = nth_leaf(nl.layout, 120);
    // Lowering the widest line forces the ancestors to look for the next maximum among their
    // children, here 400.
    set_key(widest, key(widest->str_count, widest->text_count, 20, widest->height));
    EXPECT_EQ(nl.root()->width, 400) << "the next widest";
    EXPECT_KEYS_VALID(nl);

    mTextLayoutNode* other = nth_leaf(nl.layout, 7);
    set_key(other, key(other->str_count, other->text_count, 1, other->height));
    EXPECT_EQ(nl.root()->width, 400) << "a narrower line changes nothing";

    // Taking out the 400 line leaves only widths from many_lines, at most 22.
    mCommArborLeafIterator it = leaves_of(nl.layout, nth_leaf(nl.layout, 30));
    klass(&it)->remove(&it);
    EXPECT_EQ(nl.root()->width, 22) << "the widest of the regular lines";
    EXPECT_KEYS_VALID(nl);
}

TEST(LayoutNode, ChangeKeyAddsAndRemovesALeafsWholeKey) {
    NodeLayout nl(many_lines(40));
    mTextLayoutNode* root = nl.root();
    // Copied by value, because the root's fields change in place below. An inner node's height is
    // read through textlayout_node_height, a leaf's from its field.
    const LineKey total = {root->str_count, root->text_count, root->width, (int)textlayout_node_height(root),
                           root->para_count};
    mTextLayoutNode* leaf = nth_leaf(nl.layout, 17);
    const LineKey own = {leaf->str_count, leaf->text_count, leaf->width, leaf->height, leaf->para_count};

    auto changeKey = klass(&leaf->base)->changeKey;
    // The leaf stays linked while its key is taken out of the ancestors: leaf 17 has 4 bytes, 3
    // characters and height 18, so the root's sums drop by those. Until the null diff adds the key
    // back, inner keys disagree with their children, so validity is checked only at the end.
    changeKey(&leaf->base, MARBOR_DIFF_REMOVE, 0);
    EXPECT_EQ(root->str_count, total.str_count - own.str_count);
    EXPECT_EQ(root->text_count, total.text_count - own.text_count);
    EXPECT_EQ(textlayout_node_height(root), total.height - own.height);
    EXPECT_EQ(root->para_count, total.para_count - own.para_count);
    EXPECT_EQ(leaf->str_count, own.str_count) << "the leaf's own key is kept";
    changeKey(&leaf->base, nullptr, 0);
    EXPECT_EQ(root->str_count, total.str_count);
    EXPECT_EQ(textlayout_node_height(root), total.height);
    EXPECT_EQ(root->para_count, total.para_count);
    EXPECT_KEYS_VALID(nl);
}

TEST(LayoutNode, ResetKeyAndRecompute) {
    NodeLayout nl(many_lines(30));
    mTextLayoutNode* root = nl.root();
    const int s = root->str_count, w = root->width, p = root->para_count;
    // Rebuilding a correct root key from its children must change nothing.
    klass(&nl.layout->base)->recomputeNodeInfo(&nl.layout->base, &root->base);
    EXPECT_EQ(root->str_count, s);
    EXPECT_EQ(root->width, w);
    EXPECT_EQ(root->para_count, p);
    klass(&root->base)->resetKey(&root->base);
    // None of the fields is negative, so a zero sum means each of them is zero.
    EXPECT_EQ(root->str_count + root->text_count + root->width + textlayout_node_height(root) + root->para_count, 0);
}

// Random key changes, insertions and removals in a deep tree; every inner
// key is recomputed from its children after each step.
TEST(LayoutNode, RandomChangesKeepInnerKeysExact) {
    // The fixed seed repeats the same run within one build. Another compiler may draw other keys,
    // since C++ leaves open the order in which the arguments of key() call rng.
    const uint32_t seed = 77;
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    NodeLayout nl(many_lines(150));
    // Mirrors the number of leaves, so that i stays in range and nth_leaf never returns null.
    int count = 150;
    for (int step = 0; step < 3000; ++step) {
        int i = (int)(rng() % (uint32_t)count);
        mTextLayoutNode* leaf = nth_leaf(nl.layout, i);
        int op = (int)(rng() % 3);
        if (op == 0 || count < 20) {
            LineKey k = key(1 + rng() % 9, 1 + rng() % 9, (int)(rng() % 300), 16 + (int)(rng() % 4), (int)(rng() % 2));
            mCommArborLeafIterator it = leaves_of(nl.layout, leaf);
            mTextLayoutNode* n = te_node(klass(&nl.layout->base)->newLeaf(&nl.layout->base));
            n->str_count = k.str_count;
            n->text_count = k.text_count;
            n->width = k.width;
            n->height = k.height;
            n->para_count = k.para_count;
            klass(&it)->insert(&it, &n->base);
            ++count;
        } else if (op == 1 && count > 20) {
            mCommArborLeafIterator it = leaves_of(nl.layout, leaf);
            klass(&it)->remove(&it);
            --count;
        } else {
            set_key(leaf, key(1 + rng() % 9, 1 + rng() % 9, (int)(rng() % 300), 16 + (int)(rng() % 4),
                              (int)(rng() % 2)));
        }
        std::string why;
        // ASSERT stops at the first bad step, as later steps would only build on a broken tree.
        ASSERT_TRUE(nl.valid(&why)) << "step " << step << ": " << why;
    }
}

}  // namespace
