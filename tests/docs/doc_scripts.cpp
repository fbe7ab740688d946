// The textedit-run scripts that the documentation shows, run and compared
// with the transcripts printed beside them.
//
// In README.md and docs/*.md a script is the code block after a line
//     <!-- textedit-run -->        or    <!-- textedit-run PATH -->
// (PATH, relative to the source tree: the block is that file, which must hold
// the same text), and its transcript is the code block after the next line
//     <!-- transcript -->
// Every script must run to the end (status 0) and print exactly its
// transcript. Screenshots go into the build tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "mredact.h"
#include "run.h"
#include "support/source_tree.h"

namespace {

namespace fs = std::filesystem;

struct DocScript {
    std::string where;     // "docs/x.md:12", the marker's line
    std::string file;      // PATH of the marker, or empty
    std::string script;    // the code block after the marker
    std::string expected;  // the code block after <!-- transcript -->
    std::string problem;   // why the page could not be read, or empty
};

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool is_fence(const std::string& line) { return line.rfind("```", 0) == 0; }

// The code block that opens at or after line i; i ends past its closing fence.
// False when there is none before `stop` or it does not close.
bool next_block(const std::vector<std::string>& lines, size_t& i, size_t stop, std::string* text) {
    while (i < stop && !is_fence(lines[i])) ++i;
    if (i >= stop) return false;
    text->clear();
    for (++i; i < lines.size() && !is_fence(lines[i]); ++i) *text += lines[i] + "\n";
    if (i >= lines.size()) return false;
    ++i;
    return true;
}

std::vector<DocScript> scripts_of(const fs::path& page, const std::string& name) {
    const std::string kScript = "<!-- textedit-run", kTranscript = "<!-- transcript -->";
    std::vector<std::string> lines = split_lines(te_read_file(page));
    std::vector<DocScript> found;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(kScript, 0) != 0) continue;
        DocScript d;
        d.where = name + ":" + std::to_string(i + 1);
        std::string arg = lines[i].substr(kScript.size());
        size_t end = arg.rfind("-->");
        arg = arg.substr(0, end == std::string::npos ? 0 : end);
        arg.erase(0, arg.find_first_not_of(' '));
        arg.erase(arg.find_last_not_of(' ') + 1);
        d.file = arg;
        size_t next = i + 1;
        while (next < lines.size() && lines[next].rfind(kScript, 0) != 0) ++next;
        size_t at = i + 1;
        if (!next_block(lines, at, next, &d.script)) {
            d.problem = "no script block";
        } else {
            while (at < next && lines[at] != kTranscript) ++at;
            if (at >= next || !next_block(lines, at, next, &d.expected)) d.problem = "no transcript block";
        }
        found.push_back(d);
        i = next - 1;
    }
    return found;
}

std::vector<fs::path> pages() {
    std::vector<fs::path> all{te_source_dir() / "README.md"};
    for (const auto& entry : fs::directory_iterator(te_source_dir() / "docs"))
        if (entry.path().extension() == ".md") all.push_back(entry.path());
    return all;
}

TEST(DocScripts, PrintTheirTranscripts) {
    ASSERT_TRUE(RegisterTextEditControl());
    const char* bin = std::getenv("TE_BINARY_DIR");
    fs::path png_dir = fs::path(bin ? bin : ".") / "doc-scripts";
    fs::create_directories(png_dir);
    int ran = 0;
    for (const fs::path& page : pages()) {
        std::string name = fs::relative(page, te_source_dir()).string();
        for (const DocScript& d : scripts_of(page, name)) {
            SCOPED_TRACE(d.where);
            ASSERT_EQ(d.problem, "");
            if (!d.file.empty()) {
                EXPECT_EQ(d.script, te_read_file(te_source_dir() / d.file)) << "shown differs from " << d.file;
            }
            std::ostringstream out, err;
            EXPECT_EQ(te_run_script(d.script, out, err, png_dir.string()), TE_RUN_OK) << err.str();
            EXPECT_EQ(out.str(), d.expected);
            ++ran;
        }
    }
    EXPECT_GT(ran, 0);
}

}  // namespace
