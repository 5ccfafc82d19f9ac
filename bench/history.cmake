# history_bench: the history's cost beside a check of 100 hosts, its file's
# size per host and day, and the history window's opening over a year of
# data. Run it by hand:  build/bench/history_bench
add_executable(history_bench ${CMAKE_CURRENT_LIST_DIR}/HistoryBench.cpp)
target_link_libraries(history_bench PRIVATE monitor benchmark::benchmark Qt6::Widgets)
