// libFuzzer entry of the message harness (fuzz/harness_messages.cpp).
#include <cstdio>
#include <cstdlib>

#include "harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    te_fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string failure = te_fuzz_messages_one(data, size);
    // libFuzzer takes a normal return as a pass, so a failed check has to abort for the input to
    // be kept as a crash.
    if (!failure.empty()) {
        fprintf(stderr, "fuzz_messages: %s\n", failure.c_str());
        abort();
    }
    return 0;
}
