# The probe module of the bundle tests, in the three layouts a plug-in bundle can have:
#   <build>/TestBundles/Probe.bundle/Contents/{Info.plist, MacOS/Probe}
#   <build>/TestBundles/Probe.vst3/Contents/<machine>-linux/Probe.so
#   <build>/TestBundles/Probe.so
# The test program finds them through VANTRY_TEST_BUNDLES.
set(_bundles "${CMAKE_BINARY_DIR}/TestBundles")
set(_probe_vst3 "${_bundles}/Probe.vst3/Contents/${CMAKE_SYSTEM_PROCESSOR}-linux")
add_library(AudioPluginHostProbe MODULE "${CMAKE_CURRENT_LIST_DIR}/ProbeBundle/ProbeBundle.c")
target_compile_options(AudioPluginHostProbe PRIVATE -Wall -Wextra -fvisibility=hidden)
set_target_properties(AudioPluginHostProbe PROPERTIES
  PREFIX "" SUFFIX "" OUTPUT_NAME "Probe"
  LIBRARY_OUTPUT_DIRECTORY "${_bundles}/Probe.bundle/Contents/MacOS")
configure_file("${CMAKE_CURRENT_LIST_DIR}/ProbeBundle/Info.plist.in" "${_bundles}/Probe.bundle/Contents/Info.plist"
  COPYONLY)
add_custom_command(TARGET AudioPluginHostProbe POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory "${_probe_vst3}"
  COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:AudioPluginHostProbe>" "${_probe_vst3}/Probe.so"
  COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:AudioPluginHostProbe>" "${_bundles}/Probe.so"
  VERBATIM)
add_dependencies(${TEST_TARGET} AudioPluginHostProbe)
target_compile_definitions(${TEST_TARGET} PRIVATE VANTRY_TEST_BUNDLES="${_bundles}")
# libsndfile reads back the impulse captures, as an independent reader.
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::SNDFILE)
