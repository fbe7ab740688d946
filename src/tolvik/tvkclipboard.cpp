// Clipboards (named byte stores), fixed strings and the alert.
#include <climits>
#include <cstring>

#include "tvkbackend.h"
#include "tvkwindow.h"

namespace {

struct Store {
    char* data = nullptr;  // tvkMalloc'd; null when empty
    size_t n = 0;          // <= INT_MAX, so that the length fits the answer
};

// Frees what is left at exit, so that a program ending with full
// clipboards does not look like it leaked.
struct Clipboards : TvkMap<TvkString, Store> {
    ~Clipboards() {
        for (auto& [name, s] : *this) tvkFree(s.data);
    }
};
Clipboards g_clipboards;
long g_pings = 0;

void log_clip(TvkEv kind, const char* name, int a, size_t n, const void* data) {
    TvkEvent e{};
    e.kind = kind;
    e.a = a;
    e.b = n > INT_MAX ? INT_MAX : (int)n;
    tvk_log(e, name, data, n);
}

}  // namespace

BOOL SetClipBoardData(const char* name, const void* data, size_t n, int op) noexcept {
    if (!name || (!data && n) || (op != CBOP_NORMAL && op != CBOP_APPEND)) return FALSE;
    auto it = g_clipboards.find(name);
    size_t keep = op == CBOP_APPEND && it != g_clipboards.end() ? it->second.n : 0;
    if (n > (size_t)INT_MAX - keep) return FALSE;
    log_clip(TvkEv::ClipboardSet, name, op, n, data);
    // A new name gets its (empty) store first: all else that may fail comes after.
    if (it == g_clipboards.end()) {
        it = tvk_guard(g_clipboards.end(), [&] { return g_clipboards.try_emplace(name).first; });
        if (it == g_clipboards.end()) return FALSE;
    }
    Store& s = it->second;
    if (keep + n == 0) {
        tvkFree(s.data);
        s = Store{};
        return TRUE;
    }
    char* p = static_cast<char*>(tvkMalloc(keep + n));
    if (!p) return FALSE;  // the old content stays
    if (keep) memcpy(p, s.data, keep);
    if (n) memcpy(p + keep, data, n);
    tvkFree(s.data);
    s.data = p;
    s.n = keep + n;
    return TRUE;
}

int GetClipBoardDataLen(const char* name) noexcept {
    if (!name) return 0;
    auto it = g_clipboards.find(name);
    return it == g_clipboards.end() ? 0 : (int)it->second.n;
}

int GetClipBoardData(const char* name, void* buffer, int n) noexcept {
    if (!name || !buffer || n <= 0) return 0;
    auto it = g_clipboards.find(name);
    size_t got = it == g_clipboards.end() ? 0 : std::min(it->second.n, (size_t)n);
    if (got) memcpy(buffer, it->second.data, got);
    log_clip(TvkEv::ClipboardGet, name, (int)got, (size_t)n, nullptr);
    return (int)got;
}

void tvk_reset_clipboards() {
    for (auto& [name, s] : g_clipboards) tvkFree(s.data);
    g_clipboards.clear();
    g_pings = 0;
}

char* FixStrAlloc(int len) noexcept {
    if (len < 0) return nullptr;
    char* p = static_cast<char*>(tvkMalloc((size_t)len + 1));
    if (p) {
        p[0] = '\0';
        p[len] = '\0';
    }
    return p;
}

void FreeFixStr(char* str) noexcept { tvkFree(str); }

void Ping(void) noexcept {
    ++g_pings;
    TvkEvent e{};
    e.kind = TvkEv::Ping;
    tvk_log(e);
}

long GetPingCount(void) noexcept { return g_pings; }
