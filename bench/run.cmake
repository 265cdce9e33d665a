# One whole run on the bundled example with the options the README shows.
add_executable(run_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/run_bench.cpp)
target_link_libraries(run_bench PRIVATE cisprog_core)
add_custom_target(bench_run
  COMMAND run_bench -f ${PROJECT_SOURCE_DIR}/examples/example.fa -o unused
          -i 1000 -c 100 -r 6 -m 8 -a 1
  DEPENDS run_bench
  COMMENT "One whole run on examples/example.fa"
  USES_TERMINAL)
add_dependencies(benchmarks bench_run)
