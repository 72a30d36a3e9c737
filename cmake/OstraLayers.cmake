# ostra_layer_headers(<target> [PUBLIC <header>...] [PRIVATE <header>...] [FLAT <header>...])
#
# The headers a target shows. No target has the project root on its include path: each gets a
# folder of its own in the build tree holding links to exactly the headers it offers, under their
# usual spelling ("client/PalluxClient.h"). PUBLIC headers are seen by the target and by whoever
# links it; PRIVATE ones by the target's own sources only; FLAT ones are public under their bare
# file name as well, as the installed interface spells them ("PalluxClient.h"). Headers are given
# relative to the project root, globs allowed. An include of a header that no linked target
# offers therefore fails to build: the layering is the link graph. The target's folder is
# recorded (OSTRA_LAYER_FOLDERS) for the check that no include climbs out of it with "..", which
# the compiler would resolve from the including file's folder, around the layer folders.
function(ostra_layer_headers target)
    cmake_parse_arguments(L "" "" "PUBLIC;PRIVATE;FLAT" ${ARGN})
    get_target_property(_type ${target} TYPE)
    get_target_property(_folder ${target} SOURCE_DIR)
    set_property(GLOBAL APPEND PROPERTY OSTRA_LAYER_FOLDERS ${_folder})
    set(_public_scope PUBLIC)
    if(_type STREQUAL "INTERFACE_LIBRARY")
        set(_public_scope INTERFACE)
    endif()
    set(_root ${PROJECT_BINARY_DIR}/layers)
    # Made afresh at each configure, so a header that moved or went leaves no link behind.
    file(REMOVE_RECURSE ${_root}/${target} ${_root}/${target}-private)
    _ostra_layer_link(${_root}/${target} OFF ${L_PUBLIC})
    _ostra_layer_link(${_root}/${target} ON ${L_FLAT})
    if(L_PUBLIC OR L_FLAT)
        target_include_directories(${target} ${_public_scope} ${_root}/${target})
    endif()
    if(L_PRIVATE)
        _ostra_layer_link(${_root}/${target}-private OFF ${L_PRIVATE})
        target_include_directories(${target} PRIVATE ${_root}/${target}-private)
    endif()
endfunction()

# Links the headers matching the patterns into dir, by their path from the root or (flat) by name.
function(_ostra_layer_link dir flat)
    foreach(_pattern ${ARGN})
        file(GLOB _headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
             ${PROJECT_SOURCE_DIR}/${_pattern})
        if(NOT _headers)
            message(FATAL_ERROR "ostra_layer_headers: no header matches ${_pattern}")
        endif()
        foreach(_h ${_headers})
            if(flat)
                get_filename_component(_name ${_h} NAME)
                set(_link ${dir}/${_name})
            else()
                set(_link ${dir}/${_h})
            endif()
            get_filename_component(_link_dir ${_link} DIRECTORY)
            file(MAKE_DIRECTORY ${_link_dir})
            file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${_h} ${_link} SYMBOLIC COPY_ON_ERROR)
        endforeach()
    endforeach()
endfunction()
