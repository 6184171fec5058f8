# The command-line host sees plug-ins through the platform library only; it reads and
# writes audio files with libsndfile.
if(NOT TARGET PkgConfig::SNDFILE)
  pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
endif()
target_link_libraries(${TOOL_TARGET} PRIVATE VantryPlatform PkgConfig::SNDFILE)
# The plug-in's private property layouts are plain C headers the tool shares with it.
target_include_directories(${TOOL_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/Source/Common)
