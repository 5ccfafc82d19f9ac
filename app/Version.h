// The program's version, defined once: project() in the top CMakeLists.txt,
// handed in by the build.
#pragma once

inline constexpr const char* kKelmarVersion = KELMAR_VERSION;
