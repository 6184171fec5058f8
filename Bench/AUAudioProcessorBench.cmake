# The kit's test units and the hosted-block test support, from the test tree.
target_include_directories(${BENCH_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/Tests)
