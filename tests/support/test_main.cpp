// The main of every test program. The tests read the host's log of calls,
// which is off in programs; here it is on from the start.
#include <gtest/gtest.h>

#include "tolvik/tvkbackend.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    tvkTestLogEnable(TRUE);
    return RUN_ALL_TESTS();
}
