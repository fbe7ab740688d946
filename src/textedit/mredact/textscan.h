// Byte scans shared by the renderer and the editor's character walks.
#pragma once

#include <cstdint>
#include <cstring>

// The bytes below 0x80 at the start of the n bytes at p. Every character set
// of the host takes such a byte at a character boundary as a character of its
// own, so the walks over characters pass a run of them at once instead of
// asking the font per byte (a 10 MB text of a multi-byte font would cost tens
// of ms).
inline int te_ascii_prefix(const char* p, int n) {
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        uint64_t w[4];
        memcpy(w, p + i, sizeof w);
        if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ull) break;
    }
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        memcpy(&w, p + i, sizeof w);
        if (w & 0x8080808080808080ull) break;
    }
    while (i < n && (unsigned char)p[i] < 0x80) ++i;
    return i;
}
