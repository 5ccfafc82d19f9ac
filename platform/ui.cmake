# The window layer over Qt 6 Widgets.
add_library(platform_ui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/Wnd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Timers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Dc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Button.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ListBox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgressCtrl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HeaderCtrl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IPAddressCtrl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MessagePump.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WinApp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowLayer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/WidgetLink.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/ListBoxWidget.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/HeaderWidget.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/IPAddressWidget.cpp)
target_link_libraries(platform_ui PUBLIC platform_base Qt6::Widgets)
