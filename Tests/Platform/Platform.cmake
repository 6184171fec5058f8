# The presenter tests drive their X server with Xlib and the XTest extension.
pkg_check_modules(PLATFORM_TEST_X11 REQUIRED IMPORTED_TARGET x11 xtst)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::PLATFORM_TEST_X11)
