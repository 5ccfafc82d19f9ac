#include "platform/base/SharedLibrary.h"

#include <dlfcn.h>

namespace shared_library {

void* Open(const char* soname) {
    // RTLD_LOCAL: its symbols stay out of the way of later look-ups.
    return dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

void* Symbol(void* library, const char* name) {
    return library != nullptr ? dlsym(library, name) : nullptr;
}

}  // namespace shared_library
