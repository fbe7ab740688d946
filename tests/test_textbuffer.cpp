// The text buffer: replace and its clamps, storage growth and shrinking,
// reading, searching, case conversion, observers, construction, every
// out-of-memory path, and a seeded differential run against a std::string.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "mredact.h"
#include "support/classes.h"

namespace {

// One notification: position, bytes deleted, bytes inserted. The defaulted comparison lets whole
// vectors of calls be checked with EXPECT_EQ.
struct Change {
    int begin, del, ins;
    bool operator==(const Change&) const = default;
};

// An observer of the test's own: records every onTextChanged call and the
// content the buffer holds at that moment; refuses the next `refuse` changes.
struct Recorder {
    // Has to stay the first member, because recorder_changed casts the object pointer straight
    // back to Recorder.
    mObject base;
    ITextBufferObserver intf;
    // May be null, in which case the calls are recorded without the content.
    const mTextBuffer* buffer;
    // The vectors live in RecordingObserver and are reached through pointers, which keeps this a
    // plain structure that offsetof can be applied to.
    std::vector<Change>* calls;
    std::vector<std::string>* seen;
    int refuse;
};

// An empty buffer may have no storage at all, so the pointer is used only when there is content.
// The length comes from char_len, which keeps zero bytes and needs no terminator.
std::string content_of(const mTextBuffer* b) {
    return b->char_len > 0 ? std::string(b->buffer, (size_t)b->char_len) : std::string();
}

// A call is recorded before it is refused, so refused changes appear in calls too. With refuse set
// to 1, the first call answers FALSE and the following ones TRUE.
BOOL recorder_changed(mObject* self, int begin, int del, int ins) {
    Recorder* r = reinterpret_cast<Recorder*>(self);
    r->calls->push_back({begin, del, ins});
    if (r->buffer) r->seen->push_back(content_of(r->buffer));
    if (r->refuse <= 0) return TRUE;
    --r->refuse;
    return FALSE;
}

// The first number is the distance of the interface from the start of the object; the buffer holds
// an interface pointer and needs it to get back to the object that recorder_changed receives.
const ITextBufferObserverVTable kRecorderTable = {offsetof(Recorder, intf), 0, recorder_changed};

struct RecordingObserver {
    std::vector<Change> calls;
    std::vector<std::string> seen;
    // rec points at the two vectors of this same object, so a copied RecordingObserver would go on
    // writing into the original's. The tests pass around the interface pointer instead.
    Recorder rec{{nullptr}, {&kRecorderTable}, nullptr, &calls, &seen, 0};
    explicit RecordingObserver(const mTextBuffer* b = nullptr) { rec.buffer = b; }
    ITextBufferObserver* intf() { return &rec.intf; }
};

ITextBuffer* I(mTextBuffer* b) { return te_buffer_intf(b); }

// Checks the structure of the buffer and prints the checker's reason. It uses EXPECT, so a test
// goes on afterwards, and the do/while makes it a single statement.
#define EXPECT_BUFFER_OK(b)                                   \
    do {                                                      \
        char why_[128];                                       \
        EXPECT_TRUE(textbuffer_check((b), why_, sizeof why_)) \
            << why_;                                          \
    } while (0)

// Owns the buffers of a test: whatever passes through keep() is deleted in TearDown unless drop()
// did it earlier. Tests that loop over cases drop each buffer themselves.
class TextBufferTest : public ::testing::Test {
protected:
    void SetUp() override { te_test_register_classes(); }
    void TearDown() override {
        // Disarms a failure that the test left pending, so that it cannot hit the next test.
        // Observers local to the test no longer exist at this point, which is fine because
        // deleting a buffer does not call them.
        tvkTestFailAllocation(0);
        for (mTextBuffer* b : buffers_) tvkDeleteObject(b);
    }
    mTextBuffer* empty() { return keep(tvkNewObject(&gmTextBufferClass, 0)); }
    mTextBuffer* with(const std::string& s) {
        mTextBuffer* b = empty();
        // An empty string is not inserted, so the buffer stays without storage, and the length 0
        // does not get its other meaning of "up to the zero byte".
        if (!s.empty()) TE_ICALL(I(b), replace, 0, 0, s.data(), (int)s.size());
        EXPECT_EQ(content_of(b), s);
        return b;
    }
    // Null, the result of a failed construction, is passed through and not stored, so the
    // out-of-memory tests can use this as well.
    mTextBuffer* keep(mObject* o) {
        mTextBuffer* b = te_cast<mTextBuffer>(o);
        if (b) buffers_.push_back(b);
        return b;
    }
    void drop(mTextBuffer* b) {
        // Taken off the list before it is deleted; otherwise TearDown would delete it a second
        // time.
        std::erase(buffers_, b);
        tvkDeleteObject(b);
    }

private:
    std::vector<mTextBuffer*> buffers_;
};

// --- class table ------------------------------------------------------------------

TEST_F(TextBufferTest, ClassTableAndInterfaceRoundTrip) {
    // The offsets in the table are what the conversions between object and interface rely on, so
    // they are compared with the real layout. Methods the class does not override must be the
    // parent's own pointers.
    const mTextBufferClass& c = gmTextBufferClass;
    EXPECT_STREQ(c.base.typeName, "mTextBuffer");
    EXPECT_EQ(c.base.super, &gmObjectClass);
    EXPECT_EQ(c.base.objSize, sizeof(mTextBuffer));
    EXPECT_EQ(c.base.intfOffset, offsetof(mTextBufferClass, ITextBuffer));
    EXPECT_EQ(c.ITextBuffer._ITextBuffer_obj_offset, offsetof(mTextBuffer, ITextBuffer_));
    EXPECT_EQ(c.ITextBuffer._ITextBuffer_next_offset, 0);
    EXPECT_EQ(c.base.hash, gmObjectClass.hash);
    EXPECT_EQ(c.base.toString, gmObjectClass.toString);

    mTextBuffer* b = empty();
    ITextBuffer* intf = I(b);
    EXPECT_EQ(intf, &b->ITextBuffer_);
    EXPECT_EQ(intf->_vtable, &gmTextBufferClass.ITextBuffer);
    EXPECT_EQ(te_intf_obj(intf), te_obj(b));

    // Running the class constructor again must leave the table byte for byte as it was, so
    // repeating the registration cannot disturb existing objects.
    mTextBufferClass before = gmTextBufferClass;
    mTextBufferClassConstructor(&te_root_of(gmTextBufferClass));
    EXPECT_EQ(memcmp(&before, &gmTextBufferClass, sizeof before), 0);
}

// --- replace -----------------------------------------------------------------------

struct ReplaceCase {
    const char* name;
    std::string initial;
    int at, count;
    std::optional<std::string> str;  // nullopt: a null string
    int str_count;
    std::string expected;
    // The values after clamping, not the arguments: deleting 100 bytes from position 1 of "abcd"
    // is reported as {1, 3, 1}, since only three bytes follow position 1.
    Change change;
};

TEST_F(TextBufferTest, ReplaceClampsAndNotifies) {
    // A str_count above 0 is an exact length and takes zero bytes along; 0 or less means "up to
    // the zero byte". So "a", zero, "b" inserts three bytes with length 3 and one byte with length
    // 0.
    const ReplaceCase cases[] = {
        {"negative position appends", "xy", -1, 0, "abc", 0, "xyabc", {2, 0, 3}},
        {"INT_MIN position appends", "xy", INT_MIN, 5, "q", 1, "xyq", {2, 0, 1}},
        {"position past the end appends", "xy", 3, 0, "q", -7, "xyq", {2, 0, 1}},
        {"count cut at the end", "abcd", 1, 100, "Z", 1, "aZ", {1, 3, 1}},
        {"INT_MAX count", "abcd", 2, INT_MAX, "", 0, "ab", {2, 2, 0}},
        {"negative count deletes nothing", "abcd", 1, -3, "Z", 1, "aZbcd", {1, 0, 1}},
        {"null string inserts nothing", "abcd", 0, 0, std::nullopt, -1, "abcd", {0, 0, 0}},
        {"null string with count deletes", "abcd", 1, 2, std::nullopt, 5, "ad", {1, 2, 0}},
        {"carriage return stored as line return", "", 0, 0, std::string("a\r\nb"), 4, "a\n\nb", {0, 0, 4}},
        {"explicit length takes zero bytes", "xy", 1, 0, std::string("a\0b", 3), 3, std::string("xa\0by", 5), {1, 0, 3}},
        {"length 0 stops at the zero byte", "xy", 1, 0, std::string("a\0b", 3), 0, "xay", {1, 0, 1}},
        {"explicit length shorter than the string", "", 0, 0, "abcdef", 2, "ab", {0, 0, 2}},
        {"replace in the middle, shorter", "abcdefgh", 2, 4, "X", 1, "abXgh", {2, 4, 1}},
        {"replace in the middle, longer", "abcdefgh", 2, 1, "XYZ", 3, "abXYZdefgh", {2, 1, 3}},
        {"delete everything", "abcdefgh", 0, 8, "", 0, "", {0, 8, 0}},
        {"nothing at all on an empty buffer", "", 0, 0, std::nullopt, 0, "", {0, 0, 0}},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        mTextBuffer* b = with(c.initial);
        RecordingObserver obs(b);
        ASSERT_TRUE(TE_ICALL(I(b), addObserver, obs.intf()));
        const char* s = c.str ? c.str->c_str() : nullptr;
        int r = TE_ICALL(I(b), replace, c.at, c.count, s, c.str_count);
        // The answer is the number of bytes inserted, so a pure deletion answers 0, just as a
        // refused change does. The notification is what tells them apart.
        EXPECT_EQ(r, c.change.ins);
        EXPECT_EQ(content_of(b), c.expected);
        // Exactly one call per replace, even for the cases that change nothing.
        ASSERT_EQ(obs.calls.size(), 1u);
        EXPECT_EQ(obs.calls[0], c.change);
        EXPECT_EQ(obs.seen[0], c.expected);  // the observer reads the final content
        EXPECT_BUFFER_OK(b);
        drop(b);
    }
}

TEST_F(TextBufferTest, ReplaceRefusesLengthsBeyondInt) {
    mTextBuffer* b = with("abc");
    RecordingObserver obs(b);
    TE_ICALL(I(b), addObserver, obs.intf());
    // With 3 bytes held, INT_MAX more overflow an int. The other two would end at exactly INT_MAX
    // bytes: 3 + INT_MAX - 3, and 3 - 1 + INT_MAX - 2. That length fits, but a capacity rounded up
    // to the next multiple of 80 would not.
    const char* s = "xyz";
    // Neither call may read the string: both are refused before any copy.
    EXPECT_EQ(TE_ICALL(I(b), replace, 0, 0, s, INT_MAX), 0);
    EXPECT_EQ(TE_ICALL(I(b), replace, 0, 0, s, INT_MAX - 3), 0);
    EXPECT_EQ(TE_ICALL(I(b), replace, 1, 1, s, INT_MAX - 2), 0);
    EXPECT_EQ(content_of(b), "abc");
    EXPECT_TRUE(obs.calls.empty());
    EXPECT_BUFFER_OK(b);
}

TEST_F(TextBufferTest, ReplaceWithBytesOfItsOwnStorage) {
    mTextBuffer* b = with("0123456789");
    // The source is inside the block that grows and whose tail moves.
    std::string big(200, 'x');
    // Brings the content to 210 bytes. The 150 inserted next make 360, more than the 240 that 210
    // rounds up to, so the block must grow while the source still lies in it.
    TE_ICALL(I(b), replace, 10, 0, big.data(), (int)big.size());
    std::string model = content_of(b);
    model.insert(0, model.substr(2, 150));
    EXPECT_EQ(TE_ICALL(I(b), replace, 0, 0, b->buffer + 2, 150), 150);
    EXPECT_EQ(content_of(b), model);
    // Here the source, bytes 0 to 4, overlaps the deleted bytes 1 to 3. The expected text uses the
    // bytes as they were before the change; substr copies them first.
    model.replace(1, 3, model.substr(0, 5));
    EXPECT_EQ(TE_ICALL(I(b), replace, 1, 3, b->buffer, 5), 5);
    EXPECT_EQ(content_of(b), model);
    EXPECT_BUFFER_OK(b);
}

// --- storage -----------------------------------------------------------------------

TEST_F(TextBufferTest, StorageGrowsInStepsOf80AndShrinks) {
    mTextBuffer* b = empty();
    EXPECT_EQ(b->buffer, nullptr);
    EXPECT_EQ(b->max_size, 0);
    // Exactly 80 bytes fill one step completely: no room is set aside for a terminator, so the
    // content must not be read as a C string. One more byte takes the capacity to 160.
    std::string s80(80, 'a');
    TE_ICALL(I(b), replace, 0, 0, s80.data(), 80);
    EXPECT_EQ(b->max_size, 80);
    EXPECT_BUFFER_OK(b);
    TE_ICALL(I(b), replace, -1, 0, "b", 1);
    EXPECT_EQ(b->max_size, 160);
    EXPECT_BUFFER_OK(b);

    mTextBuffer* c = empty();
    std::string s400(400, 'c');
    TE_ICALL(I(c), replace, 0, 0, s400.data(), 400);
    EXPECT_EQ(c->max_size, 400);
    TE_ICALL(I(c), replace, 0, 400, nullptr, 0);
    EXPECT_EQ(c->char_len, 0);
    EXPECT_EQ(c->max_size, 160);  // an emptied buffer keeps 160 bytes
    EXPECT_NE(c->buffer, nullptr);
    EXPECT_BUFFER_OK(c);
}

TEST_F(TextBufferTest, TypingAndDeletingDoNotReallocateEveryKeystroke) {
    mTextBuffer* b = empty();
    tvkTestResetAllocationCount();
    for (int i = 0; i < 400; ++i) {
        TE_ICALL(I(b), replace, -1, 0, "k", 1);
        EXPECT_BUFFER_OK(b);
    }
    // 400 bytes in steps of 80 make five growths, at bytes 1, 81, 161, 241 and 321.
    EXPECT_EQ(tvkTestAllocationCount(), 5);  // one per 80 bytes
    tvkTestResetAllocationCount();
    for (int i = 0; i < 400; ++i) {
        TE_ICALL(I(b), replace, b->char_len - 1, 1, nullptr, 0);
        EXPECT_BUFFER_OK(b);
    }
    EXPECT_EQ(b->char_len, 0);
    // Shrinking has to lag behind the content. If it followed each step exactly, typing and
    // deleting around a multiple of 80 would reallocate on every key.
    EXPECT_LE(tvkTestAllocationCount(), 4);
}

// --- reading -----------------------------------------------------------------------

TEST_F(TextBufferTest, GetText) {
    // room does not count the terminator: with room 3 four bytes are written, so the caller needs
    // room + 1. A room of 0 or less writes nothing at all, while a position outside the content
    // still writes an empty string.
    struct Case {
        std::string content;
        int at, room;
        int result;
        std::string written;  // bytes written, terminator included
    } cases[] = {
        {"abcdef", 0, 3, 3, std::string("abc\0", 4)},
        {"abcdef", 6, 3, 0, std::string("\0", 1)},
        {"abcdef", -1, 3, 0, std::string("\0", 1)},
        {"abcdef", 4, 10, 2, std::string("ef\0", 3)},
        {"abcdef", 0, 0, 0, ""},
        {"abcdef", 0, -5, 0, ""},
        {"", 0, 4, 0, std::string("\0", 1)},
        {std::string("ab\0cd", 5), 0, 5, 5, std::string("ab\0\0\0\0", 6)},  // cut at the zero byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content + " at " + std::to_string(c.at));
        mTextBuffer* b = with(c.content);
        char out[32];
        // The filler makes stray writes visible: the first byte after the expected ones must still
        // be '#'. For the case with a zero byte the answer is 5 although only "ab" is copied; the
        // rest of the six bytes are zeros.
        memset(out, '#', sizeof out);
        EXPECT_EQ(TE_ICALL(I(b), getText, c.at, out, c.room), c.result);
        EXPECT_EQ(std::string(out, c.written.size()), c.written);
        EXPECT_EQ(out[c.written.size()], '#');  // nothing beyond
        drop(b);
    }
    mTextBuffer* b = with("abc");
    EXPECT_EQ(TE_ICALL(I(b), getText, 0, nullptr, 3), 0);
    EXPECT_EQ(TE_ICALL(I(b), getCount), 3);
}

TEST_F(TextBufferTest, GetAtMakesAnIteratorAtTheGivenPosition) {
    mTextBuffer* b = with("abc");
    // Positions outside the three bytes are not clamped or refused here; the iterator hands back
    // -4 and 99 unchanged. Each iterator belongs to the caller, who has to release it.
    for (int pos : {0, 2, 3, -4, 99}) {
        ITextIterator* it = TE_ICALL(I(b), getAt, pos);
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(TE_ICALL(it, index), pos);  // stored as given
        EXPECT_EQ(te_cast<mTextIterator>(te_intf_obj(it))->buffer, b);
        TE_ICALL(it, releaseIterator);
    }
}

// --- find ------------------------------------------------------------------------------

TEST_F(TextBufferTest, Find) {
    // A negative str_count measures the pattern, but 0 finds nothing even when the pattern is
    // "cd", unlike replace, where 0 also measures. The "aaab" case needs care: after "aa" matches
    // at 0 and fails, the search must resume at 1, where "aab" begins.
    struct Case {
        std::string content;
        int start;
        const char* str;
        int str_count;
        int result;
    } cases[] = {
        {"abcdef", 0, "ef", 2, 4},  // a match may end with the last byte
        {"abcdefg", 0, "ef", 2, 4},
        {"abcdef", 0, "f", 1, 5},
        {"abcdef", 0, "abcdef", -1, 0},
        {"abcdef", 0, "abcdefg", -1, -1},
        {"aab", 0, "ab", 2, 1},        // begins inside a partial match
        {"aaab", 0, "aab", 3, 1},
        {"abcabc", 1, "abc", 3, 3},
        {"abcabc", 4, "abc", 3, -1},
        {"abcdef", -9, "cd", -1, 2},   // negative start from 0
        {"abcdef", 6, "f", 1, -1},
        {"abcdef", 0, "", -1, -1},     // empty pattern
        {"abcdef", 0, "cd", 0, -1},
        {"abcdef", 0, nullptr, 2, -1},
        {"", 0, "a", 1, -1},
        {std::string("ab\0cd", 5), 0, "\0c", 2, 2},
        {std::string("ab\ncd"), 0, TE_FIND_LINERETURN, 1, 2},
        {std::string("ab\ncd"), 0, TE_FIND_EOF, -1, 2},
        {std::string("abc\n"), 0, TE_FIND_LINERETURN, 1, 3},  // also the last byte
        {std::string("ab\ncd\n"), 3, TE_FIND_LINERETURN, 1, 5},
        {std::string("abcd"), 0, TE_FIND_LINERETURN, 1, -1},
        {std::string("ab\ncd"), 0, TE_FIND_LINERETURN, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content + " from " + std::to_string(c.start));
        mTextBuffer* b = with(c.content);
        EXPECT_EQ(TE_ICALL(I(b), find, c.start, c.str, c.str_count), c.result);
        drop(b);
    }
}

// --- setCase -----------------------------------------------------------------------

TEST_F(TextBufferTest, SetCase) {
    // The result is the size of the range, not the number of letters changed: the five-byte mixed
    // case answers 5 though two letters change. A negative start becomes 0 without shortening the
    // range, so -3 with length 2 covers bytes 0 and 1.
    struct Case {
        std::string content;
        int start, len;
        BOOL upper;
        int result;
        std::string expected;
    } cases[] = {
        {"abc", 1, -1, TRUE, 2, "aBC"},
        {"aBc", -3, 2, TRUE, 2, "ABc"},
        {"ABC", 1, INT_MAX, FALSE, 2, "Abc"},
        {"ABC", 3, 1, FALSE, 0, "ABC"},
        {"ABC", 0, 0, FALSE, 0, "ABC"},
        {"a\n1\xe4z", 0, -1, TRUE, 5, "A\n1\xe4Z"},  // only ASCII letters change
        {"", 0, -1, TRUE, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        mTextBuffer* b = with(c.content);
        RecordingObserver obs(b);
        TE_ICALL(I(b), addObserver, obs.intf());
        EXPECT_EQ(TE_ICALL(I(b), setCase, c.start, c.len, c.upper), c.result);
        EXPECT_EQ(content_of(b), c.expected);
        // A case change alters bytes in place and is not reported to observers, so a caller that
        // caches anything about the content must refresh it itself.
        EXPECT_TRUE(obs.calls.empty());
        drop(b);
    }
    mTextBuffer* none = empty();
    EXPECT_EQ(TE_ICALL(I(none), setCase, 0, -1, TRUE), 0);
}

// --- observers ---------------------------------------------------------------------

TEST_F(TextBufferTest, ObserversNoDuplicatesNewestFirst) {
    mTextBuffer* b = empty();
    RecordingObserver a(b), c(b);
    std::vector<char> order;
    EXPECT_FALSE(TE_ICALL(I(b), removeObserver, a.intf()));  // empty list
    EXPECT_FALSE(TE_ICALL(I(b), addObserver, nullptr));
    EXPECT_TRUE(TE_ICALL(I(b), addObserver, a.intf()));
    // Adding the same observer again answers TRUE but makes no second node; otherwise it would be
    // told of every change twice.
    EXPECT_TRUE(TE_ICALL(I(b), addObserver, a.intf()));
    EXPECT_BUFFER_OK(b);
    ASSERT_NE(b->observers, nullptr);
    EXPECT_EQ(b->observers->next, nullptr);  // one node
    EXPECT_TRUE(TE_ICALL(I(b), addObserver, c.intf()));
    EXPECT_EQ(b->observers->observer, c.intf());  // newest first
    EXPECT_BUFFER_OK(b);

    TE_ICALL(I(b), replace, 0, 0, "hi", 2);
    EXPECT_EQ(a.calls, (std::vector<Change>{{0, 0, 2}}));
    EXPECT_EQ(c.calls, (std::vector<Change>{{0, 0, 2}}));

    // Never registered, so removing it must answer FALSE and leave the list alone.
    RecordingObserver stranger;
    EXPECT_FALSE(TE_ICALL(I(b), removeObserver, stranger.intf()));
    EXPECT_TRUE(TE_ICALL(I(b), removeObserver, a.intf()));
    EXPECT_FALSE(TE_ICALL(I(b), removeObserver, a.intf()));
    EXPECT_BUFFER_OK(b);
    // Only the observer still in the list hears of this change: a stays at one call while c
    // reaches two.
    TE_ICALL(I(b), replace, 0, 1, nullptr, 0);
    EXPECT_EQ(a.calls.size(), 1u);
    EXPECT_EQ(c.calls.size(), 2u);
    // Deleting the buffer frees the remaining node without calling it.
    drop(b);
    EXPECT_EQ(c.calls.size(), 2u);
}

// An observer that refuses a change (it ran out of memory laying it out): the
// buffer puts the old content back, whichever way it kept the deleted bytes
// (in place, in a block of their own, in its spare room, rotated behind the
// tail), answers 0, and tells the observers that had taken the change of its
// undoing.
TEST_F(TextBufferTest, ARefusedChangeIsUndone) {
    std::string digits;
    for (int i = 0; i < 400; ++i) digits += (char)('0' + i % 10);
    const struct {
        const char* name;
        int size;  // of `digits` taken as the content
        int at, count;
        std::string with;
    } cases[] = {
        {"a keystroke", 400, 5, 3, "XYZW"},
        {"many bytes overwritten", 400, 0, 100, std::string(100, 'Q')},
        {"a few bytes past the new end", 400, 10, 50, "Q"},
        {"spare room past the content", 330, 0, 68, ""},
        {"rotated behind the tail", 400, 2, 397, "Q"},
        {"a growth", 400, 5, 2, std::string(300, 'G')},
        {"at the end", 400, 400, 0, "tail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string old = digits.substr(0, (size_t)c.size);
        mTextBuffer* b = with(old);
        RecordingObserver refusing(b), taking(b);
        // The order matters: the newest observer is told first, so taking has already accepted the
        // change when refusing turns it down. Added the other way round, taking would have nothing
        // to be undone.
        TE_ICALL(I(b), addObserver, refusing.intf());
        TE_ICALL(I(b), addObserver, taking.intf());  // told first
        refusing.rec.refuse = 1;
        EXPECT_EQ(TE_ICALL(I(b), replace, c.at, c.count, c.with.data(), (int)c.with.size()), 0);
        EXPECT_EQ(content_of(b), old);
        EXPECT_BUFFER_OK(b);
        const int ins = (int)c.with.size();
        // The observer that refused is not told of the undoing, because it never took the change.
        EXPECT_EQ(refusing.calls, (std::vector<Change>{{c.at, c.count, ins}}));
        // The undoing is a change with the two counts swapped: for the keystroke case {5, 3, 4} is
        // followed by {5, 4, 3}.
        EXPECT_EQ(taking.calls, (std::vector<Change>{{c.at, c.count, ins}, {c.at, ins, c.count}}));
        ASSERT_EQ(taking.seen.size(), 2u);
        // During the first call the buffer already holds the new content, and during the second
        // the old content is back. Observers can therefore read the buffer in both.
        EXPECT_EQ(taking.seen[0], old.substr(0, (size_t)c.at) + c.with + old.substr((size_t)(c.at + c.count)));
        EXPECT_EQ(taking.seen[1], old);
        // Taken the next time.
        EXPECT_EQ(TE_ICALL(I(b), replace, c.at, c.count, c.with.data(), ins), ins);
        EXPECT_EQ(content_of(b), taking.seen[0]);
        EXPECT_BUFFER_OK(b);
    }
}

TEST_F(TextBufferTest, CheckerCatchesBrokenStructures) {
    mTextBuffer* b = with("hello");
    RecordingObserver a(b), c(b);
    TE_ICALL(I(b), addObserver, a.intf());
    TE_ICALL(I(b), addObserver, c.intf());
    char why[128];
    ASSERT_TRUE(textbuffer_check(b, why, sizeof why)) << why;

    // A shallow copy: putting it back restores the buffer's own fields but not the observer nodes.
    // Changes to the nodes further down are reversed one by one.
    mTextBuffer saved = *b;
    b->char_len = b->max_size + 1;
    EXPECT_FALSE(textbuffer_check(b, why, sizeof why));
    *b = saved;
    // Not a multiple of 80, the step in which storage is handed out.
    b->max_size = 81;
    EXPECT_FALSE(textbuffer_check(b, why, sizeof why));
    *b = saved;
    b->max_size = 400;  // too much spare
    EXPECT_FALSE(textbuffer_check(b, why, sizeof why));
    *b = saved;
    b->observers->next->observer = b->observers->observer;  // duplicate
    EXPECT_FALSE(textbuffer_check(b, why, sizeof why));
    b->observers->next->observer = a.intf();
    mTextBufferObserverNode* second = b->observers->next;
    // The checker has to notice the loop and return instead of following it for ever. The link is
    // cut again below, because TearDown frees this list node by node.
    second->next = b->observers;  // cycle
    EXPECT_FALSE(textbuffer_check(b, why, sizeof why));
    EXPECT_STRNE(why, "");
    second->next = nullptr;
    EXPECT_TRUE(textbuffer_check(b, why, sizeof why)) << why;
}

// --- construction --------------------------------------------------------------------

TEST_F(TextBufferTest, ConstructionWithInitialText) {
    // Unlike replace, construction stores the terminator as content: "hi" becomes three bytes. A
    // length beyond the string is filled with zeros, so "hi" with 5 gives 6 bytes. Null or ""
    // leaves the buffer without storage.
    struct Case {
        const char* text;
        int len;
        std::string content;
    } cases[] = {
        {"hi", 0, std::string("hi\0", 3)},
        {"hi", -4, std::string("hi\0", 3)},
        {"hello", 2, std::string("he\0", 3)},
        {"hi", 5, std::string("hi\0\0\0\0", 6)},  // never reads past the terminator
        {"", 0, ""},
        {nullptr, 7, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        // The 2 is the number of arguments that follow. They pass through a variadic call without
        // conversion, so their types must be exactly a char pointer and an int.
        mTextBuffer* b = keep(tvkNewObjectArgs(&gmTextBufferClass, 2, c.text, c.len));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(content_of(b), c.content);
        EXPECT_EQ(b->buffer == nullptr, c.content.empty());
        EXPECT_BUFFER_OK(b);
        drop(b);
    }
    mTextBuffer* plain = empty();
    EXPECT_EQ(plain->buffer, nullptr);
    EXPECT_EQ(plain->char_len, 0);
    EXPECT_EQ(plain->observers, nullptr);
}

// The model of replace: the same clamps on a std::string.
struct Model {
    std::string text;
    Change replace(int at, int count, const std::string* str, int str_count) {
        int len = (int)text.size();
        // A position outside 0 to len means the end, so at 3 in "xy" becomes 2.
        if (at < 0 || at > len) at = len;
        std::string ins;
        // substr stops at the end of the string, whereas the real buffer reads as many bytes as it
        // is told. Callers must keep str_count within the string's size for the two to agree.
        if (str) ins = str_count > 0 ? str->substr(0, (size_t)str_count) : std::string(str->c_str());
        if (count < 0) count = 0;
        // Written as a comparison with len - at because at + count would overflow for a count of
        // INT_MAX.
        if (count > len - at) count = len - at;
        // One byte for one, so the length reported below is not affected.
        for (char& c : ins) c = c == '\r' ? '\n' : c;
        text.replace((size_t)at, (size_t)count, ins);
        return {at, count, (int)ins.size()};
    }
};

// --- out of memory -----------------------------------------------------------------

TEST_F(TextBufferTest, ConstructionOutOfMemory) {
    // The argument counts allocations from this call on: 1 fails the next one, 2 the one after it,
    // and 0 disarms. The failure happens once, after which allocations succeed again.
    tvkTestFailAllocation(1);  // the object itself
    EXPECT_EQ(tvkNewObjectArgs(&gmTextBufferClass, 2, "hi", 0), nullptr);
    tvkTestFailAllocation(2);  // its storage
    // Losing the storage does not fail the construction: the result is a usable empty buffer, and
    // a caller that needs the text must check the content.
    mTextBuffer* b = keep(tvkNewObjectArgs(&gmTextBufferClass, 2, "hi", 0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->buffer, nullptr);
    EXPECT_EQ(b->char_len, 0);
    EXPECT_BUFFER_OK(b);
    EXPECT_EQ(TE_ICALL(I(b), replace, 0, 0, "ok", 2), 2);
    EXPECT_EQ(content_of(b), "ok");
}

TEST_F(TextBufferTest, GrowthOutOfMemoryChangesNothing) {
    // Both starting points force a growth: from no storage to 3 bytes, and from a full block of 80
    // to 80 - 1 + 3 = 82.
    for (const std::string& initial : {std::string(), std::string(80, 'a')}) {
        mTextBuffer* b = with(initial);
        RecordingObserver obs(b);
        TE_ICALL(I(b), addObserver, obs.intf());
        const int cap = b->max_size;
        tvkTestFailAllocation(1);
        EXPECT_EQ(TE_ICALL(I(b), replace, 0, 1, "xyz", 3), 0);
        EXPECT_EQ(content_of(b), initial);
        EXPECT_EQ(b->max_size, cap);
        EXPECT_TRUE(obs.calls.empty());
        EXPECT_BUFFER_OK(b);
        // The same change goes through once memory is back.
        EXPECT_EQ(TE_ICALL(I(b), replace, 0, 1, "xyz", 3), 3);
        EXPECT_EQ(obs.calls.size(), 1u);
        EXPECT_BUFFER_OK(b);
        drop(b);
    }
}

TEST_F(TextBufferTest, ShrinkOutOfMemoryKeepsTheLargerBlock) {
    mTextBuffer* b = with(std::string(400, 'z'));
    RecordingObserver obs(b);
    TE_ICALL(I(b), addObserver, obs.intf());
    tvkTestFailAllocation(1);
    // Leaves 2 + 1 + 1 = 4 bytes in a block of 400. The smaller block cannot be had, but the
    // change itself still counts: a failed shrink must not lose an edit.
    EXPECT_EQ(TE_ICALL(I(b), replace, 2, 397, "Q", 1), 1);
    EXPECT_EQ(content_of(b), "zzQz");
    EXPECT_EQ(b->max_size, 400);
    EXPECT_EQ(obs.calls, (std::vector<Change>{{2, 397, 1}}));
    EXPECT_BUFFER_OK(b);
    // The next replace shrinks.
    EXPECT_EQ(TE_ICALL(I(b), replace, -1, 0, "!", 1), 1);
    // Five bytes round up to 80, and 160 spare bytes on top make 240. This agrees with the 160
    // that an emptied buffer keeps.
    EXPECT_EQ(b->max_size, 240);
    // While this flag is set the checker puts up with an oversized block, which is why the check
    // above passes at 400. Once the shrink succeeds the normal limit applies again.
    EXPECT_FALSE(b->shrink_deferred);
    EXPECT_EQ(content_of(b), "zzQz!");
    EXPECT_BUFFER_OK(b);
}

TEST_F(TextBufferTest, ObserverAndIteratorOutOfMemory) {
    mTextBuffer* b = with("abc");
    RecordingObserver a(b), c(b);
    TE_ICALL(I(b), addObserver, a.intf());
    tvkTestFailAllocation(1);
    EXPECT_FALSE(TE_ICALL(I(b), addObserver, c.intf()));
    EXPECT_BUFFER_OK(b);
    EXPECT_EQ(b->observers->next, nullptr);
    tvkTestFailAllocation(1);
    EXPECT_TRUE(TE_ICALL(I(b), addObserver, a.intf()));  // already there: no allocation
    // The add above allocated nothing, so its failure was still pending; arming again starts the
    // count afresh for getAt.
    tvkTestFailAllocation(1);
    EXPECT_EQ(TE_ICALL(I(b), getAt, 0), nullptr);
    // An insert of the buffer's own bytes whose copy cannot be made.
    tvkTestFailAllocation(1);
    // The result would fit in the existing 80 bytes, so the allocation that fails here is the
    // temporary copy of the source and not a growth.
    EXPECT_EQ(TE_ICALL(I(b), replace, 0, 0, b->buffer, 2), 0);
    EXPECT_EQ(content_of(b), "abc");
    EXPECT_TRUE(a.calls.empty());
}

// Runs one script of replaces with the n-th allocation failing, for every n
// until the script runs through without a failure: each step either takes
// effect (as the model says) or changes nothing and tells nobody.
TEST_F(TextBufferTest, EveryAllocationFailureOfAScript) {
    struct Step {
        int at, count;
        std::string str;
    };
    // Four steps must grow the block: to 70 bytes, to 100, to 400, and from 13 to 512. The two
    // deletions let it shrink, and their failures must not count as refusals.
    const std::vector<Step> script = {
        {0, 0, std::string(70, 'a')}, {-1, 0, std::string(30, 'b')}, {10, 0, std::string(300, 'c')},
        {0, 390, ""},                 {0, 0, "x\ry"},               {1, 1, std::string(500, 'd')},
        {0, INT_MAX, ""},
    };
    int refusals = 0;
    for (long n = 1;; ++n) {
        SCOPED_TRACE("failing allocation " + std::to_string(n));
        mTextBuffer* b = empty();
        RecordingObserver obs(b);
        ASSERT_TRUE(TE_ICALL(I(b), addObserver, obs.intf()));
        Model model;
        // Reset after the observer is added, so that n counts the script's own allocations alone.
        tvkTestResetAllocationCount();
        tvkTestFailAllocation(n);
        for (const Step& s : script) {
            size_t calls = obs.calls.size();
            int r = TE_ICALL(I(b), replace, s.at, s.count, s.str.data(), (int)s.str.size());
            // A zero answer to a non-empty insert can only be a refusal. Deletions answer 0 as
            // well and go to the other branch, which demands that they took full effect even if
            // their shrink failed.
            if (r == 0 && !s.str.empty()) {  // refused
                ++refusals;
                EXPECT_EQ(obs.calls.size(), calls);
            } else {
                Change want = model.replace(s.at, s.count, &s.str, (int)s.str.size());
                EXPECT_EQ(r, want.ins);
                ASSERT_EQ(obs.calls.size(), calls + 1);
                EXPECT_EQ(obs.calls.back(), want);
            }
            EXPECT_EQ(content_of(b), model.text);
            EXPECT_BUFFER_OK(b);
        }
        // Fewer than n allocations were made, so the armed failure never struck and a larger n
        // would repeat the same run. It must be read before drop() and the next pass disturb the
        // count.
        bool exhausted = tvkTestAllocationCount() < n;
        tvkTestFailAllocation(0);
        drop(b);
        if (exhausted) break;
    }
    EXPECT_GE(refusals, 4);  // every growth of the script failed once
}

// --- differential ----------------------------------------------------------------------

int pick_position(std::mt19937& rng, int len) {
    switch (rng() % 8) {
        case 0: return -1 - (int)(rng() % 5);
        case 1: return len + (int)(rng() % 5);
        case 2: return rng() % 2 ? INT_MAX : INT_MIN;
        default: return len ? (int)(rng() % (unsigned)(len + 1)) : 0;
    }
}

std::string random_bytes(std::mt19937& rng, size_t n) {
    // Few distinct bytes make repeated patterns likely. '\r' exercises the conversion, '\0' the
    // length rules, and the last two are negative where char is signed.
    static const char alphabet[] = {'a', 'b', '\n', '\r', '\0', 'Z', '\x80', '\xff'};
    std::string s(n, ' ');
    for (char& c : s) c = alphabet[rng() % sizeof alphabet];
    return s;
}

TEST_F(TextBufferTest, DifferentialAgainstString) {
    for (unsigned seed : {1u, 2u, 3u, 20240611u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        mTextBuffer* b = empty();
        RecordingObserver obs(b);
        TE_ICALL(I(b), addObserver, obs.intf());
        Model model;
        for (int step = 0; step < 3000; ++step) {
            int len = (int)model.text.size();
            int at = pick_position(rng, len);
            int count = rng() % 6 == 0 ? pick_position(rng, len) : (int)(rng() % 12) - 2;
            // Mostly 0 to 7 bytes, as in typing, but one string in four has up to 299, so the
            // content grows and shrinks across many capacity steps.
            size_t n = rng() % 4 == 0 ? rng() % 300 : rng() % 8;
            std::string str = random_bytes(rng, n);
            bool null_str = rng() % 10 == 0;
            // One in three is 0, -1 or -2, the "up to the zero byte" form. The others never exceed
            // n, so the buffer is not told to read past the string.
            int str_count = rng() % 3 == 0 ? -(int)(rng() % 3) : (int)(rng() % (n + 1));
            Change want = model.replace(at, count, null_str ? nullptr : &str, str_count);
            obs.calls.clear();
            int r = TE_ICALL(I(b), replace, at, count, null_str ? nullptr : str.c_str(), str_count);
            ASSERT_EQ(r, want.ins) << "step " << step;
            // The vector must hold exactly this one call, so a missing and a repeated notification
            // both fail, also for steps that change nothing.
            ASSERT_EQ(obs.calls, std::vector<Change>{want}) << "step " << step;
            ASSERT_EQ(content_of(b), model.text) << "step " << step;
            char why[128];
            ASSERT_TRUE(textbuffer_check(b, why, sizeof why)) << why << " at step " << step;

            if (step % 7 == 0 && !model.text.empty()) {
                int start = (int)(rng() % model.text.size());
                // Taken from the content itself so that most searches have something to find; it
                // may still lie before start, which makes -1 a regular answer. The pattern is
                // never empty, a case on which std::string and the buffer disagree.
                std::string pat = model.text.substr(rng() % model.text.size(), 1 + rng() % 3);
                size_t at_model = model.text.find(pat, (size_t)start);
                int expect = at_model == std::string::npos ? -1 : (int)at_model;
                ASSERT_EQ(TE_ICALL(I(b), find, start, pat.data(), (int)pat.size()), expect) << "step " << step;
            }
        }
        drop(b);
    }
}

}  // namespace
