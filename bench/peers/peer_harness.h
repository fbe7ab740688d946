// The frame every harness of the comparison shares: the workloads, their
// repetitions and medians, and what a harness prints.
//
//   HARNESS times          prints one "workload value" line per workload
//   HARNESS rss nowrap     loads the document once, unwrapped (or: wrap), and
//                          prints the process's peak resident set in MiB
//
// Workloads, on the document of peer_text.h in an 800 x 600 widget in
// DejaVu Sans Mono 12 px:
//   load_nowrap_ms, load_wrap_ms   the text set into a fresh, empty, shown
//                                  widget, up to when it has laid the text
//                                  out and painted it (median of 3)
//   key_nowrap_us, key_wrap_us     one character typed at the start of the
//                                  middle line, up to its paint (median of 15;
//                                  removed again untimed)
//   para_of_pos_us, pos_of_para_us the line (paragraph) holding a random
//                                  character offset, and the offset where a
//                                  random line starts: the median over 5 runs
//                                  of the mean of 2000 lookups
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "peer_text.h"

namespace peer {

constexpr int kWidth = 800, kHeight = 600, kFontPx = 12;
constexpr const char* kFont = "DejaVu Sans Mono";

struct Ops {
    std::function<void(bool wrap)> create;              // a fresh, empty widget, shown
    std::function<void(const std::string&)> load;       // sets the text; returns once laid out and painted
    std::function<void()> destroy;                      // the widget goes
    std::function<void(long long pos)> caret_at;        // the caret put at character `pos`, painted
    std::function<void()> type;                         // a character typed at the caret, processed and painted
    std::function<void()> untype;                       // the character before the caret removed again
    std::function<long long(long long pos)> para_of;    // the line holding character `pos`
    std::function<long long(long long para)> pos_of;    // the first character of line `para`
};

inline double now_us() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

inline double peak_rss_mib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;  // KiB on Linux
}

inline int run(int argc, char** argv, const Ops& ops) {
    const std::string text = peer_text::make();
    if (argc >= 3 && !strcmp(argv[1], "rss")) {
        ops.create(!strcmp(argv[2], "wrap"));
        ops.load(text);
        printf("rss_%s_mib %.1f\n", argv[2], peak_rss_mib());
        ops.destroy();
        return 0;
    }
    if (argc < 2 || strcmp(argv[1], "times")) {
        fprintf(stderr, "usage: %s times | rss nowrap|wrap\n", argv[0]);
        return 2;
    }
    // The middle line's first character.
    long long mid = 0;
    for (int line = 0; line < peer_text::kLines / 2; ++line) mid = (long long)text.find('\n', mid) + 1;
    std::vector<long long> positions, paras;
    uint32_t s = 12345;
    for (int i = 0; i < 2000; ++i) {
        s = s * 1103515245u + 12345u;
        positions.push_back((long long)((s >> 8) % text.size()));
        paras.push_back((long long)((s >> 4) % peer_text::kLines));
    }
    for (bool wrap : {false, true}) {
        std::vector<double> loads, keys;
        for (int r = 0; r < 3; ++r) {
            ops.create(wrap);
            double t0 = now_us();
            ops.load(text);
            loads.push_back((now_us() - t0) / 1000);
            if (r < 2) ops.destroy();
        }
        ops.caret_at(mid);
        for (int r = 0; r < 15; ++r) {
            double t0 = now_us();
            ops.type();
            keys.push_back(now_us() - t0);
            ops.untype();
        }
        printf("load_%s_ms %.1f\n", wrap ? "wrap" : "nowrap", median(loads));
        printf("key_%s_us %.1f\n", wrap ? "wrap" : "nowrap", median(keys));
        fflush(stdout);
        if (!wrap) {
            std::vector<double> a, b;
            long long sum_a = 0, sum_b = 0;
            for (int r = 0; r < 5; ++r) {
                sum_a = sum_b = 0;
                double t0 = now_us();
                for (long long p : positions) sum_a += ops.para_of(p);
                a.push_back((now_us() - t0) / positions.size());
                t0 = now_us();
                for (long long p : paras) sum_b += ops.pos_of(p);
                b.push_back((now_us() - t0) / paras.size());
            }
            printf("para_of_pos_us %.3f\n", median(a));
            printf("pos_of_para_us %.3f\n", median(b));
            // The sums of the answers: every widget must give the same.
            printf("check_para_of %lld\n", sum_a);
            printf("check_pos_of %lld\n", sum_b);
        }
        ops.destroy();
    }
    return 0;
}

}  // namespace peer
