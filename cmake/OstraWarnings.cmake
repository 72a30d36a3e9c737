# Every target of the project builds with the compiler's common warnings. They are errors only
# in the project's own checks (scripts/test-all.sh turns OSTRA_WERROR on): a user's build with
# another compiler version must not fail over a warning that version adds.
option(OSTRA_WERROR "Treat compiler warnings as errors" OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options(-Wall -Wextra -Wpedantic)
    if(OSTRA_WERROR)
        add_compile_options(-Werror)
    endif()
endif()
