# alert_bench: a check's state bookkeeping and notification over 1,000 hosts
# (goal: under 1 ms beside the check itself). Run it by hand:
#   build/bench/alert_bench
add_executable(alert_bench ${CMAKE_CURRENT_LIST_DIR}/AlertBench.cpp)
target_link_libraries(alert_bench PRIVATE monitor benchmark::benchmark)
