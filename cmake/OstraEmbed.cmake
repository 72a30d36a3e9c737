# ostra_embed_resource_script(<target> <file.rc>)
#
# Puts a resource script into a target. On Windows the resource compiler builds it. Elsewhere
# the script's text becomes, at build time, a generated source of the target that registers it
# with the window-system stand-in while the target's module is loaded; CreateDialogParamA then
# finds its dialog templates by that module's instance handle. The target must be linked with
# the stand-in (OstraStandin, or ostra_ui in a test), and the script has one copy: the file.
set(OSTRA_EMBED_WRITER ${CMAKE_CURRENT_LIST_DIR}/OstraEmbedWrite.cmake CACHE INTERNAL "")

function(ostra_embed_resource_script target rc_file)
    get_filename_component(rc_path ${rc_file} ABSOLUTE)
    if(WIN32)
        target_sources(${target} PRIVATE ${rc_path})
        return()
    endif()
    get_filename_component(rc_name ${rc_path} NAME)
    string(MAKE_C_IDENTIFIER "${target}_${rc_name}" stem)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${stem}.cpp)
    add_custom_command(
        OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${rc_path} -DOUTPUT=${out} -DNAME=${rc_name}
                -P ${OSTRA_EMBED_WRITER}
        DEPENDS ${rc_path} ${OSTRA_EMBED_WRITER}
        COMMENT "Embedding ${rc_name} in ${target}"
        VERBATIM)
    target_sources(${target} PRIVATE ${out})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
