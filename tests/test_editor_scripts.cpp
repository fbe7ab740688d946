// Scripted sessions through textedit-run: every tests/scripts/NAME.run is run
// and its transcript compared with tests/scripts/NAME.out, line by line.
// TE_SCRIPT=NAME runs one script only and prints its transcript.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "mredact.h"
#include "run.h"
#include "support/source_tree.h"

namespace {

namespace fs = std::filesystem;

fs::path scripts_dir() { return te_source_dir() / "tests" / "scripts"; }

TEST(EditorScripts, TranscriptsMatch) {
    ASSERT_TRUE(RegisterTextEditControl());
    fs::path dir = scripts_dir();
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    const char* only = std::getenv("TE_SCRIPT");
    int ran = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".run") continue;
        std::string name = entry.path().stem().string();
        if (only && name != only) continue;
        std::ostringstream out, err;
        int status = te_run_script(te_read_file(entry.path()), out, err, std::string());
        EXPECT_EQ(status, TE_RUN_OK) << name << ": " << err.str();
        if (only) std::cout << out.str();
        fs::path expected = entry.path();
        expected.replace_extension(".out");
        EXPECT_EQ(out.str(), te_read_file(expected)) << "script " << name;
        ++ran;
    }
    EXPECT_GT(ran, 0);
}

}  // namespace
