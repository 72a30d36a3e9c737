# The module OstraMoCap: every layer's static library, whole, in one shared library.
# A folder that contributes to the module calls ostra_module_part(<its static library>).
get_property(_ostra_parts GLOBAL PROPERTY OSTRA_MODULE_PARTS)

file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/module_anchor.cpp
     "// The module's code lives in its layers' libraries.\n")
add_library(OstraMoCap SHARED ${CMAKE_CURRENT_BINARY_DIR}/module_anchor.cpp)
if(_ostra_parts)
    # Whole, ahead of everything else on the link line; the plain links after them bring the
    # parts' usage requirements and build order, and (the parts being in already) add nothing.
    # Layers link the layers below them plainly, which a LINK_LIBRARY feature would refuse.
    set(_ostra_part_files "")
    foreach(_part ${_ostra_parts})
        string(APPEND _ostra_part_files ",$<TARGET_FILE:${_part}>")
    endforeach()
    target_link_options(OstraMoCap PRIVATE
        "LINKER:--whole-archive${_ostra_part_files},--no-whole-archive")
    target_link_libraries(OstraMoCap PRIVATE ${_ostra_parts})
endif()
set_target_properties(OstraMoCap PROPERTIES OUTPUT_NAME OstraMoCap)
# Whoever links the module sees its interface as installed, and nothing of its layers.
target_link_libraries(OstraMoCap INTERFACE ostra_public_headers)
if(NOT WIN32 AND NOT OSTRA_SANITIZE)
    # Every reference of the module is resolved at its link, or weak (the host's): a strong one
    # to a library that is not linked would keep the module from loading where it is missing.
    # (A sanitizer's run time is the program's, so its builds leave references open.)
    target_link_options(OstraMoCap PRIVATE "LINKER:-z,defs")
endif()
if(WIN32)
    # The host looks for utility plug-ins by this suffix.
    set_target_properties(OstraMoCap PROPERTIES PREFIX "" SUFFIX ".dlu")
    if(OSTRA_PLUGIN)
        # The host finds the entry points by their plain names.
        target_sources(OstraMoCap PRIVATE ${PROJECT_SOURCE_DIR}/plugin/OstraMoCap.def)
    endif()
endif()

if(WIN32)
    # For the linkers of other tool chains (MSVC's and lld-link): the module's exports as a
    # .def file, as the linker writes them, and an import library in their format, which the
    # MinGW one (libOstraMoCap.dll.a) is not. Both are installed beside it.
    find_program(OSTRA_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 llvm-dlltool-15
                 llvm-dlltool-16 HINTS /usr/lib/llvm-14/bin)
    if(NOT OSTRA_LLVM_DLLTOOL)
        message(FATAL_ERROR "llvm-dlltool not found (Debian package llvm): it makes the "
                            "module's import library for MSVC-style linkers")
    endif()
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(_ostra_machine i386:x86-64)
    else()
        set(_ostra_machine i386)
    endif()
    set(OSTRA_MODULE_DEF ${PROJECT_BINARY_DIR}/OstraMoCap.def)
    set(OSTRA_MODULE_LIB ${PROJECT_BINARY_DIR}/OstraMoCap.lib)
    set(_ostra_linker_def ${CMAKE_CURRENT_BINARY_DIR}/OstraMoCap.exports.def)
    target_link_options(OstraMoCap PRIVATE "LINKER:--output-def,${_ostra_linker_def}")
    add_custom_command(TARGET OstraMoCap POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DLINKER_DEF=${_ostra_linker_def} -DDEF=${OSTRA_MODULE_DEF}
                -DLIB=${OSTRA_MODULE_LIB} -DDLL=$<TARGET_FILE_NAME:OstraMoCap>
                -DMACHINE=${_ostra_machine} -DDLLTOOL=${OSTRA_LLVM_DLLTOOL}
                -P ${PROJECT_SOURCE_DIR}/cmake/OstraImportLibrary.cmake
        COMMENT "OstraMoCap.def and OstraMoCap.lib for MSVC-style linkers"
        VERBATIM)
endif()

if(OSTRA_HAS_NO_GNU_UNIQUE)
    target_compile_options(OstraMoCap PRIVATE -fno-gnu-unique)
endif()
