// A secret's bytes (a password, or a line that carries one) in pages of their
// own: left out of core dumps (MADV_DONTDUMP), kept off swap where the lock
// limit allows (mlock), overwritten (explicit_bzero) and handed back to the
// kernel when the object goes. A move hands the pages over, so no copy of the
// bytes stays behind; the size is fixed at construction, so nothing grows
// into a fresh buffer and leaves the old one unwiped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class SecretString {
public:
    SecretString() = default;
    explicit SecretString(std::string_view text);
    ~SecretString();
    SecretString(const SecretString& other);
    SecretString& operator=(const SecretString& other);
    SecretString(SecretString&& other) noexcept;
    SecretString& operator=(SecretString&& other) noexcept;

    // size zero bytes, to be filled through data().
    static SecretString OfSize(std::size_t size);
    // The text's bytes, moved into secret memory; the text is wiped.
    static SecretString Take(std::string& text);
    // Overwrites a text that held a secret (a copy a library handed out) and
    // empties it.
    static void Wipe(std::string& text);

    std::string_view view() const { return {m_bytes, m_size}; }
    char* data() { return m_bytes; }
    const char* data() const { return m_bytes; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    bool operator==(const SecretString& other) const { return view() == other.view(); }
    bool operator==(std::string_view text) const { return view() == text; }

private:
    void Allocate(std::size_t size);
    void Release() noexcept;

    char* m_bytes = nullptr;
    std::size_t m_size = 0;
    std::size_t m_mapped = 0;  // bytes mapped; 0 when the heap had to serve
};
