# settings_bench: loading the host list with COUNT = 3 and COUNT = 1,000,000.
add_executable(settings_bench ${CMAKE_CURRENT_LIST_DIR}/SettingsBench.cpp)
target_link_libraries(settings_bench PRIVATE settings benchmark::benchmark)
