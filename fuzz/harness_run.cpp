// fuzz_run: one input, one textedit-run script (see harness.h).
#include <sstream>
#include <string>

#include "harness.h"
#include "harness_common.h"
#include "run.h"
#include "tolvik/tvkbackend.h"

namespace {

// The script without the lines that write files (`png`), which a fuzzer must
// not do.
std::string without_png(const std::string& script) {
    std::string out;
    size_t at = 0;
    // With `<=`, the empty piece after a final newline gets its own pass and adds nothing: for
    // "a\n", `at` goes 0, 2, 3.
    while (at <= script.size()) {
        size_t end = script.find('\n', at);
        if (end == std::string::npos) end = script.size();
        std::string line = script.substr(at, end - at);
        size_t first = line.find_first_not_of(" \t");
        // Matches the whole word only, so "pngx" stays; accepting '\r' also catches a bare `png`
        // in a CRLF script.
        bool png = first != std::string::npos && line.compare(first, 3, "png") == 0 &&
                   (first + 3 == line.size() || line[first + 3] == ' ' || line[first + 3] == '\t' ||
                    line[first + 3] == '\r');
        // A dropped line is replaced, not removed, so later lines keep their numbers.
        out += png ? "# png\n" : line + (end < script.size() ? "\n" : "");
        at = end + 1;
    }
    return out;
}

}  // namespace

// Returns an empty string when the run passes, otherwise what went wrong.
std::string te_fuzz_run_one(const uint8_t* data, size_t size) {
    te_fuzz::register_once();
    tvkResetHost();
    std::string script = without_png(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out, err;
    TeRunOptions options;
    int status = te_run_script(script, out, err, options);
    std::string failure;
    // Arbitrary input may well be rejected or fail, so only a status outside these three counts.
    if (status != TE_RUN_OK && status != TE_RUN_BAD_SCRIPT && status != TE_RUN_FAILED)
        failure = "unknown exit status " + std::to_string(status);
    std::string host;
    // Must come before the reset below, to see the host as the script left it.
    if (failure.empty() && !tvkCheckHost(&host)) failure = "host after the script: " + host;
    tvkResetHost();
    return failure;
}
