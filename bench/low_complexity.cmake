# The low-complexity test on known and planted matrices: which of the
# installed collections' matrices (or CISPROG_MOTIF_DB's) are marked, and
# that the benchmark's planted motifs and the example's four are not.
add_executable(low_complexity_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/low_complexity_bench.cpp)
target_link_libraries(low_complexity_bench PRIVATE cisprog_core)
add_custom_target(bench_low_complexity
  COMMAND low_complexity_bench
  DEPENDS low_complexity_bench
  COMMENT "The low-complexity test on known and planted matrices"
  USES_TERMINAL)
add_dependencies(benchmarks bench_low_complexity)
