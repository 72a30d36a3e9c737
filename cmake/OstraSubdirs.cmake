# ostra_add_subdirs(): every child folder of the current one that has a CMakeLists.txt,
# in name order, so that adding a folder needs no edit here. Folders named in OSTRA_LEFT_OUT
# are not part of this build.
function(ostra_add_subdirs)
    file(GLOB _children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT _children)
    foreach(_c ${_children})
        if(_c IN_LIST OSTRA_LEFT_OUT)
            continue()
        endif()
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_c} AND
           EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_c}/CMakeLists.txt)
            add_subdirectory(${_c})
        endif()
    endforeach()
endfunction()
