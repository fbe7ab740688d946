// Every edit-control message with hostile arguments: null pointers, negative,
// zero and huge indexes, lengths and counts, 0x80000000, values beyond 32
// bits, buffers of size 0, on empty, titled and non-empty controls. Each
// answer must be its message's value or failure value; after every message
// the layout's and the buffer's checkers hold and a buffer given with a size
// is written within it (buffers are heap blocks of exactly the size given, so
// the sanitizer build sees every stray byte).
//
// The same walk runs under parents that answer every notification by sending
// the control further messages (new text, a caret move, a new limit) or by
// destroying it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "support/editor_fixture.h"

namespace {

// Sends each message in a table with the cross product of argument values fit for its two
// parameters, and checks the answer, the editor's state and the memory handed over. values_of
// builds the arguments with storage they own, Walk::run sends them, and Walk::check_answer judges
// what comes back. Walk::prepare must run before the first message and again whenever a message
// may have left the control changed or destroyed. In the second test a parent callback acts on the
// control while a message is still running, and the shared quiet flag keeps it still during
// preparation. Two closing tests cover the fixture's own fault reporting and messages sent to a
// dead window.
class EditorHostile : public ::testing::Test {
protected:
    void SetUp() override { tvkResetHost(); }
    void TearDown() override { tvkResetHost(); }
};

// The wide values matter for what is left of them in 32 bits: (1 << 32) + 1 becomes 1, 0x80000000
// becomes INT_MIN, INT64_MAX becomes -1 and INT64_MIN becomes 0. The expected answers follow these
// narrowed numbers.
const WPARAM kInts[] = {0,
                        1,
                        2,
                        5,
                        (WPARAM)-1,
                        (WPARAM)-2,
                        1000,
                        (WPARAM)INT_MAX,
                        0x80000000u,
                        0xFFFFFFFFu,
                        (WPARAM)1 << 32,
                        ((WPARAM)1 << 32) + 1,
                        (WPARAM)INT64_MAX,
                        (WPARAM)INT64_MIN};

// What the two arguments of a message are.
enum class Arg { None, Int, IntPtr, Buffer, Text, Rect, PosInfo };

// The order of w and l counts: run expands w first and hands its raw value to values_of as the
// size hint for l, so a Buffer or Text in l matches the size claimed in w.
struct MessageShape {
    int message;
    Arg w, l;
};

// Messages whose sizes ride in wParam and pointers in lParam; the rest as the table says.
const MessageShape kShapes[] = {
    {TEM_GETSELTEXT, Arg::Int, Arg::Buffer},      {TEM_SETSELPOS, Arg::Int, Arg::Int},
    {TEM_SELECTALL, Arg::None, Arg::None},        {TEM_GETSELPOS, Arg::IntPtr, Arg::IntPtr},
    {TEM_PASTE, Arg::None, Arg::None},            {TEM_COPY, Arg::None, Arg::None},
    {TEM_CUT, Arg::None, Arg::None},              {TEM_GETCARETPOS, Arg::IntPtr, Arg::IntPtr},
    {TEM_SETCARETPOS, Arg::Int, Arg::Int},        {TEM_GETLINECOUNT, Arg::None, Arg::None},
    {TEM_GETLINEHEIGHT, Arg::None, Arg::None},    {TEM_INSERTTEXT, Arg::Int, Arg::Text},
    {TEM_SETTEXTLIMIT, Arg::Int, Arg::None},      {TEM_SETREADONLY, Arg::Int, Arg::None},
    {TEM_SETOVERWRITE, Arg::Int, Arg::None},      {TEM_REFRESHCARET, Arg::None, Arg::None},
    {TEM_ENABLECARET, Arg::Int, Arg::None},       {TEM_GETTEXTLIMIT, Arg::None, Arg::None},
    {TEM_SETMARGINS, Arg::None, Arg::Rect},       {TEM_GETMARGINS, Arg::None, Arg::Rect},
    {TEM_SETLINECARETPOS, Arg::Int, Arg::Int},    {TEM_GETLINECARETPOS, Arg::IntPtr, Arg::IntPtr},
    {TEM_SETLINESELPOS, Arg::Int, Arg::Int},      {TEM_SETTITLETEXT, Arg::Int, Arg::Text},
    {TEM_GETTITLETEXT, Arg::Int, Arg::Buffer},    {TEM_GETPARACOUNT, Arg::None, Arg::None},
    {TEM_GETPARALENGTH, Arg::Int, Arg::None},     {TEM_GETPARATEXT, Arg::PosInfo, Arg::None},
    {TEM_MUSTUPDATEBKGND, Arg::Int, Arg::Int},    {TEM_GETLINESELPOS, Arg::IntPtr, Arg::IntPtr},
    {TEM_GETPARAMCHARLEN, Arg::Int, Arg::None},   {TEM_GETLINEMCHARLEN, Arg::Int, Arg::None},
    {TEM_GETLINELENGTH, Arg::Int, Arg::None},     {TEM_GETLINETEXT, Arg::PosInfo, Arg::None},
    {TEM_CLEARTEXT, Arg::None, Arg::None},        {TEM_GETINVALIDBKGND, Arg::None, Arg::Rect},
    {0xF0C6, Arg::Int, Arg::Int},                 {0xF0C7, Arg::Int, Arg::Int},
    {TEM_CHARFROMPARA, Arg::Int, Arg::Int},       {TEM_PARAFROMCHAR, Arg::Int, Arg::IntPtr},
    {TEM_CHARFROMLINE, Arg::Int, Arg::Int},       {TEM_LINEFROMCHAR, Arg::Int, Arg::IntPtr},
    {TEM_BYTEFROMCHAR, Arg::Int, Arg::None},      {TEM_CHARFROMBYTE, Arg::Int, Arg::None},
};

// Tells run two things: whether the content must be the same after the message, and whether the
// control has to be prepared again. A new message that edits text must be added here, or the
// content comparison fails for it.
bool mutates(int message) {
    switch (message) {
        case TEM_PASTE:
        case TEM_CUT:
        case TEM_INSERTTEXT:
        case TEM_SETTITLETEXT:
        case TEM_CLEARTEXT:
            return true;
        default:
            return false;
    }
}

// One argument value with the storage it points to.
struct ArgValue {
    // The number actually sent. A default-made ArgValue keeps it 0, which serves both as the null
    // pointer and as the value of an unused parameter.
    uintptr_t raw = 0;
    // Shared ownership lets an ArgValue be copied into the result vector while raw goes on
    // pointing at the same live block. The same holds for slot, rect and info.
    std::shared_ptr<std::vector<char>> bytes;  // exactly the block given
    std::shared_ptr<int> slot;
    std::shared_ptr<RECT> rect;
    std::shared_ptr<TEXTPOSINFO> info;
    size_t room = 0;  // bytes the callee may write (Buffer, PosInfo)
    std::string what;
};

// Keeps the low 32 bits and reads them as signed, so 0xFFFFFFFF gives -1 and 1 << 32 gives 0.
// Sizes and expected answers both go through here, which keeps them in agreement.
int as_int(uintptr_t v) { return (int)(uint32_t)v; }

// Room for a size claim: exactly size + 1 bytes when it is small, else enough
// for the whole content (a claim beyond the text cannot be used anyway).
size_t room_for(long long size, int content) {
    // A claim of 0 gives 1 byte and 1000 gives 1001, the extra one being for the closing zero.
    // INT_MAX and negative claims take the other branch, so no huge block is allocated.
    if (size >= 0 && size <= 4096) return (size_t)size + 1;
    return (size_t)content + 1;
}

// Pointer kinds yield null first, then real storage. size_hint is used by Buffer and Text only,
// and content is the current buffer count, which bounds blocks whose claimed size is negative or
// very large.
std::vector<ArgValue> values_of(Arg a, uintptr_t size_hint, int content) {
    std::vector<ArgValue> out;
    switch (a) {
        case Arg::None:
            out.push_back({});
            break;
        case Arg::Int:
            for (WPARAM v : kInts) {
                ArgValue x;
                x.raw = v;
                x.what = std::to_string((long long)v);
                out.push_back(x);
            }
            break;
        case Arg::IntPtr: {
            out.push_back({});
            ArgValue x;
            // The start value is negative so that a later check for 0 or more also shows that the
            // message wrote the slot.
            x.slot = std::make_shared<int>(-77);
            x.raw = (uintptr_t)x.slot.get();
            x.what = "int*";
            out.push_back(x);
            break;
        }
        case Arg::Buffer: {
            out.push_back({});
            ArgValue x;
            x.room = room_for(as_int(size_hint), content);
            // The filler is not zero, so a terminator found at the end of the answer must have
            // been written by the message.
            x.bytes = std::make_shared<std::vector<char>>(x.room, '\x5A');
            x.raw = (uintptr_t)x.bytes->data();
            x.what = "buffer of " + std::to_string(x.room);
            out.push_back(x);
            break;
        }
        case Arg::Text: {
            out.push_back({});
            long long len = as_int(size_hint);
            // Bytes enough for any non-negative length claimed that is small;
            // a long claim is only made with the real text that long.
            static const char kText[] = "x\n\xE4\xB8\xAD\xE4\n\xB0 end";
            // The text has 12 bytes before its closing zero. Claims of 0, 1, 2 and 5 and the
            // negative ones get it; 1000 and INT_MAX would make the callee read past the block, so
            // they are sent with null only.
            if (len < 0 || len <= (long long)sizeof kText - 1) {
                ArgValue x;
                // The range includes the closing zero, so code that looks for the end of the
                // string finds it inside the block.
                x.bytes = std::make_shared<std::vector<char>>(kText, kText + sizeof kText);
                x.raw = (uintptr_t)x.bytes->data();
                x.what = "text";
                out.push_back(x);
            }
            break;
        }
        case Arg::Rect: {
            out.push_back({});
            // An all-zero rectangle, one with the extreme int values, which can overflow a
            // careless sum, and one of ordinary size with a negative right side.
            for (RECT r : {RECT{0, 0, 0, 0}, RECT{-5, INT_MIN, INT_MAX, 7}, RECT{60, 40, -3, 29}}) {
                ArgValue x;
                x.rect = std::make_shared<RECT>(r);
                x.raw = (uintptr_t)x.rect.get();
                x.what = "rect";
                out.push_back(x);
            }
            break;
        }
        case Arg::PosInfo: {
            out.push_back({});
            const int idx[] = {0, 1, -1, -2, 3, INT_MAX, INT_MIN};
            const int start[] = {0, 1, -1, 2, INT_MAX, INT_MIN};
            const int len[] = {0, 1, -1, 3, 100, INT_MAX, INT_MIN};
            // The full product is 7 * 6 * 7 * 2 = 588 requests, plus the null one. Each further
            // value in one of the lists multiplies the messages sent for both text queries.
            for (int i : idx)
                for (int s : start)
                    for (int l : len)
                        for (bool with_buffer : {false, true}) {
                            ArgValue x;
                            // The index goes into the first two fields alike, so one value serves
                            // the paragraph and the line query, and check_answer can read
                            // paragraph_index for both.
                            x.info = std::make_shared<TEXTPOSINFO>(TEXTPOSINFO{i, i, s, l, nullptr});
                            if (with_buffer) {
                                // A length of 3 on a longer text gets 4 bytes. With a content
                                // count of 44, a length of 100 or INT_MAX gets 45, as do negative
                                // lengths; testing l < content first also keeps l + 1 from being
                                // computed on a huge claim.
                                x.room = l >= 0 && l < content ? (size_t)l + 1 : (size_t)content + 1;
                                x.bytes = std::make_shared<std::vector<char>>(x.room, '\x5A');
                                x.info->buff = x.bytes->data();
                            }
                            x.raw = (uintptr_t)x.info.get();
                            x.what = "posinfo " + std::to_string(i) + "/" + std::to_string(s) + "/" +
                                     std::to_string(l) + (with_buffer ? " buffer" : " null");
                            out.push_back(x);
                        }
            break;
        }
    }
    return out;
}

// The control kinds the walk starts from.
enum class Start { Empty, Titled, Text };

// Holds references to a control and a flag owned by the test, so both must outlive it. The flag is
// the same one the parent's callback reads.
struct Walk {
    TeEdit& h;
    Start start;
    bool* quiet;  // set while the walk prepares a control: the parent keeps still

