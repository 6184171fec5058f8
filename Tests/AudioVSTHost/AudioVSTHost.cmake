# The VST 2 test plug-in (Plugins/), a static library linked into the test program, whose tests
# call its entry point and control functions directly.
add_library(TestVST2Plugin STATIC "${CMAKE_CURRENT_LIST_DIR}/Plugins/TestVST2.cpp")
target_link_libraries(TestVST2Plugin PUBLIC vantry_options)
target_link_libraries(${TEST_TARGET} PRIVATE TestVST2Plugin)

# The same plug-in as bundles that the adapter loads, each <Name>.vst/Contents/MacOS/<Name> with
# a Contents/Info.plist, under <build>/TestPlugins/VST2:
#   TestVST2          entry "VSTPluginMain"           (also testvst2.so in the Linux layout)
#   TestVST2Main      entry "main" only
#   TestVST2Shell     a shell of the plug-ins 1001 and 1002 (also testvst2-shell.so)
#   TestVST2NoEntry   no entry point
#   TestVST2NullEntry an entry point that answers null
#   TestVST2WrongMagic an entry point that answers a record without the plug-in magic, whose
#                     dispatcher counts its calls (TestVST2WrongMagicDispatches)
#   TestVST2Delay     delays its audio by 100 samples and reports it as its initialDelay, in
#                     every instance (TESTVST2_DELAY); alone in its folder
# The test program finds each through a compile definition: VANTRY_TEST_VST2_<FORM> for the
# bundle folder, VANTRY_TEST_VST2_<FORM>_SO for the Linux file.
set(_vst2 "${CMAKE_BINARY_DIR}/TestPlugins/VST2")
function(_add_test_vst2_bundle name form entry shell linux_name)
  cmake_parse_arguments(PARSE_ARGV 5 arg "" "FOLDER;DELAY" "")
  set(folder "${_vst2}")
  if(arg_FOLDER)
    set(folder "${_vst2}/${arg_FOLDER}")
  endif()
  set(target ${name}Bundle)
  add_library(${target} MODULE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Plugins/TestVST2.cpp")
  target_link_libraries(${target} PRIVATE vantry_options)
  target_compile_definitions(${target} PRIVATE TESTVST2_ENTRY=${entry})
  if(shell)
    target_compile_definitions(${target} PRIVATE TESTVST2_SHELL=1)
  endif()
  if(arg_DELAY)
    target_compile_definitions(${target} PRIVATE TESTVST2_DELAY=${arg_DELAY})
  endif()
  # The plug-in binds to its own code, whatever the host process exports.
  target_compile_options(${target} PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden)
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic)
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX "" OUTPUT_NAME "${name}"
    LIBRARY_OUTPUT_DIRECTORY "${folder}/${name}.vst/Contents/MacOS")
  set(TESTVST2_EXECUTABLE "${name}")
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Plugins/TestVST2Info.plist.in"
    "${folder}/${name}.vst/Contents/Info.plist" @ONLY)
  add_dependencies(${TEST_TARGET} ${target})
  target_compile_definitions(${TEST_TARGET} PRIVATE VANTRY_TEST_VST2_${form}="${folder}/${name}.vst")
  if(linux_name)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:${target}>" "${folder}/${linux_name}"
      VERBATIM)
    target_compile_definitions(${TEST_TARGET} PRIVATE VANTRY_TEST_VST2_${form}_SO="${folder}/${linux_name}")
  endif()
endfunction()
_add_test_vst2_bundle(TestVST2 PLAIN 0 OFF testvst2.so)
_add_test_vst2_bundle(TestVST2Main MAIN 1 OFF "")
_add_test_vst2_bundle(TestVST2Shell SHELL 0 ON testvst2-shell.so)
_add_test_vst2_bundle(TestVST2NoEntry NO_ENTRY 2 OFF "")
_add_test_vst2_bundle(TestVST2NullEntry NULL_ENTRY 3 OFF "")
_add_test_vst2_bundle(TestVST2WrongMagic WRONG_MAGIC 4 OFF testvst2-wrong-magic.so)
_add_test_vst2_bundle(TestVST2Delay DELAY 0 OFF "" FOLDER Delay DELAY 100)
# libsndfile reads back the impulse captures, as an independent reader.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::SNDFILE)
# The third-party editors' tests look into the X server's window tree.
pkg_check_modules(VSTHOST_TEST_X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::VSTHOST_TEST_X11)
