# ping_bench: a probe's own cost beside its round trips, and a run over
# 127.0.0.1 .. 127.0.0.N beside iputils ping and fping. Run it by hand:
#   build/bench/ping_bench
add_executable(ping_bench ${CMAKE_CURRENT_LIST_DIR}/PingBench.cpp)
target_link_libraries(ping_bench PRIVATE ping benchmark::benchmark)
