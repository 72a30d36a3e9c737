# Compiles a file that includes HEADER with the compile line in FLAGS (one option a line) and
# checks the outcome: EXPECT "found" needs a clean compile; "missing" needs a failure that names
# HEADER as not found, so that a compile failing for another reason does not pass.
file(STRINGS ${FLAGS} _options)
list(FILTER _options EXCLUDE REGEX "^$")
list(APPEND _options -DWIN32_LEAN_AND_MEAN -DNOMINMAX)
file(MAKE_DIRECTORY ${WORK})
set(_source ${WORK}/check.cpp)
file(WRITE ${_source} "#include \"${HEADER}\"\n")
execute_process(
    COMMAND ${COMPILER} -std=c++17 -fsyntax-only ${_options} ${_source}
    RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(EXPECT STREQUAL "found")
    if(NOT _result EQUAL 0)
        message(FATAL_ERROR "${HEADER} should build here, but:\n${_out}")
    endif()
elseif(EXPECT STREQUAL "missing")
    if(_result EQUAL 0)
        message(FATAL_ERROR "${HEADER} is reachable here, which the layering forbids")
    endif()
    string(FIND "${_out}" "${HEADER}" _named)
    if(_named EQUAL -1 OR NOT _out MATCHES "No such file|file not found")
        message(FATAL_ERROR "the compile failed, but not for want of ${HEADER}:\n${_out}")
    endif()
else()
    message(FATAL_ERROR "EXPECT is found or missing, not '${EXPECT}'")
endif()
