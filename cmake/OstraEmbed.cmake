# ostra_embed_resource_script(<target> <file.rc>)
#
# Puts a resource script into a target. On Windows the resource compiler builds it. Elsewhere
# the script's text becomes, at build time, a generated source of the target: exported data that
# the window-system stand-in finds in the loaded module, as Windows finds a module's resource
# section, so CreateDialogParamA finds the dialog templates by the module's instance handle. The
# target needs nothing of the stand-in for it; one script per target, whose one copy is the file.
set(OSTRA_EMBED_WRITER ${CMAKE_CURRENT_LIST_DIR}/OstraEmbedWrite.cmake CACHE INTERNAL "")

function(ostra_embed_resource_script target rc_file)
    get_filename_component(rc_path ${rc_file} ABSOLUTE)
    if(WIN32)
        target_sources(${target} PRIVATE ${rc_path})
        return()
    endif()
    get_property(_embedded TARGET ${target} PROPERTY OSTRA_EMBEDDED_SCRIPT)
    if(_embedded)
        message(FATAL_ERROR "${target} embeds ${_embedded} already: one resource script each")
    endif()
    set_property(TARGET ${target} PROPERTY OSTRA_EMBEDDED_SCRIPT ${rc_path})
    get_filename_component(rc_name ${rc_path} NAME)
    string(MAKE_C_IDENTIFIER "${target}_${rc_name}" stem)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${stem}.cpp)
    # The files the script includes by quoted name, beside it, are part of what is embedded.
    file(STRINGS ${rc_path} _includes REGEX "^#include \"[^\"]+\"")
    set(_included)
    get_filename_component(rc_dir ${rc_path} DIRECTORY)
    foreach(_line ${_includes})
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" _name "${_line}")
        list(APPEND _included ${rc_dir}/${_name})
    endforeach()
    add_custom_command(
        OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${rc_path} -DOUTPUT=${out} -DNAME=${rc_name}
                -P ${OSTRA_EMBED_WRITER}
        DEPENDS ${rc_path} ${_included} ${OSTRA_EMBED_WRITER}
        COMMENT "Embedding ${rc_name} in ${target}"
        VERBATIM)
    target_sources(${target} PRIVATE ${out})
    # A shared library exports the script already; a program (or whatever a static library
    # goes into) must put it in its dynamic symbol table for the stand-in to find it.
    get_target_property(_type ${target} TYPE)
    if(NOT _type MATCHES "SHARED_LIBRARY|MODULE_LIBRARY")
        target_link_options(${target} PUBLIC
            "LINKER:--export-dynamic-symbol=OstraResourceScript"
            "LINKER:--export-dynamic-symbol=OstraResourceScriptName")
    endif()
endfunction()
