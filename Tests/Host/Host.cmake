# The host tests run the auhost tool as a child process on WAV files they make with
# libsndfile.
if(NOT TARGET PkgConfig::SNDFILE)
  pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
endif()
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::SNDFILE)
# The live editor's test looks at its window on an X server of its own.
pkg_check_modules(HOST_TEST_X11 REQUIRED IMPORTED_TARGET x11 xtst)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::HOST_TEST_X11)
target_compile_definitions(${TEST_TARGET} PRIVATE
  VANTRY_AUHOST="$<TARGET_FILE:auhost>" VANTRY_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# The end-to-end tests run the tool on the product's plug-in bundle; they are built only
# when the bundle's target exists (its module lies in
# Components/Morlin Multi.component/Contents/MacOS/).
set(HOST_PLUGIN_TARGET MorlinMultiComponent)
if(TARGET ${HOST_PLUGIN_TARGET})
  add_dependencies(${TEST_TARGET} ${HOST_PLUGIN_TARGET})
  target_compile_definitions(${TEST_TARGET} PRIVATE
    VANTRY_PLUGIN_COMPONENTS="$<TARGET_FILE_DIR:${HOST_PLUGIN_TARGET}>/../../..")
endif()
# The host tests wait on child processes most of their time: more shards run them side by side.
set(TEST_SHARDS 4)
