# Runs `ostra-host demo` with a short recording and checks what it leaves behind:
#   cmake -DPROGRAM=... -DOUT=... -P RunDemo.cmake
# The program finds the module beside itself, as a user's run does.
file(REMOVE_RECURSE ${OUT})
execute_process(
    COMMAND ${PROGRAM} demo --out ${OUT} --preview-ms 300 --record-frames 60 --pictures 2
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    TIMEOUT 240)
message("${output}${errors}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the demo failed: ${result}")
endif()
foreach(expected
        "\"text\":\"Successfully connected to Halden\""
        "\"text\":\"Biped successfully initialized.\""
        "\"text\":\"Rigid body successfully initialized.\""
        "{\"node\":\"Dancer\",\"keys\":"
        "{\"node\":\"Prop\",\"keys\":"
        "{\"start\":0,\"end\":")
    string(FIND "${output}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the demo did not print ${expected}")
    endif()
endforeach()
file(GLOB pictures ${OUT}/key-*.png)
list(LENGTH pictures count)
if(count LESS 1 OR NOT EXISTS ${OUT}/preview.png)
    message(FATAL_ERROR "the demo left no pictures in ${OUT}")
endif()
list(APPEND pictures ${OUT}/panel.png)
foreach(p ${pictures})
    file(READ ${p} signature LIMIT 8 HEX)
    if(NOT signature STREQUAL "89504e470d0a1a0a")
        message(FATAL_ERROR "${p} is not a PNG file")
    endif()
endforeach()
