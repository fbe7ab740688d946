// Out of memory for real. Run under an address-space limit (ulimit -v), this
// program loads ever larger texts into a text editor control, copies all of
// it and pastes that, pastes 1 MiB pieces, then takes the rest of the memory
// and types, each until the control is refused what it asks for. After
// every step it checks that the text and the host are whole, after every
// phase also the layout (against a fresh one), and at the end that a clean
// edit works once memory is back. It must end normally whatever the limit:
// an abort, a crash or a failed check is a failure (exit status not 0). It
// prints how far each phase got and how long it took.
//
//   (ulimit -v 400000; build/te_oom_probe)
//
// The program itself allocates only with malloc and checks every result, so
// that nothing but the control and the host meets the limit; the checkers,
// which rebuild what they check, run on a reserve of a quarter of the limit
// that the program holds back from the control between checks.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "textedit/mredact/editor_internal.h"
#include "tolvik/tvkbackend.h"

namespace {

constexpr size_t kMiB = 1u << 20;
constexpr int kMaxPastes = 4096;
constexpr int kTyped = 200;
constexpr size_t kTypedInto = 4 * kMiB;  // a text small enough to lay out quickly

HWND g_top = 0, g_edit = 0;
int g_failures = 0;

mRedactor* editor() { return reinterpret_cast<mRedactor*>(GetWindowAdditionalData2(g_edit)); }
long text_length() { return (long)SendMessage(g_edit, HM_GETTEXTLENGTH, 0, 0); }

// Memory held back for the checkers.
struct Reserve {
    void* block = nullptr;
    size_t size = 0;
    void take() {
        if (size && !block && (block = malloc(size))) memset(block, 0, size);
    }
    void release() {
        free(block);
        block = nullptr;
    }
};
Reserve g_reserve;

void fail(const char* after, const char* why) {
    ++g_failures;
    printf("FAILED after %s: %s\n", after, why);
}

void check_now(const char* after, bool layout) {
    mRedactor* e = editor();
    char why[256] = "";
    if (!te_editor_ready(e))
        snprintf(why, sizeof why, "the editor lost its text objects");
    else if (!textbuffer_check(e->textBuffer, why, sizeof why))
        ;
    else if (layout && !e->textLayout->relayout_pending && !textlayout_check(e->textLayout, why, sizeof why))
        ;
    else if (text_length() != te_buffer_count(e))
        snprintf(why, sizeof why, "HM_GETTEXTLENGTH %ld, the buffer holds %d", text_length(), te_buffer_count(e));
    else if (!tvkCheckHost(nullptr))
        snprintf(why, sizeof why, "the host's invariants do not hold");
    if (why[0]) fail(after, why);
}

// The text and the host are whole, and with `layout` the layout too (unless
// a refused relayout left it to the next edit).
void check(const char* after, bool layout = false) {
    g_reserve.release();
    try {
        check_now(after, layout);
    } catch (const std::bad_alloc&) {
        fail(after, "the checkers ran out of memory (the reserve is too small)");
    }
    g_reserve.take();
}

// n bytes of lines of 63 letters and a line return, or null.
char* make_text(size_t n) {
    char* t = static_cast<char*>(malloc(n + 1));
    if (!t) return nullptr;
    for (size_t i = 0; i < n; ++i) t[i] = i % 64 == 63 ? '\n' : (char)('a' + i % 26);
    t[n] = '\0';
    return t;
}

void paint() {
    UpdateWindow(g_top);
    SendMessage(g_edit, HM_VSCROLL, 6, 0);  // a page down
    UpdateWindow(g_top);
}

// Prefixes of 1 MiB, 2 MiB, 4 MiB ... of the largest text of up to half the
// limit the probe can have (and holds meanwhile), until the control does not
// take one whole or the text ends.
void load_until_refused() {
    size_t have = 2 * g_reserve.size / kMiB * kMiB;
    char* t = nullptr;
    while (have >= kMiB && !(t = make_text(have))) have /= 2;
    if (!t) {
        printf("load: the probe's own text was refused\n");
        return;
    }
    size_t loaded = 0, size = kMiB;
    bool whole = true;
    for (; whole && size <= have; size *= 2) {
        char end = t[size];
        t[size] = '\0';
        SendMessage(g_edit, HM_SETTEXT, 0, (LPARAM)t);
        t[size] = end;
        whole = text_length() == (long)size;
        check("a load", true);
        if (!whole) break;
        loaded = size;
        paint();
        check("painting a loaded text");
    }
    free(t);
    if (whole)
        printf("load: %zu MiB taken, the probe's text ends at %zu MiB\n", loaded / kMiB, have / kMiB);
    else
        printf("load: %zu MiB taken, %zu MiB refused\n", loaded / kMiB, size / kMiB);
}

// Pastes at the end until the text stops growing.
int paste_until_refused(const char* what) {
    int pastes = 0;
    SendMessage(g_edit, TEM_SETCARETPOS, 0x7FFFFFFF, 0x7FFFFFFF);
    while (pastes < kMaxPastes) {
        long before = text_length();
        SendMessage(g_edit, TEM_PASTE, 0, 0);
        check(what);
        if (text_length() <= before) break;
        ++pastes;
    }
    paint();
    check(what, true);
    printf("%s: %d pastes, the text is %ld MiB\n", what, pastes, text_length() / (long)kMiB);
    return pastes;
}

void copy_and_paste() {
    SendMessage(g_edit, TEM_SELECTALL, 0, 0);
    SendMessage(g_edit, TEM_COPY, 0, 0);
    check("a copy of the whole text");
    printf("copy: the clipboard holds %d MiB\n", GetClipBoardDataLen("text") / (int)kMiB);
    paste_until_refused("paste of the whole text");
    char* chunk = make_text(kMiB);
    if (!chunk) return;
    BOOL set = SetClipBoardData("text", chunk, kMiB, CBOP_NORMAL);
    free(chunk);
    if (set) paste_until_refused("paste of 1 MiB");
}

// The memory that is left, in blocks of 1 MiB down to 64 bytes, held while
// typing.
struct Ballast {
    void* blocks[1 << 17];
    int n = 0;
    void take() {
        for (size_t size = kMiB; size >= 64; size /= 4)
            while (n < (int)(sizeof blocks / sizeof blocks[0])) {
                void* p = malloc(size);
                if (!p) break;
                memset(p, 1, size);
                blocks[n++] = p;
            }
    }
    void give_back() {
        while (n > 0) free(blocks[--n]);
    }
};
Ballast g_ballast;

// Into a smaller text (a refused relayout lays out the whole text at the
// next change), with the memory taken away.
void type_with_no_memory_left() {
    SendMessage(g_edit, TEM_CLEARTEXT, 0, 0);
    check("clearing the text");
    char* t = make_text(kTypedInto);
    if (!t) {
        printf("type: the probe's own %zu MiB were refused\n", kTypedInto / kMiB);
        return;
    }
    SendMessage(g_edit, HM_SETTEXT, 0, (LPARAM)t);
    free(t);
    check("loading the text to type into", true);
    SendMessage(g_edit, TEM_SETCARETPOS, 0x7FFFFFFF, 0x7FFFFFFF);
    g_reserve.release();
    g_ballast.take();
    int taken = 0, pending = 0;
    for (int i = 0; i < kTyped; ++i) {
        long before = text_length();
        SendMessage(g_edit, HM_CHAR, i % 50 == 49 ? '\r' : 'a' + i % 26, 0);
        taken += text_length() == before + 1;
        mRedactor* e = editor();
        pending += te_editor_ready(e) && e->textLayout->relayout_pending;
        if (i % 10 == 9) paint();
    }
    g_ballast.give_back();
    check("typing", true);
    printf("type: %d of %d characters taken with the memory taken away, %d left the layout pending\n", taken,
           kTyped, pending);
}

// With memory back, an edit lays the text out again as a whole.
void clean_edit() {
    SendMessage(g_edit, HM_CHAR, 'q', 0);
    SendMessage(g_edit, HM_CHAR, 8, 0);
    mRedactor* e = editor();
    g_reserve.release();
    char why[256] = "";
    if (te_editor_ready(e) && !textlayout_check(e->textLayout, why, sizeof why)) fail("a clean edit", why);
    check("a clean edit");
}

}  // namespace

