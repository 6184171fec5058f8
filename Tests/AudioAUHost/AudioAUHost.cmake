# The product's plug-in bundle, hosted by the tests as a real third-party Audio Unit
# (found through VANTRY_AU_PLUGIN_PATH=<build>/Components).
add_dependencies(${TEST_TARGET} MorlinMultiComponent)
target_compile_definitions(${TEST_TARGET} PRIVATE VANTRY_COMPONENTS_DIR="${CMAKE_BINARY_DIR}/Components")
