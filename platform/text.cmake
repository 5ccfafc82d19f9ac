# platform_text: the profile (INI) functions over CP932 files.
add_library(platform_text STATIC
    ${CMAKE_CURRENT_LIST_DIR}/IniText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProfileFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Profile.cpp)
target_link_libraries(platform_text PUBLIC platform_base)
