# text_bench: the code page 932 cutting that every paint of a results line
# runs. Run it by hand:
#   build/bench/text_bench
add_executable(text_bench ${CMAKE_CURRENT_LIST_DIR}/TextBench.cpp)
target_link_libraries(text_bench PRIVATE platform_text benchmark::benchmark)
