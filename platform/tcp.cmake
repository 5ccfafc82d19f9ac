# platform_tcp: the blocking TCP socket (CSocket) that the mail delivery speaks through.
add_library(platform_tcp STATIC ${CMAKE_CURRENT_LIST_DIR}/Socket.cpp)
target_link_libraries(platform_tcp PUBLIC platform_base)
