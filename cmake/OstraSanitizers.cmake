# OSTRA_SANITIZE applies one set of sanitizers to everything that is built, so a report
# in any layer fails the run.
if(OSTRA_SANITIZE)
    set(_ostra_san -fsanitize=${OSTRA_SANITIZE} -fno-omit-frame-pointer)
    if(OSTRA_SANITIZE MATCHES "undefined")
        list(APPEND _ostra_san -fno-sanitize-recover=all)
        if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
            list(APPEND _ostra_san
                 -fsanitize-ignorelist=${CMAKE_CURRENT_LIST_DIR}/sanitize-host-types.txt)
        endif()
    endif()
    add_compile_options(${_ostra_san})
    add_link_options(${_ostra_san})
endif()
