# muparser, compared against in this benchmark only; never linked into the product.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MUPARSER REQUIRED IMPORTED_TARGET muparser)
target_link_libraries(${BENCH_TARGET} PRIVATE PkgConfig::MUPARSER)
