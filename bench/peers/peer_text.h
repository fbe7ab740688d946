// The document of the comparison with other editor widgets: 120,000 lines of
// lower-case words, 9.7 MB, 1 to 160 characters a line (so that about a
// quarter of them wrap in an 800-pixel view of a 12-pixel monospaced font),
// the same bytes in every program that includes this header.
#pragma once

#include <cstdint>
#include <string>

namespace peer_text {

constexpr int kLines = 120000;

inline std::string make() {
    uint64_t s = 0x2545F4914F6CDD1Dull;
    auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return (uint32_t)(s >> 16);
    };
    std::string text;
    text.reserve(9800000);
    for (int i = 0; i < kLines; ++i) {
        size_t end = text.size() + 1 + next() % 160;
        while (text.size() < end) {
            size_t word = 1 + next() % 9;
            for (size_t k = 0; k < word && text.size() < end; ++k) text += (char)('a' + next() % 26);
            if (text.size() < end) text += ' ';
        }
        text += '\n';
    }
    return text;
}

}  // namespace peer_text
