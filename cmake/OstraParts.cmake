include(CheckCXXCompilerFlag)
# Unloading must really unload the module: no unique-symbol linkage may keep it resident.
check_cxx_compiler_flag(-fno-gnu-unique OSTRA_HAS_NO_GNU_UNIQUE)

# ostra_module_part(lib): lib is a static library whose code goes whole into the module.
function(ostra_module_part lib)
    set_property(GLOBAL APPEND PROPERTY OSTRA_MODULE_PARTS ${lib})
    # Code inside the module exports its public classes rather than importing them. A program
    # that links a part carries that code itself, and neither imports nor exports it; one that
    # links the module (the installed interface) imports it.
    target_compile_definitions(${lib} PRIVATE OSTRAMOCAP_BUILDING INTERFACE OSTRAMOCAP_STATIC)
    if(OSTRA_HAS_NO_GNU_UNIQUE)
        target_compile_options(${lib} PRIVATE -fno-gnu-unique)
    endif()
endfunction()

# ostra_part_calls_host(lib): lib's code calls the host's library. A program that runs it
# in-process links the host (the stand-in, OstraStandin); the module does not, and reaches the
# host late (host/HostExport.h), so that it loads without it.
function(ostra_part_calls_host lib)
    set(_program "$<NOT:$<STREQUAL:$<TARGET_PROPERTY:NAME>,OstraMoCap>>")
    target_link_libraries(${lib} INTERFACE "$<LINK_ONLY:$<${_program}:OstraStandin>>")
    if(NOT WIN32)
        # The part's references to the host are weak, which a linker that drops libraries no
        # strong reference needs (--as-needed, the default here) would take for no need.
        target_link_options(${lib} INTERFACE "$<${_program}:LINKER:--no-as-needed>")
    endif()
endfunction()
