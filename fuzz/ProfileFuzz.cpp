// Any bytes as KELMAR32.INI, then one write through the profile functions (a
// set, a removal, or a removal of several keys): every key that was readable
// and not written reads back the same, in every section; a set key reads back
// its value; a refused write leaves the file's bytes as they were.
#include <ftw.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "platform/text/Cp932.h"
#include "platform/text/IniText.h"
#include "platform/text/Profile.h"

namespace {

constexpr std::size_t kReadAll = 1 << 20;  // a buffer no value fills
constexpr std::size_t kMaxSections = 16;
constexpr std::size_t kMaxFile = std::size_t{256} * 1024;

std::string g_dir;
std::string g_path;

using Section = std::vector<std::pair<std::string, std::string>>;

void RemoveDir() {
    nftw(
        g_dir.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 8,
        FTW_DEPTH | FTW_PHYS);
}

void WriteBytes(const std::string& bytes) {
    std::ofstream(g_path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadBytes() {
    std::ifstream in(g_path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The section names of the text, each once, as the profile functions see them.
std::vector<std::string> SectionNames(const std::string& bytes) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at < bytes.size() && names.size() < kMaxSections;) {
        const IniLine line = ReadIniLine(bytes, at);
        if (line.next <= at) break;
        at = line.next;
        if (line.kind != IniLineKind::kSection) continue;
        bool known = false;
        for (const auto& name : names) known = known || SameName(name, line.name);
        if (!known) names.push_back(line.name);
    }
    return names;
}

std::map<std::string, Section> ReadEverySection(const std::vector<std::string>& names) {
    std::map<std::string, Section> sections;
    for (const auto& name : names)
        sections[name] = GetPrivateProfileSection(name, kReadAll, g_path);
    return sections;
}

bool HasCp932Form(const std::string& utf8) {
    return Cp932ToUtf8(Utf8ToCp932(utf8)) == utf8;
}

// A value that reads back as it was written: letters and digits only.
std::string PlainValue(FuzzedDataProvider& input) {
    std::string value = input.ConsumeRandomLengthString(64);
    for (char& c : value) c = static_cast<char>('a' + static_cast<unsigned char>(c) % 26);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/dev/shm/kelmar-fuzz-XXXXXX";
    char fallback[] = "/tmp/kelmar-fuzz-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr) dir = mkdtemp(fallback);
    if (dir == nullptr) std::abort();
    g_dir = dir;
    g_path = g_dir + "/KELMAR32.INI";
    std::atexit(RemoveDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxFile) return 0;
    FuzzedDataProvider input(data, size);
    const int operation = input.ConsumeIntegralInRange(0, 2);
    const bool otherSection = input.ConsumeBool();
    std::string key = input.ConsumeBool() ? "COUNT" : "kelmar1";
    const std::string value = PlainValue(input);
    const std::string file = input.ConsumeRemainingBytesAsString();
    WriteBytes(file);

    const std::vector<std::string> names = SectionNames(file);
    const std::string section =
        otherSection && !names.empty() ? names.front() : std::string("KELMAR32");
    if (otherSection && !names.empty()) {
        const Section first = GetPrivateProfileSection(section, kReadAll, g_path);
        // A name the file already holds; the program only writes names that
        // have a CP932 form, so one read from undecodable bytes is not tried.
        if (!first.empty() && HasCp932Form(first.front().first)) key = first.front().first;
    }
    const auto before = ReadEverySection(names);

    BOOL written = FALSE;
    if (operation == 0) {
        written = WritePrivateProfileString(section, key, &value, g_path);
    } else if (operation == 1) {
        written = WritePrivateProfileString(section, key, nullptr, g_path);
    } else {
        const std::string keys[] = {key, "TIMER"};
        written = DeletePrivateProfileKeys(section, keys, g_path);
    }
    if (!written) {
        FUZZ_CHECK(ReadBytes() == file);
        return 0;
    }
    for (const auto& [name, keys] : before) {
        const bool edited = SameName(name, section);
        for (const auto& [k, v] : keys) {
            if (edited && (SameName(k, key) || (operation == 2 && SameName(k, "TIMER")))) continue;
            FUZZ_CHECK(GetPrivateProfileString(name, k, "\x01missing", kReadAll, g_path) == v);
        }
    }
    const std::string readBack =
        GetPrivateProfileString(section, key, "\x01missing", kReadAll, g_path);
    FUZZ_CHECK(operation == 0 ? readBack == value : readBack == "\x01missing");
    return 0;
}
