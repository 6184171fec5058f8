# FFTW3 and KissFFT, compared against in this benchmark only; never linked into the product.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FFTW3 REQUIRED IMPORTED_TARGET fftw3)
pkg_check_modules(KISSFFT REQUIRED IMPORTED_TARGET kissfft-float)
target_link_libraries(${BENCH_TARGET} PRIVATE PkgConfig::FFTW3 PkgConfig::KISSFFT)
