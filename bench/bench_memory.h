// Heap accounting for the benchmarks: the allocation functions of the C
// library are wrapped (the definitions below take precedence over the C
// library's for the whole process), so that the bytes in use and their high
// mark are known at any moment. Bytes are counted as the allocator's usable
// size of each block, which is what a block really costs, less the
// allocator's few bytes of header.
//
// Include this header in exactly one translation unit of a benchmark
// program. Single-threaded use only (the counters are plain integers).
#pragma once

#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

extern "C" {
void* __libc_malloc(size_t n);
void* __libc_calloc(size_t count, size_t n);
void* __libc_realloc(void* p, size_t n);
void* __libc_memalign(size_t alignment, size_t n);
void __libc_free(void* p);
}

namespace bench_mem {

inline int64_t g_live = 0;  // bytes in use now (may start below 0: blocks made before counting began)
inline int64_t g_peak = 0;  // the highest g_live since the last reset_peak()

inline void* counted(void* p) {
    if (p) {
        g_live += (int64_t)malloc_usable_size(p);
        if (g_live > g_peak) g_peak = g_live;
    }
    return p;
}
inline void uncount(void* p) {
    if (p) g_live -= (int64_t)malloc_usable_size(p);
}

inline int64_t live() { return g_live; }
inline int64_t peak() { return g_peak; }
inline void reset_peak() { g_peak = g_live; }

}  // namespace bench_mem

extern "C" {

void* malloc(size_t n) noexcept { return bench_mem::counted(__libc_malloc(n)); }
void* calloc(size_t count, size_t n) noexcept { return bench_mem::counted(__libc_calloc(count, n)); }
void free(void* p) noexcept {
    bench_mem::uncount(p);
    __libc_free(p);
}
void* realloc(void* p, size_t n) noexcept {
    if (!p) return malloc(n);
    if (n == 0) {
        free(p);
        return nullptr;
    }
    size_t before = malloc_usable_size(p);
    void* q = __libc_realloc(p, n);
    if (q) {
        bench_mem::g_live -= (int64_t)before;
        bench_mem::counted(q);
    }
    return q;
}
void* memalign(size_t alignment, size_t n) noexcept { return bench_mem::counted(__libc_memalign(alignment, n)); }
void* aligned_alloc(size_t alignment, size_t n) noexcept { return memalign(alignment, n); }
int posix_memalign(void** out, size_t alignment, size_t n) noexcept {
    void* p = memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(size_t n) noexcept { return memalign((size_t)sysconf(_SC_PAGESIZE), n); }
void* pvalloc(size_t n) noexcept {
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    return memalign(page, (n + page - 1) / page * page);
}

}  // extern "C"
