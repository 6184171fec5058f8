# The benchmark starts an X server of its own and waits on it through Xlib.
pkg_check_modules(BENCH_X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(${BENCH_TARGET} PRIVATE PkgConfig::BENCH_X11)
