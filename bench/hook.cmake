# hook_bench: a host's change of state to its webhook request answered by a
# local HTTPS sink, against the curl command posting the same body (goal:
# within 1.2 times). Run it by hand:
#   build/bench/hook_bench
add_executable(hook_bench ${CMAKE_CURRENT_LIST_DIR}/HookBench.cpp)
target_link_libraries(hook_bench PRIVATE hook kelmar_hook_sink benchmark::benchmark)