    // Brings the control back to the start content, whatever the last message did. The flag is set
    // around the whole body, since a parent reacting to these messages could change or destroy the
    // control halfway.
    void prepare() {
        *quiet = true;
        // A parent may have destroyed the window during the last message; ed() is then null and a
        // new control is needed before anything is sent.
        if (!h.ed()) h.recreate();
        mRedactor* e = h.ed();
        // The limit and the read-only state are lifted before the texts are set, so that what an
        // earlier message left does not govern the new content.
        SendMessage(h.edit, TEM_SETTEXTLIMIT, (WPARAM)-1, 0);
        SendMessage(h.edit, TEM_SETREADONLY, 0, 0);
        h.set_title("");
        switch (start) {
            case Start::Empty:
                h.set_text("");
                break;
            case Start::Titled:
                h.set_text("ab\n\xE4\xB8\xAD cd\nlast line that wraps around the view");
                h.set_title("Title:\n T");
                break;
            case Start::Text:
                h.set_text("first\n\nthird \xE4\xB8\xAD\xC3\xA9 and a long line that wraps\n");
                break;
        }
        (void)e;
        *quiet = false;
    }

    // The number of characters after the title, the upper bound for positions counted from the
    // title's end. With 53 characters in all and title_text_idx 9 the result is 44; an index of 0
    // or less counts as no title.
    int editable_chars() {
        mRedactor* e = h.ed();
        int total = textlayout_get_text_count(e->textLayout);
        return total - (e->title_text_idx > 0 ? e->title_text_idx : 0);
    }

