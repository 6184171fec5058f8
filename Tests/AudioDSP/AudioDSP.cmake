# libsndfile reads the WAV files the writer makes back, as an independent reader; it is
# linked into this test program only.
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::SNDFILE)
