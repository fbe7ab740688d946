// Probes at sizes a unit test cannot afford (gigabytes, seconds): run with
// the long tests (TE_LONG_TESTS=1, `make test-long`), skipped otherwise.
//
//  - a text taller than 2^31 pixels: 7.2 million lines of DejaVu Sans at
//    256 pixels (301 pixels a line);
//  - HM_SETTEXT when memory runs out: the process's address space is cut
//    (setrlimit, as `ulimit -v` does) to a few budgets above what it uses,
//    and a 150 MB text of 81-byte lines or ten million line returns (more
//    than 1 GB of layout) is set. Each change either completes, every query
//    right, or is refused whole: the failure result, no notification, the
//    text, the caret and every query as before.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/editor_fixture.h"

namespace {

bool long_tests() {
    const char* env = getenv("TE_LONG_TESTS");
    return env && *env;
}

// Counts, caret and the first paragraphs' lengths: what a refused change must
// leave as it was.
std::string summary(const TeEdit& h) {
    std::string s;
    auto put = [&](const char* name, LRESULT v) { s += std::string(name) + " " + std::to_string(v) + "\n"; };
    put("text length", h.send(HM_GETTEXTLENGTH));
    put("paragraphs", h.send(TEM_GETPARACOUNT));
    put("lines", h.send(TEM_GETLINECOUNT));
    int para = -1, col = -1;
    put("caret", h.send(TEM_GETCARETPOS, &para, &col));
    put("caret paragraph", para);
    put("caret column", col);
    for (int p = 0; p < 3; ++p) put("paragraph length", h.send(TEM_GETPARALENGTH, p));
    put("last paragraph length", h.send(TEM_GETPARALENGTH, h.send(TEM_GETPARACOUNT) - 1));
    s += "start \"" + h.para_text(0, 0, 16) + "\"\n";
    return s;
}

// The address space in use, in bytes.
long long address_space() {
    long pages = 0;
    FILE* f = fopen("/proc/self/statm", "r");
    if (f) {
        if (fscanf(f, "%ld", &pages) != 1) pages = 0;
        fclose(f);
    }
    return (long long)pages * sysconf(_SC_PAGESIZE);
}

// Limits the address space to what is in use plus `budget` bytes while it
// lives (the soft limit only, so that it can be lifted again).
struct AddressSpaceLimit {
    rlimit old{};
    bool set = false;
    explicit AddressSpaceLimit(long long budget) {
        if (getrlimit(RLIMIT_AS, &old) != 0) return;
        rlimit r = old;
        rlim_t want = (rlim_t)(address_space() + budget);
        if (old.rlim_cur != RLIM_INFINITY && old.rlim_cur < want) return;  // a smaller limit is set already
        r.rlim_cur = want;
        set = setrlimit(RLIMIT_AS, &r) == 0;
    }
    ~AddressSpaceLimit() {
        if (set) setrlimit(RLIMIT_AS, &old);
    }
};

// 150,000,000 bytes of lines of 80 characters and a line return; the last
// one cut short.
std::string lines_of_81(size_t total) {
    std::string line(80, 'x');
    line += '\n';
    std::string s;
    s.reserve(total);
    while (s.size() + line.size() <= total) s += line;
    s.append(total - s.size(), 'y');
    return s;
}

}  // namespace