    // Judges one answer from the arguments alone where it can. When reentrant is set, the parent
    // may have changed the text during the message, so bounds taken from the present text are
    // skipped for the caret and selection messages.
    void check_answer(const MessageShape& m, const ArgValue& w, const ArgValue& l, LRESULT r, bool reentrant) {
        int ri = (int)r;
        int wi = as_int(w.raw), li = as_int(l.raw);
        bool alive = h.ed() != nullptr;
        int count = alive ? te_buffer_count(h.ed()) : 0;
        switch (m.message) {
            case TEM_GETPARALENGTH:
            case TEM_GETPARAMCHARLEN:
            case TEM_GETLINEMCHARLEN:
            case TEM_GETLINELENGTH:
                // Only a negative index must fail with -1. An index past the end, as INT_MAX
                // surely is, answers 0.
                if (wi < 0) {
                    EXPECT_EQ(ri, -1);
                } else {
                    EXPECT_GE(ri, 0);
                    EXPECT_LE(ri, count);
                }
                if (wi == INT_MAX) { EXPECT_EQ(ri, 0); }
                break;
            case TEM_GETPARATEXT:
            case TEM_GETLINETEXT:
                // These requests must copy nothing. An index of -1 is not among them, as the test
                // is for less than -1, so it is held only to the general rules below.
                if (!w.info || !w.info->buff || w.info->copy_len <= 0 || w.info->start_pos < 0 ||
                    w.info->paragraph_index < -1) {
                    EXPECT_EQ(ri, 0);
                }
                EXPECT_GE(ri, 0);
                if (w.bytes && ri > 0) {
                    // Strictly less, because the terminator sits at index ri and must fit too: a
                    // copy_len of 3 has 4 bytes of room, so ri may be 3 at most. ASSERT also stops
                    // the next line from reading outside the block.
                    ASSERT_LT((size_t)ri, w.room);
                    EXPECT_EQ((*w.bytes)[(size_t)ri], '\0');
                }
                break;
            case TEM_GETSELPOS:
            case TEM_GETCARETPOS:
            case TEM_GETLINECARETPOS:
            case TEM_GETLINESELPOS:
                // The call fails only when both pointers are null; with one of them given, the
                // position must still be returned and that slot filled.
                if (!w.slot && !l.slot) {
                    EXPECT_EQ(ri, -1);
                } else if (alive && !reentrant) {
                    EXPECT_GE(ri, 0);
                    EXPECT_LE(ri, editable_chars());
                    if (w.slot) { EXPECT_GE(*w.slot, 0); }
                    if (l.slot) { EXPECT_GE(*l.slot, 0); }
                }
                break;
            case TEM_SETSELPOS:
            case TEM_SETCARETPOS:
            case TEM_SETLINECARETPOS:
            case TEM_SETLINESELPOS:
                if (wi < 0 || li < 0) { EXPECT_EQ(ri, -1); }
                if (wi == INT_MAX) { EXPECT_EQ(ri, -1); }
                if (alive && !reentrant) {
                    EXPECT_GE(ri, -1);
                    EXPECT_LE(ri, editable_chars());
                }
                break;
            case TEM_GETSELTEXT:  // -1: no selection
            case TEM_GETLINECOUNT:
            case TEM_GETPARACOUNT:
            case TEM_GETTITLETEXT:
                EXPECT_GE(ri, m.message == TEM_GETSELTEXT ? -1 : 0);
                EXPECT_LE(ri, count);
                // The two counting messages share this case but take no buffer, so l.bytes is null
                // for them and only the range above applies.
                if (l.bytes && ri > 0) {
                    ASSERT_LT((size_t)ri, l.room);
                    EXPECT_EQ((*l.bytes)[(size_t)ri], '\0');
                }
                break;
            case TEM_CHARFROMPARA:
            case TEM_CHARFROMLINE:
            case TEM_CHARFROMBYTE:
            case TEM_PARAFROMCHAR:
            case TEM_LINEFROMCHAR:
            case TEM_BYTEFROMCHAR:
                // lParam is tested for a negative value only in the two messages that take a
                // number there. In the others it may be a pointer, whose low 32 bits can look
                // negative by chance.
                if (wi < 0 || (li < 0 && (m.message == TEM_CHARFROMPARA || m.message == TEM_CHARFROMLINE))) {
                    EXPECT_EQ(ri, -1);
                }
                EXPECT_GE(ri, -1);
                EXPECT_LE(ri, count);
                if (l.slot && ri >= 0) { EXPECT_GE(*l.slot, 0); }
                break;
            case TEM_SETTEXTLIMIT:
                EXPECT_TRUE(ri == 0 || ri == -1) << ri;
                // Negative limits must be accepted, and prepare depends on it when it sends -1.
                // Other values may be taken or refused.
                if (wi < 0) { EXPECT_EQ(ri, 0); }
                break;
            case TEM_SETMARGINS:
                // Any rectangle counts as success, even one with extreme values; only null gives
                // 0.
                EXPECT_EQ(ri, l.rect ? 1 : 0);
                break;
            case 0xF0C6:
            case 0xF0C7:
            case TEM_GETMARGINS:
            case TEM_SELECTALL:
            case TEM_SETOVERWRITE:
            case TEM_REFRESHCARET:
            case TEM_ENABLECARET:
                EXPECT_EQ(ri, 0);
                break;
            // Messages without a rule here, such as paste and insert, are still covered by the
            // fault check in run and the position checks below.
            default:
                break;
        }
        // Whatever was sent, both positions getCursor reports must lie between the title's end and
        // the end of the text. They count from the start of the whole layout, so the lower bound
        // is the title's length and not 0.
        if (alive) {
            mRedactor* e = h.ed();
            int c = TE_LCALL(e, getCursor, nullptr, nullptr, nullptr, FALSE);
            int s = TE_LCALL(e, getCursor, nullptr, nullptr, nullptr, TRUE);
            int lo = e->title_text_idx > 0 ? e->title_text_idx : 0;
            int hi = textlayout_get_text_count(e->textLayout);
            EXPECT_GE(c, lo);
            EXPECT_LE(c, hi);
            EXPECT_GE(s, lo);
            EXPECT_LE(s, hi);
        }
    }

