# Installation of the client interface: the module, its public headers, a pkg-config file
# and a CMake package.
include(GNUInstallDirs)
install(TARGETS OstraMoCap LIBRARY DESTINATION lib RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
