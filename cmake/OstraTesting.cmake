# ostra_add_test(NAME SOURCES ... [LIBS ...] [LABELS ...])
# One GoogleTest program; each of its tests becomes a CTest test carrying the labels, so
# `ctest -L client` runs one subsystem and `ctest -L threads` the threaded tests.
find_package(GTest REQUIRED)
include(GoogleTest)

# `threaded-tests` builds only the programs whose tests start threads, so the ThreadSanitizer
# run need not build everything.
add_custom_target(threaded-tests)

function(ostra_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${T_TIMEOUT})
    # Labels go on after discovery: as a discovery property, a list of several labels would be
    # split into separate property names on its way into CTest.
    set(_label_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${_label_script}
        "foreach(_t IN LISTS ${name}_TESTS)\n"
        "    set_tests_properties(\"\${_t}\" PROPERTIES LABELS \"${T_LABELS}\")\n"
        "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_label_script})
    if("threads" IN_LIST T_LABELS)
        add_dependencies(threaded-tests ${name})
    endif()
endfunction()
