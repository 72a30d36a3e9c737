# Installation of the client interface, for programs outside the tree:
#   <prefix>/include/OstraMoCap/   the public headers, flat (they include each other by name)
#   <prefix>/lib/libOstraMoCap.so  the module (always lib/, never a multiarch folder)
#   <prefix>/lib/pkgconfig/ostramocap.pc
#   <prefix>/lib/cmake/OstraMoCap/ the CMake package, imported target OstraMoCap::OstraMoCap
# Both descriptions find the prefix from where they lie, so an installed tree can be moved.
include(CMakePackageConfigHelpers)

set(OSTRA_PUBLIC_HEADERS
    ${PROJECT_SOURCE_DIR}/client/PalluxC.h
    ${PROJECT_SOURCE_DIR}/client/PalluxCRecords.h
    ${PROJECT_SOURCE_DIR}/client/PalluxClient.h
    ${PROJECT_SOURCE_DIR}/client/PalluxRecords.h
    ${PROJECT_SOURCE_DIR}/client/RotationSense.h
    ${PROJECT_SOURCE_DIR}/platform/PalluxExport.h
    ${PROJECT_SOURCE_DIR}/helpers/PalluxHelper.h
    ${PROJECT_SOURCE_DIR}/platform/SocketTypes.h
)

install(TARGETS OstraMoCap LIBRARY DESTINATION lib RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
install(FILES ${OSTRA_PUBLIC_HEADERS} DESTINATION include/OstraMoCap)
if(WIN32)
    # For MSVC-style linkers (cmake/OstraModule.cmake).
    install(FILES ${OSTRA_MODULE_DEF} ${OSTRA_MODULE_LIB} DESTINATION lib)
endif()

set(_ostra_install_gen ${PROJECT_BINARY_DIR}/install-gen)
if(WIN32)
    # The import library by its path: a program linked with -static (as Windows programs are
    # here, so they need no compiler DLLs) would not look for a .dll.a behind -lOstraMoCap.
    set(_ostra_pc_libs "\${libdir}/libOstraMoCap.dll.a")
else()
    set(_ostra_pc_libs "-L\${libdir} -Wl,-rpath,\${libdir} -lOstraMoCap")
endif()
file(WRITE ${_ostra_install_gen}/ostramocap.pc
"prefix=\${pcfiledir}/../..
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: OstraMoCap
Description: Pallux motion-capture streaming client (PalluxClient, PalluxHelper)
Version: ${PROJECT_VERSION}
Cflags: -I\${includedir}
Libs: ${_ostra_pc_libs}
")
install(FILES ${_ostra_install_gen}/ostramocap.pc DESTINATION lib/pkgconfig)

if(WIN32)
    # A Windows program links the import library and loads the DLL from bin/.
    set(_ostra_imported_files
"        IMPORTED_LOCATION \"\${_ostra_prefix}/bin/OstraMoCap.dlu\"
        IMPORTED_IMPLIB \"\${_ostra_prefix}/lib/libOstraMoCap.dll.a\"")
else()
    set(_ostra_imported_files
"        IMPORTED_LOCATION \"\${_ostra_prefix}/lib/libOstraMoCap.so\"
        IMPORTED_SONAME \"libOstraMoCap.so\"")
endif()
file(WRITE ${_ostra_install_gen}/OstraMoCapConfig.cmake
"# The installed OstraMoCap module and its client interface.
get_filename_component(_ostra_prefix \"\${CMAKE_CURRENT_LIST_DIR}/../../..\" ABSOLUTE)
if(NOT TARGET OstraMoCap::OstraMoCap)
    add_library(OstraMoCap::OstraMoCap SHARED IMPORTED)
    set_target_properties(OstraMoCap::OstraMoCap PROPERTIES
${_ostra_imported_files}
        INTERFACE_INCLUDE_DIRECTORIES \"\${_ostra_prefix}/include\")
endif()
unset(_ostra_prefix)
")
write_basic_package_version_file(${_ostra_install_gen}/OstraMoCapConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${_ostra_install_gen}/OstraMoCapConfig.cmake
              ${_ostra_install_gen}/OstraMoCapConfigVersion.cmake
        DESTINATION lib/cmake/OstraMoCap)
