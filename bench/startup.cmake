# startup_probe: the monitor window's start-up to its first paint and its idle
# resident size, beside a bare Qt dialog of the same size (bench/startup.py).
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_executable(startup_probe ${CMAKE_CURRENT_LIST_DIR}/StartupProbe.cpp)
target_link_libraries(startup_probe PRIVATE monitor kelmar_process_stats Qt6::Widgets)
