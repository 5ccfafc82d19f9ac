/*
 * Reads process figures from /proc/self.
 */
#include "tests/support/ProcessStats.h"

#include <dirent.h>
#include <unistd.h>

#include <climits>

#include <fstream>
#include <string>

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string word;
    // Reads word by word until the "VmRSS:" label, then takes the number that follows.
    while (status >> word) {
        if (word == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
    }
    return -1;
}

int OpenDescriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    int count = 0;
    while (const dirent* entry = readdir(dir)) {
        // This skips "." and "..", along with any other name starting with a dot.
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
    return count - 1;  // the directory stream's own descriptor
}

std::string OpenDescriptorTargets() {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return {};
    std::string listing;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        char target[PATH_MAX];
        // readlink does not add a terminating null, so n is used as the length.
        const ssize_t n = readlink(link.c_str(), target, sizeof target);
        // The listing includes the descriptor of the directory stream being read.
        listing += std::string(entry->d_name) + " -> " +
                   (n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "?") + "\n";
    }
    closedir(dir);
    return listing;
}
