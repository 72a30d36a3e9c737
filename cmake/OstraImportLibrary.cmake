# Run after the module's link on Windows (cmake/OstraModule.cmake):
#   cmake -DLINKER_DEF=... -DDEF=... -DLIB=... -DDLL=OstraMoCap.dlu -DMACHINE=i386 \
#         -DDLLTOOL=llvm-dlltool -P OstraImportLibrary.cmake
# DEF is the module's exports as the linker wrote them (LINKER_DEF), named for the DLL, so that
# it serves on its own; LIB the import library that MSVC-style linkers take, made from it.
file(READ ${LINKER_DEF} exports)
file(WRITE ${DEF}.tmp "LIBRARY \"${DLL}\"\n${exports}")
file(RENAME ${DEF}.tmp ${DEF})
execute_process(COMMAND ${DLLTOOL} -m ${MACHINE} -d ${DEF} -l ${LIB} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${DLLTOOL} could not make ${LIB} from ${DEF}")
endif()
