# platform_net: the ICMP socket layer (interface, POSIX implementation and the
# process-wide accessor).
add_library(platform_net STATIC PosixSocketLayer.cpp)
target_link_libraries(platform_net PUBLIC platform_base)
