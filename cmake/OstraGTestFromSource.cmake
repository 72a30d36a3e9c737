# GoogleTest for a cross build: no build of it for the target system is installed, so it is
# compiled from the sources that Debian's googletest package ships, with the cross compiler,
# under the names that find_package(GTest) gives.
set(OSTRA_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
if(NOT EXISTS ${OSTRA_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${OSTRA_GTEST_SOURCE} "
                        "(Debian package googletest)")
endif()
# As find_package(GTest) does, which brings Threads::Threads to the including folder.
find_package(Threads REQUIRED)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${OSTRA_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(_lib gtest gtest_main gmock gmock_main)
    # Someone else's code: without the project's warnings-as-errors, and built for a quick
    # build rather than speed (the tests spend their time waiting on sockets).
    set_target_properties(${_lib} PROPERTIES COMPILE_OPTIONS "-w;-O1;-g0")
    if(NOT TARGET GTest::${_lib})
        add_library(GTest::${_lib} ALIAS ${_lib})
    endif()
endforeach()
