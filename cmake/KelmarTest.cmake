find_package(GTest REQUIRED)
include(GoogleTest)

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
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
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
