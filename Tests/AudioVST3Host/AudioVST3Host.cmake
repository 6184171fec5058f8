# The VST3 test module (Plugins/), built once and placed in the two bundle layouts of a VST3
# module:
#   <build>/TestPlugins/VST3/TestVST3.vst3/Contents/{Info.plist, MacOS/TestVST3}
#   <build>/TestPlugins/VST3-Linux/TestVST3.vst3/Contents/<machine>-linux/TestVST3.so
# The test program finds them through VANTRY_TEST_VST3_BUNDLE and VANTRY_TEST_VST3_LINUX_BUNDLE.
set(_vst3 "${CMAKE_BINARY_DIR}/TestPlugins/VST3/TestVST3.vst3")
execute_process(COMMAND uname -m OUTPUT_VARIABLE _machine OUTPUT_STRIP_TRAILING_WHITESPACE)
set(_vst3_linux "${CMAKE_BINARY_DIR}/TestPlugins/VST3-Linux/TestVST3.vst3")
add_library(TestVST3Plugin MODULE "${CMAKE_CURRENT_LIST_DIR}/Plugins/TestVST3.cpp")
target_link_libraries(TestVST3Plugin PRIVATE VantryPlatform vantry_options)
target_compile_options(TestVST3Plugin PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden)
set_target_properties(TestVST3Plugin PROPERTIES
  PREFIX "" SUFFIX "" OUTPUT_NAME "TestVST3"
  LIBRARY_OUTPUT_DIRECTORY "${_vst3}/Contents/MacOS")
set(TESTVST3_EXECUTABLE "TestVST3")
configure_file("${CMAKE_CURRENT_LIST_DIR}/Plugins/TestVST3Info.plist.in" "${_vst3}/Contents/Info.plist" @ONLY)
add_custom_command(TARGET TestVST3Plugin POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory "${_vst3_linux}/Contents/${_machine}-linux"
  COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:TestVST3Plugin>" "${_vst3_linux}/Contents/${_machine}-linux/TestVST3.so"
  VERBATIM)
add_dependencies(${TEST_TARGET} TestVST3Plugin)
target_compile_definitions(${TEST_TARGET} PRIVATE
  VANTRY_TEST_VST3_BUNDLE="${_vst3}" VANTRY_TEST_VST3_LINUX_BUNDLE="${_vst3_linux}")
# The editor tests under an X server look into its window tree.
pkg_check_modules(VST3HOST_TEST_X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::VST3HOST_TEST_X11)
