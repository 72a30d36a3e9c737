# ostra_add_test(NAME SOURCES ... [LIBS ...] [LABELS ...])
# One GoogleTest program; each of its tests becomes a CTest test carrying the labels, so
# `ctest -L client` runs one subsystem and `ctest -L threads` the threaded tests.
# A cross build (or one for another word size) has no GoogleTest built for its target.
option(OSTRA_GTEST_FROM_SOURCE "Build GoogleTest from its sources" ${CMAKE_CROSSCOMPILING})
if(OSTRA_GTEST_FROM_SOURCE)
    include(OstraGTestFromSource)
else()
    find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# Test scripts that start the project's programs themselves run them through the emulator of
# a cross build: they find its command line in OSTRA_EMULATOR.
set(OSTRA_EMULATOR_ENVIRONMENT "")
if(CMAKE_CROSSCOMPILING_EMULATOR)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " _ostra_emulator)
    set(OSTRA_EMULATOR_ENVIRONMENT "OSTRA_EMULATOR=${_ostra_emulator}")
endif()

# `threaded-tests` builds only the programs whose tests start threads, so the ThreadSanitizer
# run need not build everything.
add_custom_target(threaded-tests)

# A build that runs only some subsystems' suites (the 64-bit Windows check runs those that
# differ by width) leaves the other test programs out of `all`; the rest of the tree is built.
set(OSTRA_TEST_LABELS "" CACHE STRING
    "Build only the test programs carrying one of these labels (all of them when empty)")

function(ostra_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    add_executable(${name} ${T_SOURCES})
    if(OSTRA_TEST_LABELS)
        set(_wanted FALSE)
        foreach(_label IN LISTS T_LABELS)
            if(_label IN_LIST OSTRA_TEST_LABELS)
                set(_wanted TRUE)
            endif()
        endforeach()
        if(NOT _wanted)
            set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
        endif()
    endif()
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
