# Windows builds. windows.h is kept lean, so that it never brings the old winsock.h ahead of
# the Windows Sockets 2 header, whichever header a file includes first (GoogleTest includes
# windows.h), and without its min and max macros, which would rewrite std::min and std::max.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)

# Programs and DLLs side by side, where Windows looks for a program's DLLs (the module, the
# stand-in host), so that everything runs from the build folder as it would once installed.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# The plug-in's dialog template is compiled by the resource compiler.
enable_language(RC)
