# bare_dialog: the floor of the start-up and memory rows, a Qt Widgets dialog
# of the monitor window's size, font and controls that links nothing else;
# bench/startup.py measures it beside kelmar32, both from outside.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_executable(bare_dialog ${CMAKE_CURRENT_LIST_DIR}/BareDialog.cpp)
target_link_libraries(bare_dialog PRIVATE Qt6::Widgets)
