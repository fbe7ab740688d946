// The message queue: posted messages, timers on a monotonic clock, and
// pending paints, taken in that order by PeekMessage.
#include <chrono>
#include <deque>

#include "tvkbackend.h"
#include "tvkwindow.h"

namespace {

// One entry for a window and id pair: SetTimer changes a matching entry in place, so KillTimer can
// stop at the first match.
struct Timer {
    HWND hwnd;
    int id;
    long long interval;  // milliseconds, >= 1
    long long due;       // on the monotonic clock
};

// 65536 messages; PostMessage answers FALSE from there on.
constexpr size_t kMaxPosted = 1 << 16;  // a runaway poster cannot eat the memory

std::deque<MSG, TvkAllocator<MSG>> g_posted;
TvkVector<Timer> g_timers;

// The manual clock (tvkAdvanceClock): on from its first use until the host
// is reset; timers then fall due only as it is advanced.
bool g_manual_clock = false;
// Means something only while g_manual_clock is set; tvkAdvanceClock loads it at the switch, so
// tvk_reset_queue can leave it stale.
long long g_manual_now = 0;

long long now_ms() {
    if (g_manual_clock) return g_manual_now;
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

BOOL PostMessage(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) noexcept {
    // Window 0 takes messages for the loop itself, such as HM_QUIT.
    if ((hwnd != 0 && !tvk_window(hwnd)) || g_posted.size() >= kMaxPosted) return FALSE;
    return tvk_guard([&] { g_posted.push_back(MSG{hwnd, message, wParam, lParam}); }) ? TRUE : FALSE;
}

// Messages whose window has gone since they were posted are dropped here, and the search goes on
// to the next one.
static bool take_posted(MSG* msg) {
    while (!g_posted.empty()) {
        MSG m = g_posted.front();
        g_posted.pop_front();
        if (m.hwnd == 0 || tvk_window(m.hwnd)) {
            *msg = m;
            return true;
        }
    }
    return false;
}

// Picks the earliest due timer; on a tie the one set first wins, as the comparison is strict.
static bool take_timer(MSG* msg) {
    long long now = now_ms();
    Timer* first = nullptr;
    for (Timer& t : g_timers)
        if (t.due <= now && (!first || t.due < first->due)) first = &t;
    if (!first) return false;
    // Counted from now, not from the old due time, so missed periods merge into one message:
    // interval 10, due at 100, taken at 135 gives one HM_TIMER and the next at 145.
    first->due = now + first->interval;
    *msg = MSG{first->hwnd, HM_TIMER, (WPARAM)(unsigned)first->id, 0};
    return true;
}

BOOL PeekMessage(MSG* msg) noexcept {
    if (!msg) return FALSE;
    if (take_posted(msg) || take_timer(msg)) return TRUE;
    HWND p = tvk_guard(HWND_NULL, tvk_next_paint);
    if (!p) return FALSE;
    *msg = MSG{p, HM_PAINT, 0, 0};
    return TRUE;
}

// Messages for window 0 have no receiver and answer 0, so a loop must look for HM_QUIT itself
// before dispatching.
LRESULT DispatchMessage(const MSG* msg) noexcept {
    if (!msg || !msg->hwnd) return 0;
    if (msg->message == HM_PAINT) {
        tvk_dispatch_paint(msg->hwnd);
        return 0;
    }
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL SetTimer(HWND hwnd, int id, unsigned interval_ms) noexcept {
    if (!tvk_window(hwnd)) return FALSE;
    // Zero becomes 1: a timer due again at its own time would keep the loop in tvkAdvanceClock
    // from ending.
    long long interval = interval_ms ? (long long)interval_ms : 1;
    for (Timer& t : g_timers)
        if (t.hwnd == hwnd && t.id == id) {
            t.interval = interval;
            t.due = now_ms() + interval;
            return TRUE;
        }
    return tvk_guard([&] { g_timers.push_back(Timer{hwnd, id, interval, now_ms() + interval}); }) ? TRUE : FALSE;
}

BOOL KillTimer(HWND hwnd, int id) noexcept {
    for (size_t i = 0; i < g_timers.size(); ++i)
        if (g_timers[i].hwnd == hwnd && g_timers[i].id == id) {
            g_timers.erase(g_timers.begin() + (ptrdiff_t)i);
            return TRUE;
        }
    return FALSE;
}

// Milliseconds until the earliest timer: -1 without timers, 0 when one is already due.
long tvkNextTimerDelay() {
    if (g_timers.empty()) return -1;
    long long first = g_timers[0].due;
    for (const Timer& t : g_timers) first = std::min(first, t.due);
    long long d = first - now_ms();
    return d <= 0 ? 0 : (long)d;
}

void tvk_forget_window_timers(HWND hwnd) {
    std::erase_if(g_timers, [&](const Timer& t) { return t.hwnd == hwnd; });
    // Posted messages of the window go too, not just its timers.
    std::erase_if(g_posted, [&](const MSG& m) { return m.hwnd == hwnd; });
}

void tvk_reset_queue() {
    g_posted.clear();
    g_timers.clear();
    g_manual_clock = false;
}

int tvkAdvanceClock(long ms) {
    if (!g_manual_clock) {
        // Starts at the present time, so the due times of timers already set stay comparable.
        g_manual_now = now_ms();
        g_manual_clock = true;
    }
    // A negative step counts as 0, which still fires what is due.
    long long end = g_manual_now + (ms > 0 ? ms : 0);
    int fired = 0;
    for (;;) {
        // The earliest timer due by the end, at its own time.
        const Timer* first = nullptr;
        for (const Timer& t : g_timers)
            if (t.due <= end && (!first || t.due < first->due)) first = &t;
        if (!first) break;
        // Stepping to each due time keeps every period: interval 100 advanced by 250 fires at 100
        // and 200, answers 2 and ends at 250. An overdue timer does not turn the clock back.
        if (first->due > g_manual_now) g_manual_now = first->due;
        MSG m;
        if (!take_timer(&m)) break;
        // The handler may set or kill timers, so the search starts afresh each round and no
        // pointer into g_timers is kept across this call.
        DispatchMessage(&m);
        ++fired;
    }
    g_manual_now = end;
    return fired;
}
