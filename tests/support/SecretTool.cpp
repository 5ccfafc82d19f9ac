#include "tests/support/SecretTool.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

std::string SecretToolLookup(const std::string& attributes) {
    FILE* out = popen(("secret-tool lookup " + attributes + " 2>/dev/null").c_str(), "r");
    if (out == nullptr) return "";
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, out) != nullptr;
    pclose(out);
    return read ? line : "";
}

bool SecretToolStore(const std::string& attributes, const std::string& password) {
    FILE* in = popen(("secret-tool store --label=kelmar " + attributes).c_str(), "w");
    if (in == nullptr) return false;
    std::fputs(password.c_str(), in);
    return pclose(in) == 0;
}

std::string UniquePassword(const char* tag) {
    return std::string("pw-") + tag + "-" + std::to_string(getpid()) + "-" +
           std::to_string(std::rand());
}

bool FoundUnder(const std::filesystem::path& dir, const std::string& text) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(dir, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name == ".git" || name == "build")) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || it->file_size() > (64U << 20)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        if (bytes.find(text) != std::string::npos) return true;
    }
    return false;
}
