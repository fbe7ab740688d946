// The text iterator: moves and their refusals, runs of bytes, character types,
// comparisons, the shared renderer, and memory safety for any stored position.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "mredact.h"
#include "support/classes.h"

namespace {

// Drives iterators through their interface calls, with a fixture that creates the buffers and
// iterators and frees them after each test. A string goes into a buffer by replace, getAt then
// gives an iterator with a stored position, and the tests compare what its calls return with the
// buffer's content. Several iterators can stand on one buffer, sharing its bytes while keeping
// their own positions. The classes have to be registered before objects are created, which SetUp
// takes care of.
ITextBuffer* I(mTextBuffer* b) { return te_buffer_intf(b); }

class TextIteratorTest : public ::testing::Test {
protected:
    void SetUp() override { te_test_register_classes(); }
    // Iterators go before buffers because those from getAt hold a pointer to their buffer, which
    // would dangle during the release if the order were reversed.
    void TearDown() override {
        // Done first, so that an allocation failure armed by a test that stopped early does not
        // carry over into the next one.
        tvkTestFailAllocation(0);
        for (ITextIterator* it : iterators_) TE_ICALL(it, releaseIterator);
        for (mTextBuffer* b : buffers_) tvkDeleteObject(b);
    }
    // The fixture owns the result. An empty string skips replace, leaving the buffer as created,
    // with no storage for getMore to point to. The length comes from size(), so zero bytes inside
    // the string are stored too.
    mTextBuffer* buffer(const std::string& s) {
        mTextBuffer* b = te_cast<mTextBuffer>(tvkNewObject(&gmTextBufferClass, 0));
        buffers_.push_back(b);
        if (!s.empty()) TE_ICALL(I(b), replace, 0, 0, s.data(), (int)s.size());
        return b;
    }
    // Hands pos to getAt unchecked, which lets tests plant positions outside the content. TearDown
    // releases the result, so a caller must not release it as well.
    ITextIterator* at(mTextBuffer* b, int pos) {
        ITextIterator* it = TE_ICALL(I(b), getAt, pos);
        EXPECT_NE(it, nullptr);
        iterators_.push_back(it);
        return it;
    }
    // An iterator made without arguments: no buffer.
    ITextIterator* detached() {
        ITextIterator* it = te_iterator_intf(te_cast<mTextIterator>(tvkNewObject(&gmTextIteratorClass, 0)));
        iterators_.push_back(it);
        return it;
    }

private:
    std::vector<mTextBuffer*> buffers_;
    std::vector<ITextIterator*> iterators_;
};

TEST_F(TextIteratorTest, ClassTableAndReference) {
    const mTextIteratorClass& c = gmTextIteratorClass;
    EXPECT_STREQ(c.base.typeName, "mTextIterator");
    EXPECT_EQ(c.base.super, &gmObjectClass);
    EXPECT_EQ(c.base.objSize, sizeof(mTextIterator));
    EXPECT_EQ(c.base.intfOffset, offsetof(mTextIteratorClass, ITextIterator));
    // This offset leads from the interface pointer back to the object that contains it; the
    // te_intf_obj round trip below depends on it.
    EXPECT_EQ(c.ITextIterator._ITextIterator_obj_offset, offsetof(mTextIterator, ITextIterator_));
    EXPECT_EQ(c.ITextIterator._ITextIterator_next_offset, 0);
    EXPECT_EQ(c.base.destroy, gmObjectClass.destroy);

    mTextBuffer* b = buffer("abc");
    ITextIterator* it = at(b, 1);
    mTextIterator* obj = te_cast<mTextIterator>(te_intf_obj(it));
    EXPECT_EQ(it, &obj->ITextIterator_);
    EXPECT_EQ(obj->buffer, b);
    // The same pointer comes back, not a second iterator, so the single release in TearDown is
    // enough.
    EXPECT_EQ(TE_ICALL(it, reference), it);

    // Running the class constructor again on a table already filled in must leave it byte for byte
    // the same.
    mTextIteratorClass before = gmTextIteratorClass;
    mTextIteratorClassConstructor(&te_root_of(gmTextIteratorClass));
    EXPECT_EQ(memcmp(&before, &gmTextIteratorClass, sizeof before), 0);
}

TEST_F(TextIteratorTest, MovesStopAtTheEnds) {
    mTextBuffer* b = buffer("abc");
    ITextIterator* it = at(b, 3);
    EXPECT_TRUE(TE_ICALL(it, isEnd));
    // At the end nextChar does nothing, so the index stays 3 and the following prevChar gives 2,
    // not 3.
    TE_ICALL(it, nextChar);
    EXPECT_EQ(TE_ICALL(it, index), 3);
    TE_ICALL(it, prevChar);
    EXPECT_EQ(TE_ICALL(it, index), 2);
    EXPECT_FALSE(TE_ICALL(it, isEnd));
    EXPECT_EQ(TE_ICALL(it, reset, 0), 0);
    EXPECT_TRUE(TE_ICALL(it, isHead));
    TE_ICALL(it, prevChar);
    EXPECT_EQ(TE_ICALL(it, index), 0);

    EXPECT_EQ(TE_ICALL(it, reset, 3), 3);   // the end is a valid position
    EXPECT_EQ(TE_ICALL(it, reset, 4), 3);   // refused: the old position
    EXPECT_EQ(TE_ICALL(it, reset, -1), 3);
    EXPECT_EQ(TE_ICALL(it, reset, INT_MIN), 3);

    // The iterator reads the buffer afresh: it sees a later change.
    TE_ICALL(I(b), replace, -1, 0, "de", 2);
    // The content now has five bytes, so position 3, the end a moment ago, has a byte after it and
    // nextChar can reach 4.
    EXPECT_FALSE(TE_ICALL(it, isEnd));
    TE_ICALL(it, nextChar);
    EXPECT_EQ(TE_ICALL(it, index), 4);
}

TEST_F(TextIteratorTest, WithoutBufferOrStorage) {
    ITextIterator* none = detached();
    // With no buffer the iterator is at head and end at once, and moves leave it at 0.
    EXPECT_TRUE(TE_ICALL(none, isEnd));
    EXPECT_TRUE(TE_ICALL(none, isHead));
    TE_ICALL(none, nextChar);
    EXPECT_EQ(TE_ICALL(none, index), 0);
    EXPECT_EQ(TE_ICALL(none, reset, 0), 0);
    EXPECT_EQ(TE_ICALL(none, getCharType, 0), TI_OUTOFRANGE);
    // Preset to a nonzero value to show that a call returning null still writes 0 to both lengths.
    int len = 5, vis = 5;
    EXPECT_EQ(TE_ICALL(none, getMore, &len, &vis, TRUE), nullptr);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(vis, 0);

    mTextBuffer* empty = buffer("");
    ITextIterator* it = at(empty, 0);
    len = -1;
    EXPECT_EQ(TE_ICALL(it, getMore, &len, nullptr, FALSE), nullptr);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(TE_ICALL(it, getCharType, 0), TI_OUTOFRANGE);
    EXPECT_TRUE(TE_ICALL(it, isEnd));
    EXPECT_EQ(TE_ICALL(it, inRange, none, none), TXTITER_RANGE_INVALID);
}

// When a visible length is asked for, the run stops at a line return or zero byte. A line return
// counts in the text length but not in the visible one: "ab\ncd" from 0 gives 3 and 2. A zero byte
// counts in neither, so a skip cannot pass it. Without a visible length, line returns do not stop
// the run: from 1 with limit 3 it is "b\nc".
TEST_F(TextIteratorTest, GetMore) {
    const std::string kLine = "ab\ncd";
    struct Case {
        const char* name;
        std::string content;
        int pos;
        bool has_len;  // pTextLen given
        int limit;     // its value on entry
        bool visible;  // pVisibleTextLen given
        // A vis_len of -99 means the preset value must survive because no pointer was passed;
        // text_len is not checked when has_len is false.
        int text_len, vis_len, index_after_skip;
    } cases[] = {
        {"visible run, no limit", kLine, 0, true, -1, true, 3, 2, 3},
        {"the next visible run", kLine, 3, true, -1, true, 2, 2, 5},
        {"limit reached before the line return", kLine, 0, true, 2, true, 2, 2, 2},
        {"limit 0", kLine, 0, true, 0, true, 0, 0, 0},
        {"on a line return", kLine, 2, true, -1, true, 1, 0, 3},
        {"at the end", kLine, 5, true, -1, true, 0, 0, 5},
        {"stops at a zero byte", std::string("ab\0cd", 5), 0, true, -1, true, 2, 2, 2},
        {"on a zero byte", std::string("ab\0cd", 5), 2, true, -1, true, 0, 0, 2},
        {"plain run with a large limit", "abcde", 1, true, 10, false, 4, -99, 5},
        {"plain run with a limit", "ab\ncd", 1, true, 3, false, 3, -99, 4},
        {"plain run without lengths", "ab\ncd", 1, false, 0, false, -99, -99, 5},
        {"visible run without a limit given", kLine, 0, false, 0, true, -99, 2, 3},
        {"negative limit other than -1 is no limit", kLine, 0, true, -7, true, 3, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (BOOL skip : {FALSE, TRUE}) {
            // Fresh objects for both values of skip, since a skip moves the iterator.
            mTextBuffer* b = buffer(c.content);
            ITextIterator* it = at(b, c.pos);
            int len = c.limit, vis = -99;
            const char* p = TE_ICALL(it, getMore, c.has_len ? &len : nullptr, c.visible ? &vis : nullptr, skip);
            // The result points into the buffer's own storage, even when the run is empty.
            EXPECT_EQ(p, b->buffer + c.pos);
            if (c.has_len) {
                EXPECT_EQ(len, c.text_len);
            }
            EXPECT_EQ(vis, c.vis_len);
            // Without pTextLen the skip is over the text length nonetheless.
            EXPECT_EQ(TE_ICALL(it, index), skip ? c.index_after_skip : c.pos);
        }
    }
}

// The visible run ends at the first line return or zero byte wherever it
// stands: in the first word read, at the edges of the words and of the part
// read in words, and in the doubling blocks past it; or at the limit.
TEST_F(TextIteratorTest, VisibleRunEndsAtTheFirstLineReturnOrZeroByte) {
    const int lengths[] = {1, 7, 15, 16, 17, 255, 256, 257, 511, 512, 769, 3000};
    for (char end : {'\n', '\0'})
        for (int n : lengths) {
            std::string s(3200, 'x');
            s[n] = end;
            // A scan that missed the first terminator would stop at the second and report a run
            // one byte too long.
            s[n + 1] = end == '\n' ? '\0' : '\n';  // the other one right after it
            mTextBuffer* b = buffer(s);
            // Different starts shift the terminator's distance from the beginning of the scan;
            // starts beyond it are left out.
            for (int pos : {0, 1, 9}) {
                if (pos > n) continue;
                // No limit, then limits just before the terminator, just past it, one further, and
                // halfway.
                for (int limit : {-1, n - pos, n - pos + 1, n - pos + 2, (n - pos) / 2}) {
                    SCOPED_TRACE("end " + std::to_string((int)end) + " at " + std::to_string(n) + " from " +
                                 std::to_string(pos) + " limit " + std::to_string(limit));
                    ITextIterator* it = at(b, pos);
                    int len = limit, vis = -7;
                    ASSERT_NE(TE_ICALL(it, getMore, &len, &vis, FALSE), nullptr);
                    const int run = limit >= 0 && limit < n - pos ? limit : n - pos;
                    EXPECT_EQ(vis, run);
                    // The line return adds one byte if the limit leaves room for it. With n 7 and
                    // pos 1 the distance is 6: limit 6 gives 6 and 6, limit 7 gives text length 7
                    // and visible 6, limit 3 gives 3 and 3. A zero byte adds nothing.
                    EXPECT_EQ(len, run + (end == '\n' && run == n - pos && limit != run ? 1 : 0));
                }
            }
        }
}

TEST_F(TextIteratorTest, GetCharType) {
    struct Case {
        std::string content;
        // The offset is added to pos and the sum is brought into the content: 1 with -5 reads byte
        // 0. TI_EOF stands for a zero byte in the content, not for the end position.
        int pos, offset, type;
    } cases[] = {
        {"abc\n", 4, 0, TI_LINERETURN},  // at the end: the last byte
        {"abc\n", 4, -1, TI_LINERETURN},
        {"abc\n", 3, -1, TI_VISIBILE_CHAR},
        {"abc", 1, -5, TI_VISIBILE_CHAR},  // before the start: the first byte
        {"\nbc", 2, -9, TI_LINERETURN},
        {std::string("a\0", 2), 1, 0, TI_EOF},
        {"abc", 0, INT_MAX, TI_VISIBILE_CHAR},
        {"abc", 0, INT_MIN, TI_VISIBILE_CHAR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content + " @" + std::to_string(c.pos) + "+" + std::to_string(c.offset));
        ITextIterator* it = at(buffer(c.content), c.pos);
        EXPECT_EQ(TE_ICALL(it, getCharType, c.offset), c.type);
    }
}

TEST_F(TextIteratorTest, InRangeAndDiff) {
    mTextBuffer* b = buffer("0123456789");
    ITextIterator* left = at(b, 2);
    ITextIterator* right = at(b, 5);
    struct {
        int pos, result;
    } cases[] = {{1, TXTITER_RANGE_LEFTOUT},   {2, TXTITER_RANGE_LEFTEDGE}, {3, TXTITER_RANGE_IN},
                 {5, TXTITER_RANGE_RIGHTEDGE}, {6, TXTITER_RANGE_RIGHTOUT}};
    for (auto c : cases) {
        ITextIterator* it = at(b, c.pos);
        EXPECT_EQ(TE_ICALL(it, inRange, left, right), c.result) << c.pos;
        // The difference is the iterator's own position minus the argument's, so position 1
        // against 2 gives -1.
        EXPECT_EQ(TE_ICALL(it, diff, left), c.pos - 2);
    }
    ITextIterator* same = at(b, 2);
    // When both edges coincide, the left one wins.
    EXPECT_EQ(TE_ICALL(same, inRange, left, left), TXTITER_RANGE_LEFTEDGE);  // L = P = R

    // Equal text in a different buffer still makes the range invalid: what counts is the buffer
    // itself, not its content.
    ITextIterator* other = at(buffer("0123456789"), 3);
    EXPECT_EQ(TE_ICALL(other, inRange, left, right), TXTITER_RANGE_INVALID);
    EXPECT_EQ(TE_ICALL(same, inRange, other, right), TXTITER_RANGE_INVALID);
    EXPECT_EQ(TE_ICALL(same, inRange, nullptr, right), TXTITER_RANGE_INVALID);
    EXPECT_EQ(TE_ICALL(same, inRange, left, nullptr), TXTITER_RANGE_INVALID);
    EXPECT_EQ(TE_ICALL(same, inRange, left, detached()), TXTITER_RANGE_INVALID);
    EXPECT_EQ(TE_ICALL(same, diff, nullptr), 0);
    EXPECT_EQ(TE_ICALL(other, diff, left), 1);  // buffers are not compared

    // Stored positions are unclamped: the difference saturates.
    ITextIterator* low = at(b, INT_MIN);
    ITextIterator* high = at(b, INT_MAX);
    // The true difference is 4294967295, too large for an int, so it stops at INT_MAX instead of
    // wrapping to -1.
    EXPECT_EQ(TE_ICALL(high, diff, low), INT_MAX);
    EXPECT_EQ(TE_ICALL(low, diff, high), INT_MIN);
}

TEST_F(TextIteratorTest, EveryIteratorSharesTheRenderer) {
    mTextBuffer* b = buffer("ab");
    ITextRender* r = TE_ICALL(at(b, 0), getTextRender);
    EXPECT_EQ(r, &g_textRender.ITextRender_);
    EXPECT_EQ(r->_vtable, &gmTextRenderClass.ITextRender);
    EXPECT_EQ(TE_ICALL(at(b, 2), getTextRender), r);
    // The renderer does not depend on a buffer, and being one shared object it is not put on the
    // fixture's release list.
    EXPECT_EQ(TE_ICALL(detached(), getTextRender), r);
}

// An iterator whose stored position lies outside the content still reads
// only inside it (ASan would catch a stray read).
TEST_F(TextIteratorTest, HostilePositionsStayInsideTheContent) {
    mTextBuffer* b = buffer("ab\ncd");
    // Valid positions here run from 0 to 5, so 6 is the first one too far.
    for (int pos : {INT_MIN, -100, -1, 6, 1000, INT_MAX}) {
        SCOPED_TRACE(pos);
        ITextIterator* it = at(b, pos);
        int len = -1, vis = -1;
        const char* p = TE_ICALL(it, getMore, &len, &vis, FALSE);
        ASSERT_NE(p, nullptr);
        EXPECT_GE(p, b->buffer);
        EXPECT_LE(p + len, b->buffer + b->char_len);
        EXPECT_LE(vis, len);
        len = -1;
        p = TE_ICALL(it, getMore, &len, nullptr, TRUE);
        EXPECT_LE(p + len, b->buffer + b->char_len);
        // After a skip the stored position is back within 0 to 5, wherever it started.
        EXPECT_GE(TE_ICALL(it, index), 0);
        EXPECT_LE(TE_ICALL(it, index), b->char_len);
        // Content is not empty, so some byte is found for any offset. Pairs such as INT_MIN with
        // -1 have a sum that does not fit in an int.
        for (int off : {INT_MIN, -1, 0, 1, INT_MAX}) EXPECT_NE(TE_ICALL(at(b, pos), getCharType, off), TI_OUTOFRANGE);
        // A new iterator is needed because the skip has already moved the first one to a valid
        // position.
        ITextIterator* again = at(b, pos);
        TE_ICALL(again, nextChar);
        TE_ICALL(again, prevChar);
        (void)TE_ICALL(again, isEnd);
        (void)TE_ICALL(again, isHead);
    }
}

TEST_F(TextIteratorTest, GetAtOutOfMemoryAndRelease) {
    mTextBuffer* b = buffer("abc");
    // Makes the next allocation fail, once: this getAt returns null and the one after it succeeds.
    tvkTestFailAllocation(1);
    EXPECT_EQ(TE_ICALL(I(b), getAt, 0), nullptr);
    // releaseIterator frees the object at once (the leak check sees it).
    ITextIterator* it = TE_ICALL(I(b), getAt, 1);
    ASSERT_NE(it, nullptr);
    // This iterator came straight from getAt, not from the fixture's helper, so TearDown will not
    // release it a second time.
    TE_ICALL(it, releaseIterator);
    // The buffer outlives its iterator and still holds its three bytes after the failed call and
    // the release.
    EXPECT_EQ(TE_ICALL(I(b), getCount), 3);
}

}  // namespace
