#include "platform/base/SecretString.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <utility>

namespace {

std::size_t PageSize() {
    static const std::size_t size = [] {
        const long page = sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
    }();
    return size;
}

}  // namespace

SecretString::SecretString(std::string_view text) {
    Allocate(text.size());
    if (m_size != 0) std::memcpy(m_bytes, text.data(), m_size);
}

SecretString SecretString::OfSize(std::size_t size) {
    SecretString secret;
    secret.Allocate(size);
    return secret;
}

SecretString SecretString::Take(std::string& text) {
    SecretString secret(text);
    Wipe(text);
    return secret;
}

void SecretString::Wipe(std::string& text) {
    // The whole buffer, not only the length in use: an earlier, longer
    // content may linger beyond it.
    explicit_bzero(text.data(), text.capacity());
    text.clear();
}

SecretString::~SecretString() {
    Release();
}

SecretString::SecretString(const SecretString& other) : SecretString(other.view()) {}

SecretString& SecretString::operator=(const SecretString& other) {
    if (this != &other) *this = SecretString(other.view());
    return *this;
}

SecretString::SecretString(SecretString&& other) noexcept
    : m_bytes(std::exchange(other.m_bytes, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_mapped(std::exchange(other.m_mapped, 0)) {}

SecretString& SecretString::operator=(SecretString&& other) noexcept {
    if (this != &other) {
        Release();
        m_bytes = std::exchange(other.m_bytes, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped = std::exchange(other.m_mapped, 0);
    }
    return *this;
}

// Pages of their own rather than the heap: madvise works on whole pages, and
// freed heap memory would keep the bytes until reused.
void SecretString::Allocate(std::size_t size) {
    if (size == 0) return;
    const std::size_t mapped = (size + PageSize() - 1) / PageSize() * PageSize();
    void* pages = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages != MAP_FAILED) {
        madvise(pages, mapped, MADV_DONTDUMP);
        madvise(pages, mapped, MADV_WIPEONFORK);
        mlock(pages, mapped);  // beyond RLIMIT_MEMLOCK the pages may swap: still wiped
        m_bytes = static_cast<char*>(pages);
        m_mapped = mapped;
    } else {
        // No mapping to be had: the heap, still wiped on release.
        m_bytes = new (std::nothrow) char[size]();
        if (m_bytes == nullptr) return;
    }
    m_size = size;
}

void SecretString::Release() noexcept {
    if (m_bytes == nullptr) return;
    explicit_bzero(m_bytes, m_mapped != 0 ? m_mapped : m_size);
    if (m_mapped != 0) {
        munlock(m_bytes, m_mapped);
        munmap(m_bytes, m_mapped);
    } else {
        delete[] m_bytes;
    }
    m_bytes = nullptr;
    m_size = 0;
    m_mapped = 0;
}
