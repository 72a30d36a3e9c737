include(CheckCXXCompilerFlag)
# Unloading must really unload the module: no unique-symbol linkage may keep it resident.
check_cxx_compiler_flag(-fno-gnu-unique OSTRA_HAS_NO_GNU_UNIQUE)

# ostra_module_part(lib): lib is a static library whose code goes whole into the module.
function(ostra_module_part lib)
    set_property(GLOBAL APPEND PROPERTY OSTRA_MODULE_PARTS ${lib})
    # Code inside the module exports its public classes rather than importing them.
    target_compile_definitions(${lib} PUBLIC OSTRAMOCAP_BUILDING)
    if(OSTRA_HAS_NO_GNU_UNIQUE)
        target_compile_options(${lib} PRIVATE -fno-gnu-unique)
    endif()
endfunction()
