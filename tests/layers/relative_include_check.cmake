# Checks the includes of a library's files for a path that climbs (".."): the layer folders
# give a library only the headers it may see, and an include spelled from the including file's
# own folder ("../plugin/PanelIds.h") would step around them. A ".." is allowed only in a quoted
# include that names an existing file inside FOLDER, the library's own folder, found from the
# including file's folder; anything else that climbs is refused.
#
#   cmake -DFOLDER=<library folder> [-DFILES=<file;...>] -DEXPECT=clean|refused -P this
#
# Without FILES every source and header under FOLDER is read. EXPECT "clean" needs no refused
# include; "refused" needs at least one, so that the check is seen to catch what it is for.
if(NOT FILES)
    file(GLOB_RECURSE FILES ${FOLDER}/*.h ${FOLDER}/*.hpp ${FOLDER}/*.c ${FOLDER}/*.cpp
         ${FOLDER}/*.rc)
endif()
set(_refused "")
foreach(_file ${FILES})
    file(STRINGS ${_file} _lines REGEX "^[ \t]*#[ \t]*include")
    foreach(_line ${_lines})
        if(NOT _line MATCHES "#[ \t]*include[ \t]*([<\"])([^\">]+)[\">]")
            continue()
        endif()
        set(_quote "${CMAKE_MATCH_1}")
        set(_path "${CMAKE_MATCH_2}")
        if(NOT _path MATCHES "(^|[/\\\\])\\.\\.([/\\\\]|$)")
            continue()
        endif()
        get_filename_component(_dir ${_file} DIRECTORY)
        cmake_path(ABSOLUTE_PATH _path BASE_DIRECTORY ${_dir} NORMALIZE OUTPUT_VARIABLE _target)
        cmake_path(IS_PREFIX FOLDER ${_target} NORMALIZE _inside)
        if(NOT _quote STREQUAL "\"" OR NOT _inside OR NOT EXISTS ${_target})
            set(_close "\"")
            if(_quote STREQUAL "<")
                set(_close ">")
            endif()
            list(APPEND _refused
                 "${_file}: #include ${_quote}${_path}${_close} climbs out of ${FOLDER}")
        endif()
    endforeach()
endforeach()
list(JOIN _refused "\n" _report)
if(EXPECT STREQUAL "clean")
    if(_refused)
        message(FATAL_ERROR "includes that step around the layering (name the header from "
                            "the root, as the link graph offers it):\n${_report}")
    endif()
elseif(EXPECT STREQUAL "refused")
    if(NOT _refused)
        message(FATAL_ERROR "nothing refused in ${FILES}, which climbs out of ${FOLDER}")
    endif()
    message(STATUS "refused, as it should be:\n${_report}")
else()
    message(FATAL_ERROR "EXPECT is clean or refused, not '${EXPECT}'")
endif()
