# The editor is opened as a host opens it: from the product's bundle, found through the
# component registry.
add_dependencies(${BENCH_TARGET} MorlinMultiComponent)
target_compile_definitions(${BENCH_TARGET} PRIVATE
  VANTRY_BENCH_COMPONENTS="$<TARGET_FILE_DIR:MorlinMultiComponent>/../../..")
