# address_bench: the range sweep's own time beside its probes' waits, the
# pump between probes, and a sweep over the test hosts side by side with
# fping. The real parts need the test hosts (tests/net): run it inside their
# namespace, e.g.
#   ip netns exec <namespace> env KELMAR_TEST_HOSTS=1 build/bench/address_bench
add_executable(address_bench ${CMAKE_CURRENT_LIST_DIR}/AddressSweepBench.cpp)
target_link_libraries(address_bench PRIVATE address kelmar_test_support Qt6::Widgets benchmark::benchmark)