// With the tree's heights in 64 bits, Down from line 100 reaches line 101 and
// the character typed there lands there; counts stay exact past 2^31 pixels,
// and a caret placed on the last line (below INT_MAX) types at the end.
TEST(EditorScale, TallerThanTheIntRange) {
    if (!long_tests()) GTEST_SKIP() << "set TE_LONG_TESTS=1 (ctest -L long)";
    TeEdit h("test", 0, 600, 400);
    PLOGFONT big = CreateLogFontByName("DejaVu Sans", 256);
    if (!big) GTEST_SKIP() << "no DejaVu Sans";
    SetWindowFont(h.edit, big);
    const int lines = 7200000;
    auto t0 = std::chrono::steady_clock::now();
    h.set_text(std::string(lines, '\n'));
    fprintf(stderr, "%d line returns laid out in %.0f ms\n", lines,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (h.count() != lines) GTEST_SKIP() << "not enough memory for " << lines << " lines";
    const int64_t line_h = h.send(TEM_GETLINEHEIGHT);
    EXPECT_GT(line_h * lines, (int64_t)INT_MAX) << "a line is only " << line_h << " pixels";
    // The empty last line after the final line return is one default line high.
    const int def_h = klass(h.ed())->ITextLayoutContext.getMetrics(te_obj(h.ed()), TEXTMETRICS_DEFLINEHEIGHT);
    EXPECT_EQ(textlayout_get_total_height(h.layout()), line_h * lines + def_h);
    EXPECT_EQ(h.send(TEM_GETPARACOUNT), lines + 1);
    EXPECT_EQ(h.send(TEM_GETLINECOUNT), lines + 1);
    EXPECT_EQ(h.extent().cy, INT_MAX);

    h.paint();
    EXPECT_EQ(h.send(TEM_SETCARETPOS, 100, 0), 100);
    h.key(SCANCODE_DOWN);
    int para = -1, col = -1;
    EXPECT_EQ(h.send(TEM_GETCARETPOS, &para, &col), 101);
    EXPECT_EQ(para, 101);
    h.type("x");
    EXPECT_EQ(h.send(TEM_GETPARALENGTH, 101), 1);
    EXPECT_EQ(h.send(TEM_GETPARALENGTH, 0), 0);

    EXPECT_EQ(h.send(TEM_SETCARETPOS, lines, 0), lines + 1);
    h.type("y");
    h.paint();
    EXPECT_EQ(h.send(TEM_GETPARALENGTH, lines), 1);
    EXPECT_EQ(h.send(TEM_GETCARETPOS, &para, &col), lines + 2);
    EXPECT_TRUE(h.consistent());
}

// Budgets from too small for the text itself to enough for text and layout:
// every HM_SETTEXT completes or is refused whole.
TEST(EditorScale, SetTextWhenMemoryRunsOutCompletesOrChangesNothing) {
    if (!long_tests()) GTEST_SKIP() << "set TE_LONG_TESTS=1 (ctest -L long)";
    struct Case {
        const char* name;
        std::string text;
        long long budget_mb;
    };
    const std::string big = lines_of_81(150000000);
    const std::string returns(10000000, '\n');
    const Case cases[] = {
        {"150 MB, budget 100 MB", big, 100},          {"150 MB, budget 270 MB", big, 270},
        {"150 MB, budget 1200 MB", big, 1200},       {"10^7 line returns, budget 600 MB", returns, 600},
        {"10^7 line returns, budget 2500 MB", returns, 2500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TeEdit h("test", TES_AUTOWRAP | HWS_VSCROLL, 600, 400);
        h.set_text("first paragraph\nsecond one\nthird");
        EXPECT_EQ(h.send(TEM_SETCARETPOS, 1, 3), 3 + 16);
        h.paint();
        const std::string before = summary(h);
        h.notes();
        LRESULT r;
        auto t0 = std::chrono::steady_clock::now();
        {
            AddressSpaceLimit limit(c.budget_mb << 20);
            r = h.send(HM_SETTEXT, 0, c.text.c_str());
        }
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::vector<int> notes = h.notes();
        const int count = h.count();
        fprintf(stderr, "%s: HM_SETTEXT answered %ld in %.0f ms, %d bytes, %ld paragraphs\n", c.name, (long)r, ms,
                count, (long)h.send(TEM_GETPARACOUNT));
        if (r < 0) {
            EXPECT_EQ(summary(h), before);
            EXPECT_TRUE(notes.empty());
        } else {
            EXPECT_EQ(r, (LRESULT)c.text.size());
            ASSERT_EQ(count, (int)c.text.size());
            int paras = 1;
            for (char ch : c.text) paras += ch == '\n';
            EXPECT_EQ(h.send(TEM_GETPARACOUNT), paras);
            EXPECT_EQ(h.send(TEM_GETPARALENGTH, paras - 1), (LRESULT)(c.text.size() - c.text.rfind('\n') - 1));
            EXPECT_EQ(h.send(TEM_GETPARALENGTH, 0), (LRESULT)c.text.find('\n'));
            EXPECT_NE(std::find(notes.begin(), notes.end(), TEN_UPDATE), notes.end());
        }
        EXPECT_TRUE(h.consistent());
        // With the limit lifted the control works on.
        h.type("!");
        EXPECT_TRUE(h.consistent());
    }
}
