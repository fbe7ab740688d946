// Files of the source tree, for tests that read them: the tree is
// TE_SOURCE_DIR, which the build sets for every test, else the current folder.
#pragma once

#include <filesystem>
#include <string>

std::filesystem::path te_source_dir();
// The whole file, its bytes as they are; empty when it cannot be read.
std::string te_read_file(const std::filesystem::path& path);
