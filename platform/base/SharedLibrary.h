// Libraries that an idle kelmar does not use (libcurl, OpenSSL, libsecret)
// are opened at their first use instead of being linked, so that start-up
// neither maps nor relocates them; only their headers are needed to build.
#pragma once

#include <mutex>

namespace shared_library {

// The library by its soname, or nullptr when it cannot be loaded. Never
// closed: each of them keeps process-wide state until the end.
void* Open(const char* soname);

// The address of a symbol of the library or of one it depends on.
void* Symbol(void* library, const char* name);

template <typename F>
bool Resolve(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(Symbol(library, name));
    return function != nullptr;
}

// The table of calls that load fills at the first use, from whichever thread
// comes first; nullptr, then and later, when the library or a call is missing.
template <typename Api>
const Api* LoadOnce(bool (*load)(Api&)) {
    static Api api{};
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [load] { loaded = load(api); });
    return loaded ? &api : nullptr;
}

}  // namespace shared_library
