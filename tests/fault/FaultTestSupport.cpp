/*
 * Gives tests a fresh directory, removed with all its contents on destruction, and whole-file
 * binary reads and writes.
 */
#include "tests/fault/FaultTestSupport.h"

#include <ftw.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/kelmar-fault-XXXXXX";
    // If mkdtemp fails, path stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
}

TempDir::~TempDir() {
    if (path.empty()) return;
    // FTW_DEPTH visits entries before their directory and FTW_PHYS does not follow symlinks, so
    // each directory is already empty when removed.
    nftw(
        path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); },
        8, FTW_DEPTH | FTW_PHYS);
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
