# The plug-in bundle, loaded by the bundle tests.
add_dependencies(${TEST_TARGET} MorlinMultiComponent)
target_compile_definitions(${TEST_TARGET} PRIVATE VANTRY_MORLIN_MULTI_BUNDLE="${MORLIN_MULTI_BUNDLE_DIR}")
