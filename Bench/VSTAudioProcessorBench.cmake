# The VST 2 test plug-in (a stereo gain) and the test host around it, compiled into this
# benchmark only.
target_sources(${BENCH_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/Tests/AudioVSTHost/Plugins/TestVST2.cpp)
target_include_directories(${BENCH_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/Tests)
