// Replays every committed input of the fuzz harnesses through the same
// decode-and-check functions the fuzzers call (fuzz/harness.h), without
// libFuzzer: the seed corpora and every input kept from a fuzzing session
// run in the ordinary and the sanitizer builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

fs::path corpus_dir(const char* harness) {
    const char* src = getenv("TE_SOURCE_DIR");
    return fs::path(src ? src : ".") / "fuzz" / "corpus" / harness;
}

std::vector<fs::path> inputs_of(const char* harness) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(corpus_dir(harness), ec))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

template <class Fn>
void replay(const char* harness, Fn one) {
    std::vector<fs::path> files = inputs_of(harness);
    ASSERT_FALSE(files.empty()) << "no corpus in " << corpus_dir(harness);
    for (const fs::path& p : files) {
        std::string data = read_file(p);
        std::string failure = one(reinterpret_cast<const uint8_t*>(data.data()), data.size());
        EXPECT_EQ(failure, "") << p.filename().string();
    }
}

}  // namespace

TEST(FuzzReplay, MessagesCorpus) { replay("fuzz_messages", te_fuzz_messages_one); }

TEST(FuzzReplay, RunCorpus) { replay("fuzz_run", te_fuzz_run_one); }