int main() {
    setvbuf(stdout, nullptr, _IONBF, 0);
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        printf("no address-space limit: run it under ulimit -v\n");
        return 1;
    }
    g_reserve.size = (size_t)limit.rlim_cur / 4;
    g_reserve.take();
    RegisterTextEditControl();
    WNDCLASS wc{};
    wc.spClassName = "probe-top";
    wc.WinProc = __tvk_def_proc[0];
    AddNewControlClass(&wc);
    g_top = CreateWindowEx("probe-top", "", HWS_VISIBLE, 0, 0, 0, 0, 660, 500, 0, 0);
    g_edit = CreateWindowEx("textedit", "", HWS_CHILD | HWS_VISIBLE | HWS_VSCROLL | TES_AUTOWRAP, 0, 100, 4, 4,
                            640, 480, g_top, 0);
    if (!g_edit || !te_editor_ready(editor())) {
        printf("FAILED: no control\n");
        return 1;
    }
    SetFocus(g_edit);
    using Clock = std::chrono::steady_clock;
    const struct {
        const char* name;
        void (*run)();
    } phases[] = {{"load", load_until_refused},
                  {"copy and paste", copy_and_paste},
                  {"type", type_with_no_memory_left},
                  {"load again", load_until_refused},
                  {"clean edit", clean_edit}};
    for (const auto& phase : phases) {
        Clock::time_point start = Clock::now();
        phase.run();
        printf("  (%s: %.1f s)\n", phase.name, std::chrono::duration<double>(Clock::now() - start).count());
    }
    DestroyWindow(g_top);
    if (!tvkCheckHost(nullptr)) {
        ++g_failures;
        printf("FAILED: the host's invariants after destroying the window\n");
    }
    printf("%s\n", g_failures ? "FAILED" : "passed");
    return g_failures ? 1 : 0;
}
