// Node storage in blocks: a pool hands out records of a few sizes from
// blocks of kBlockBytes, each block holding records of one size; a freed
// record goes onto its size's free list and is handed out again. Blocks are
// released only with the pool.
//
// marbor_free_node finds the pool of a record from its address: every block
// of every pool is listed, sorted by address, in one table (the host runs
// one thread). A record in no block came from the heap and goes back to it.
//
// Under AddressSanitizer a record on a free list, and the unused tail of a
// block, are poisoned: a use after free is reported as for the heap.
#include <cstdint>
#include <cstring>

#include "marbor_internal.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr size_t kBlockBytes = 64 * 1024;
constexpr int kSizes = 4;  // record sizes one pool serves

struct Slot {
    Slot* next;
};

struct SizeClass {
    size_t size;     // bytes of a record (a multiple of 8); 0: unused class
    Slot* free;      // freed records
    char* fresh;     // the part of the newest block never handed out
    char* fresh_end;
};

// A block in the table of all blocks.
struct Block {
    char* start;
    marbor_pool* pool;
    int size_class;
};

Block* g_blocks = nullptr;  // sorted by start
int g_block_count = 0, g_block_cap = 0;

// The index of the block holding `p`, or -1.
int block_of(const void* p) {
    const char* c = static_cast<const char*>(p);
    int lo = 0, hi = g_block_count;  // first block with start > c
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (g_blocks[mid].start <= c)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0) return -1;
    const Block& b = g_blocks[lo - 1];
    return c < b.start + kBlockBytes ? lo - 1 : -1;
}

bool add_block(char* start, marbor_pool* pool, int size_class) {
    if (g_block_count == g_block_cap) {
        int cap = g_block_cap ? g_block_cap * 2 : 64;
        void* grown = tvkRealloc(g_blocks, sizeof(Block) * (size_t)cap);
        if (!grown) return false;
        g_blocks = static_cast<Block*>(grown);
        g_block_cap = cap;
    }
    int at = g_block_count;
    while (at > 0 && g_blocks[at - 1].start > start) --at;
    memmove(g_blocks + at + 1, g_blocks + at, sizeof(Block) * (size_t)(g_block_count - at));
    g_blocks[at] = Block{start, pool, size_class};
    ++g_block_count;
    return true;
}

}  // namespace

struct marbor_pool {
    SizeClass classes[kSizes];
};

marbor_pool* marbor_pool_new() {
    auto* pool = static_cast<marbor_pool*>(tvkCalloc(1, sizeof(marbor_pool)));
    return pool;
}

void marbor_pool_delete(marbor_pool* pool) {
    if (!pool) return;
    int kept = 0;
    for (int i = 0; i < g_block_count; ++i) {
        if (g_blocks[i].pool == pool) {
            POOL_UNPOISON(g_blocks[i].start, kBlockBytes);
            tvkFree(g_blocks[i].start);
        } else {
            g_blocks[kept++] = g_blocks[i];
        }
    }
    g_block_count = kept;
    if (kept == 0) {
        tvkFree(g_blocks);
        g_blocks = nullptr;
        g_block_cap = 0;
    }
    tvkFree(pool);
}

// Storage for a record of `size` bytes; null without memory.
static void* pool_take(marbor_pool* pool, size_t size) {
    size = (size + 7) & ~(size_t)7;
    if (size < sizeof(Slot) || size > kBlockBytes) return nullptr;
    int k = 0;
    while (k < kSizes && pool->classes[k].size != 0 && pool->classes[k].size != size) ++k;
    if (k == kSizes) return nullptr;
    SizeClass& c = pool->classes[k];
    c.size = size;
    char* p;
    if (c.free) {
        p = reinterpret_cast<char*>(c.free);
        POOL_UNPOISON(p, size);
        c.free = c.free->next;
    } else {
        if (!c.fresh || (size_t)(c.fresh_end - c.fresh) < size) {
            char* block = static_cast<char*>(tvkMalloc(kBlockBytes));
            if (!block) return nullptr;
            if (!add_block(block, pool, k)) {
                tvkFree(block);
                return nullptr;
            }
            POOL_POISON(block, kBlockBytes);
            c.fresh = block;
            c.fresh_end = block + kBlockBytes;
        }
        p = c.fresh;
        c.fresh += size;
        POOL_UNPOISON(p, size);
    }
    return p;  // zeroed by the object's initialisation
}

mCommArborNode* marbor_pool_make(marbor_pool* pool, const mObjectClass* cls) {
    if (!pool || !cls) return nullptr;
    void* storage = pool_take(pool, cls->objSize);
    if (!storage) return nullptr;
    tvkInitObjectRaw(storage, cls, 0);
    return te_cast<mCommArborNode>(static_cast<mObject*>(storage));
}

void marbor_free_node(mCommArborNode* node) {
    if (!node) return;
    mObject* obj = te_obj(node);
    if (obj->_class && obj->_class->destroy) obj->_class->destroy(obj);
    int b = block_of(node);
    if (b < 0) {
        tvkFree(obj);
        return;
    }
    SizeClass& c = g_blocks[b].pool->classes[g_blocks[b].size_class];
    Slot* s = reinterpret_cast<Slot*>(node);
    s->next = c.free;
    c.free = s;
    POOL_POISON(s, c.size);
}
