# The VST3 test module this benchmark hosts, in the Linux layout; the tests' own target when the
# build has it. The benchmark finds it through VANTRY_BENCH_VST3_BUNDLE.
execute_process(COMMAND uname -m OUTPUT_VARIABLE _bench_machine OUTPUT_STRIP_TRAILING_WHITESPACE)
set(_bench_vst3 "${CMAKE_BINARY_DIR}/TestPlugins/VST3-Linux/TestVST3.vst3")
if(TARGET TestVST3Plugin)
  add_dependencies(${BENCH_TARGET} TestVST3Plugin)
else()
  add_library(BenchTestVST3Plugin MODULE "${PROJECT_SOURCE_DIR}/Tests/AudioVST3Host/Plugins/TestVST3.cpp")
  target_link_libraries(BenchTestVST3Plugin PRIVATE VantryPlatform vantry_options)
  target_compile_options(BenchTestVST3Plugin PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden)
  set_target_properties(BenchTestVST3Plugin PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME "TestVST3"
    LIBRARY_OUTPUT_DIRECTORY "${_bench_vst3}/Contents/${_bench_machine}-linux")
  add_dependencies(${BENCH_TARGET} BenchTestVST3Plugin)
endif()
target_compile_definitions(${BENCH_TARGET} PRIVATE VANTRY_BENCH_VST3_BUNDLE="${_bench_vst3}")
