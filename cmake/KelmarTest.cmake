find_package(GTest REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Test Widgets)
include(GoogleTest)

# GoogleTest, Google Mock and Qt Test take seconds to parse in every test
# source, about half of its compile time: the tests take them precompiled.
# Two sets, for the tests on Qt's widgets and for the others, each built
# once: GCC takes a precompiled header only into a compile with the same
# flags as its own (else -Winvalid-pch, an error here, says why). So every
# test is position-independent code as Qt's are, and none has the folder
# Qt Test names for its test data (none of ours looks it up) or its
# printers for Qt Network's types (ours compare with GoogleTest).
option(KELMAR_TEST_PCH "Precompile the headers every test includes" ON)
# A test's own code is compiled with line tables only, at -O1, and at -O0
# under the sanitizers, whose instrumentation makes optimising cost most: it
# compiles in about half the time of -O2 with full debug information (of
# -O1 under the sanitizers), and a failure's backtrace keeps its functions
# and lines. The code under test keeps the build's own flags.
if(KELMAR_SANITIZE)
    set(_kelmar_test_flags -O0 -g1)
else()
    set(_kelmar_test_flags -O1 -g1)
endif()
set(_kelmar_test_pch_flags ${_kelmar_test_flags} -fPIC -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR
                           -UQT_NETWORK_LIB)
# GCC 12 inlines std::string's copies differently after a precompiled
# header and then warns of out-of-bounds copies that are not there (the
# family of GCC bug 105651, mended in 13).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    list(APPEND _kelmar_test_pch_flags -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
endif()
if(KELMAR_TEST_PCH)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/kelmar_test_pch.cpp CONTENT "")
    set(_kelmar_test_headers <gtest/gtest.h> <gmock/gmock.h> <algorithm> <chrono> <functional>
                             <memory> <string> <vector>)
    add_library(kelmar_test_pch OBJECT ${CMAKE_BINARY_DIR}/kelmar_test_pch.cpp)
    target_link_libraries(kelmar_test_pch PRIVATE GTest::gtest GTest::gmock)
    target_compile_options(kelmar_test_pch PRIVATE ${_kelmar_test_pch_flags})
    target_precompile_headers(kelmar_test_pch PRIVATE ${_kelmar_test_headers})
    add_library(kelmar_ui_test_pch OBJECT ${CMAKE_BINARY_DIR}/kelmar_test_pch.cpp)
    target_link_libraries(kelmar_ui_test_pch PRIVATE GTest::gtest GTest::gmock Qt6::Test Qt6::Widgets)
    target_compile_options(kelmar_ui_test_pch PRIVATE ${_kelmar_test_pch_flags})
    target_precompile_headers(kelmar_ui_test_pch PRIVATE ${_kelmar_test_headers} <QApplication>
                              <QTest> <QWidget>)
endif()

# kelmar_use_test_pch(<target> [UI]): the target's sources start from the
# tests' precompiled headers (UI: the set with Qt's widgets).
function(kelmar_use_test_pch target)
    if(NOT KELMAR_TEST_PCH)
        return()
    endif()
    target_compile_options(${target} PRIVATE ${_kelmar_test_pch_flags})
    if("UI" IN_LIST ARGN)
        target_precompile_headers(${target} REUSE_FROM kelmar_ui_test_pch)
    else()
        target_precompile_headers(${target} REUSE_FROM kelmar_test_pch)
    endif()
endfunction()

# A test program's sources compile as one: GoogleTest's, Google Mock's and
# Qt's templates are then instantiated and compiled once per program instead
# of once per source, most of what a test source costs to build (the test
# build in two thirds of the time). Hence the sources of one program never
# define the same name, even in their anonymous namespaces; one unity source
# per program shows a clash as soon as it is written, whatever the order.
option(KELMAR_TEST_UNITY "Compile each test program's sources as one" ON)

# kelmar_test_program(<name> SOURCES ... LIBS ...): a GoogleTest executable
# with the tests' own flags, for kelmar_add_test and kelmar_add_net_test.
function(kelmar_test_program name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
    target_compile_options(${name} PRIVATE ${_kelmar_test_flags})
    if(KELMAR_TEST_UNITY)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
    endif()
endfunction()

# kelmar_add_test(<name> SOURCES ... LIBS ... [COST seconds]): one GoogleTest
# executable whose cases CTest lists one by one. Listing happens when the tests
# run, so a build never starts a test binary. COST: about how long its cases
# take; CTest starts the costly ones first, so that a fresh build's run (no
# timings kept yet) does not end on one long case with the other cores idle.
function(kelmar_add_test name)
    cmake_parse_arguments(T "" "COST" "SOURCES;LIBS" ${ARGN})
    if(NOT T_COST)
        set(T_COST 0)
    endif()
    kelmar_test_program(${name} SOURCES ${T_SOURCES} LIBS ${T_LIBS})
    # On Qt's widgets: linked to their support library, or to one built on it.
    set(widgets FALSE)
    foreach(lib IN LISTS T_LIBS)
        if(TARGET ${lib})
            get_target_property(under ${lib} INTERFACE_LINK_LIBRARIES)
            if(lib STREQUAL "kelmar_ui_test_support" OR "kelmar_ui_test_support" IN_LIST under)
                set(widgets TRUE)
            endif()
        endif()
    endforeach()
    if(widgets)
        kelmar_use_test_pch(${name} UI)
    else()
        kelmar_use_test_pch(${name})
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        NO_PRETTY_VALUES  # a case is named by its suite's name generator, never by a dump
        DISCOVERY_TIMEOUT 60
        # One variable per property: gtest_discover_tests flattens a list
        # value, and every property after it would be lost.
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                   ENVIRONMENT_MODIFICATION "KELMAR_SOURCE_DIR=set:${CMAKE_SOURCE_DIR}"
                   TIMEOUT 600
                   COST ${T_COST})
endfunction()