    // Sends every message of kShapes with every pair of its values, and stops at the first
    // failure. Caret, selection and margins are not reset after each message, so later ones also
    // meet the states earlier ones left.
    void run(bool reentrant) {
        prepare();
        for (const MessageShape& m : kShapes) {
            for (const ArgValue& w : values_of(m.w, 0, h.ed() ? te_buffer_count(h.ed()) : 0)) {
                // Counted again for each w, as the messages sent for the previous one may have
                // changed the text that sizes the buffers.
                int content = h.ed() ? te_buffer_count(h.ed()) : 0;
                for (const ArgValue& l : values_of(m.l, w.raw, content)) {
                    SCOPED_TRACE(testing::Message() << std::hex << "message 0x" << m.message << std::dec << " w "
                                                    << w.what << " l " << l.what);
                    std::string before = h.content();
                    LRESULT r = SendMessage(h.edit, m.message, (WPARAM)w.raw, (LPARAM)l.raw);
                    ASSERT_EQ(h.fault(), "");
                    // An ASSERT inside check_answer returns from that function only; this wrapper
                    // passes the stop on to the walk.
                    ASSERT_NO_FATAL_FAILURE(check_answer(m, w, l, r, reentrant));
                    if (!reentrant && !mutates(m.message)) { EXPECT_EQ(h.content(), before); }
                    // Also catches failed EXPECTs, which do not return by themselves. Going on
                    // from a bad state would bury the first report under others that follow from
                    // it.
                    if (testing::Test::HasFailure()) return;
                    // Read-only and limit messages leave the text alone but would make later edits
                    // do nothing or less, so they call for a fresh start as the mutating ones do.
                    if (!h.ed() || mutates(m.message) || m.message == TEM_SETREADONLY ||
                        m.message == TEM_SETTEXTLIMIT)
                        prepare();
                }
            }
        }
    }
};

struct HostileCase {
    const char* name;
    Start start;
    DWORD style;
    const char* font;
};

// Both tests run the whole table, so each row added here costs one plain walk and five walks with
// a reacting parent.
const HostileCase kCases[] = {
    {"empty", Start::Empty, 0, "test"},
    {"empty_titled_style", Start::Empty, TES_TITLE | TES_AUTOWRAP, "test-utf8"},
    {"titled", Start::Titled, TES_TITLE | TES_AUTOWRAP, "test-utf8"},
    {"titled_latin", Start::Titled, TES_TITLE | TES_BASELINE, "test"},
    {"text", Start::Text, TES_AUTOWRAP | TES_AUTOSCROLL, "test-gbk"},
    {"text_readonly_title", Start::Text, TES_READONLY | TES_TITLE | HWS_VSCROLL, "test-utf8"},
};

TEST_F(EditorHostile, EveryMessageWithHostileArguments) {
    for (const HostileCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // The view is small on purpose: at 120 px the long lines wrap in the styles that allow it,
        // so line and paragraph numbers differ.
        TeEdit h({.font = c.font, .style = c.style, .width = 120, .height = 80});
        bool quiet = false;
        Walk walk{h, c.start, &quiet};
        walk.run(false);
        if (HasFailure()) return;
    }
}

// What the parent does with each notification.
enum class Parent { SetText, MoveCaret, Limit, Destroy, Everything };

// Runs the walk for each pair of parent mode and control kind. The walk is told that it is
// reentrant, which drops the checks that a changed text would upset.
TEST_F(EditorHostile, ParentsThatAnswerNotificationsWithMessagesOrDestruction) {
    for (Parent mode : {Parent::SetText, Parent::MoveCaret, Parent::Limit, Parent::Destroy, Parent::Everything}) {
        for (const HostileCase& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.name << " parent mode " << (int)mode);
            TeEdit h({.font = c.font, .style = c.style, .width = 120, .height = 80});
            int depth = 0, acted = 0;
            bool quiet = false;
            h.on_notify([&](HWND edit, int code) {
                // Messages sent by the parent can notify in turn. Without the depth test, setting
                // the text from within a notification could call this again without end.
                if (depth > 0 || quiet) return;
                ++depth;
                ++acted;
                // The cast relies on the order of the enum's first four values. acted is already
                // raised, so the first notification moves the caret, the second sets a limit, the
                // third destroys the control and the fourth sets the text.
                Parent m = mode == Parent::Everything ? (Parent)(acted % 4) : mode;
                switch (m) {
                    case Parent::SetText:
                        // The parity of the code chooses between a two-line text and an empty one,
                        // so the running message may find its text replaced or gone.
                        SendMessage(edit, HM_SETTEXT, 0, (LPARAM)(code % 2 ? "re\nplaced" : ""));
                        break;
                    case Parent::MoveCaret:
                        SendMessage(edit, TEM_SETCARETPOS, 0, 1);
                        SendMessage(edit, TEM_SETLINESELPOS, 1, 0);
                        break;
                    case Parent::Limit:
                        // Cycles through limits of 1, 2 and 0, each tighter than the text the walk
                        // starts from in the non-empty cases.
                        SendMessage(edit, TEM_SETTEXTLIMIT, acted % 3, 0);
                        break;
                    default:
                        // The window goes while its own message is still being handled. Afterwards
                        // run finds ed() null and lets prepare create it again.
                        DestroyWindow(edit);
                        break;
                }
                --depth;
            });
            Walk walk{h, c.start, &quiet};
            walk.run(true);
            // Shows that the parent really took part; a walk in which nothing notified would
            // otherwise pass without testing anything.
            EXPECT_GT(acted, 0);
            if (HasFailure()) return;
        }
    }
}

