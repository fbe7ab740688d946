/*
 * Finds the source tree through the environment and reads whole files as raw bytes, without
 * line-end conversion.
 */
#include "source_tree.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

std::filesystem::path te_source_dir() {
    const char* src = std::getenv("TE_SOURCE_DIR");
    return std::filesystem::path(src ? src : ".");
}

std::string te_read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
