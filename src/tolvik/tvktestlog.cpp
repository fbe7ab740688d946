// The log of host calls that tests read: every invalidation, pixel scroll,
// caret call, scroll-bar call, clipboard call and alert, in call order.
#include <cstdio>

#include "tvkbackend.h"

namespace {

constexpr size_t kMaxEvents = 1 << 16;  // then the older half is dropped

std::vector<TvkEvent> g_log;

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

void tvk_log(const TvkEvent& e) {
    if (g_log.size() >= kMaxEvents) g_log.erase(g_log.begin(), g_log.begin() + kMaxEvents / 2);
    g_log.push_back(e);
}

const std::vector<TvkEvent>& tvkTestLog() { return g_log; }

void tvkTestLogClear() { g_log.clear(); }

std::vector<TvkEvent> tvkTestLogOf(TvkEv kind, HWND hwnd) {
    std::vector<TvkEvent> v;
    for (const TvkEvent& e : g_log)
        if (e.kind == kind && (hwnd == 0 || e.hwnd == hwnd)) v.push_back(e);
    return v;
}

std::string tvkEventText(const TvkEvent& e) {
    char buf[256];
    snprintf(buf, sizeof buf, "%s hwnd=%u rc=(%d,%d,%d,%d) a=%d b=%d flag=%d bar=%d info=(%u:%d..%d,%u,%d) name=%s",
             kind_name(e.kind), e.hwnd, e.rc.left, e.rc.top, e.rc.right, e.rc.bottom, e.a, e.b, e.flag, e.bar,
             e.info.fMask, e.info.nMin, e.info.nMax, e.info.nPage, e.info.nPos, e.name.c_str());
    return buf;
}