// Messages to a destroyed control reach the default procedure only.
// The fixture runs the editor's checker after every message of the control:
// a state spoilt between two messages is reported after the next one, with
// the message's name, and only once; with check_each_message off nothing is.
TEST_F(EditorHostile, TheFixtureReportsTheFirstFaultWithTheMessageAfterIt) {
    // The macro wants exactly one failure holding the given text. The second message therefore
    // proves that the fault is not reported twice, and the wording must match the checker's
    // output.
    EXPECT_NONFATAL_FAILURE(
        {
            TeEdit h;
            h.set_text("abc");
            h.ed()->offY = -1;
            h.send(TEM_GETLINECOUNT);
            h.send(TEM_GETPARACOUNT);
        },
        "after TEM_GETLINECOUNT (0xF0BC) wParam 0 lParam 0: editor: scroll offsets (0, -1) below 0");
    // With the option off, the message must add no failure, while fault() asked directly still
    // finds the bad offset. That shows the silence comes from the option and not from a repaired
    // state.
    TeEdit quiet(TeEditOptions{.check_each_message = false});
    quiet.ed()->offY = -1;
    quiet.send(TEM_GETLINECOUNT);
    EXPECT_NE(quiet.fault(), "");
}

TEST_F(EditorHostile, MessagesAfterDestructionAreHarmless) {
    TeEdit h({.style = TES_TITLE, .height = 120});
    h.set_text("abc");
    // The handle is copied before the window goes, so that the loop keeps using the old value.
    HWND old = h.edit;
    DestroyWindow(old);
    for (const MessageShape& m : kShapes) {
        int slot = 0;
        TEXTPOSINFO info{0, 0, 0, 10, nullptr};
        // Both parameters carry addresses of live locals, even for messages that expect numbers.
        // No answer is checked: the test asks only that the calls return and that the handle stays
        // dead.
        SendMessage(old, m.message, (WPARAM)&info, (LPARAM)&slot);
    }
    EXPECT_FALSE(IsWindow(old));
}

}  // namespace
