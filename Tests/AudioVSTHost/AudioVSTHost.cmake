# The VST 2 test plug-in (Plugins/), a static library linked into the test program, whose tests
# call its entry point and control functions directly.
add_library(TestVST2Plugin STATIC "${CMAKE_CURRENT_LIST_DIR}/Plugins/TestVST2.cpp")
target_link_libraries(TestVST2Plugin PUBLIC vantry_options)
target_link_libraries(${TEST_TARGET} PRIVATE TestVST2Plugin)
