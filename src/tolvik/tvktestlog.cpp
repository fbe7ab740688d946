// The log of host calls that tests read: every invalidation, pixel scroll,
// caret call, scroll-bar call, clipboard call and alert, in call order.
// Off unless a test turns it on; bounded in entries and in bytes.
#include <cstdio>
#include <cstring>

#include "tvkbackend.h"

namespace {

// With the log off, tvk_log returns before copying anything. Turning it off keeps the entries
// already recorded.
bool g_on = false;
std::vector<TvkEvent> g_log;
size_t g_bytes = 0;  // sum of entry_bytes over g_log

// Counts string lengths, not their capacity, so the byte bound measures logged content rather than
// exact heap use.
size_t entry_bytes(const TvkEvent& e) { return sizeof e + e.name.size() + e.data.size(); }

// Drops the older half of the log.
void drop_older_half() {
    // The + 1 makes each call remove at least one entry, so the loop in tvk_log ends: of 5 entries
    // 3 go, of 1 that one goes. The log must not be empty here.
    g_log.erase(g_log.begin(), g_log.begin() + (ptrdiff_t)(g_log.size() / 2 + 1));
    g_bytes = 0;
    for (const TvkEvent& e : g_log) g_bytes += entry_bytes(e);
}

const char* kind_name(TvkEv k) {
    switch (k) {
        case TvkEv::Invalidate: return "Invalidate";
        case TvkEv::ScrollWindow: return "ScrollWindow";
        case TvkEv::CaretCreate: return "CaretCreate";
        case TvkEv::CaretDestroy: return "CaretDestroy";
        case TvkEv::CaretSize: return "CaretSize";
        case TvkEv::CaretPos: return "CaretPos";
        case TvkEv::CaretShow: return "CaretShow";
        case TvkEv::CaretHide: return "CaretHide";
        case TvkEv::CaretActive: return "CaretActive";
        case TvkEv::ScrollInfo: return "ScrollInfo";
        case TvkEv::ScrollPos: return "ScrollPos";
        case TvkEv::ScrollEnable: return "ScrollEnable";
        case TvkEv::ScrollShow: return "ScrollShow";
        case TvkEv::ClipboardSet: return "ClipboardSet";
        case TvkEv::ClipboardGet: return "ClipboardGet";
        case TvkEv::Ping: return "Ping";
    }
    return "?";
}

}  // namespace

void tvk_log(const TvkEvent& e, const char* name, const void* data, size_t n) noexcept {
    if (!g_on) return;
    tvk_guard([&] {
        TvkEvent entry = e;
        // strnlen stops at the limit, so a name with no terminator within kTvkLogNameBytes is cut
        // there and not read further.
        if (name) entry.name.assign(name, strnlen(name, kTvkLogNameBytes));
        if (data) entry.data.assign(static_cast<const char*>(data), std::min(n, kTvkLogDataBytes));
        size_t bytes = entry_bytes(entry);
        // The size is taken after the cuts above, so room is made for what is really stored.
        while (!g_log.empty() && (g_log.size() >= kTvkLogMaxEvents || g_bytes + bytes > kTvkLogMaxBytes))
            drop_older_half();
        g_log.push_back(std::move(entry));
        g_bytes += bytes;
    });
}

void tvkTestLogEnable(BOOL on) { g_on = on != 0; }

BOOL tvkTestLogEnabled() { return g_on ? TRUE : FALSE; }

// This is the live vector, not a copy: the next logged call may move or drop entries, so
// references into it do not last. tvkTestLogOf returns copies.
const std::vector<TvkEvent>& tvkTestLog() { return g_log; }

size_t tvkTestLogBytes() { return g_bytes; }

void tvkTestLogClear() {
    g_log.clear();
    g_bytes = 0;
}

std::vector<TvkEvent> tvkTestLogOf(TvkEv kind, HWND hwnd) {
    // A zero hwnd matches every window.
    std::vector<TvkEvent> v;
    for (const TvkEvent& e : g_log)
        if (e.kind == kind && (hwnd == 0 || e.hwnd == hwnd)) v.push_back(e);
    return v;
}

std::string tvkEventText(const TvkEvent& e) {
    char buf[256];
    // Text beyond 255 characters is cut, which can shorten a long name; the data bytes are not
    // part of the text.
    snprintf(buf, sizeof buf, "%s hwnd=%u rc=(%d,%d,%d,%d) a=%d b=%d flag=%d bar=%d info=(%u:%d..%d,%u,%d) name=%s",
             kind_name(e.kind), e.hwnd, e.rc.left, e.rc.top, e.rc.right, e.rc.bottom, e.a, e.b, e.flag, e.bar,
             e.info.fMask, e.info.nMin, e.info.nMax, e.info.nPage, e.info.nPos, e.name.c_str());
    return buf;
}
